// What the text boxes use of services beside them: the message bank the game
// loaded, the static tables of the game image (glyph widths, colour masks,
// digits, symbols, place values, the object-message pairs), the text layers'
// character and screen memory and the fonts, the 2D display shadows, the
// save-data words and the interface's bytes. Their owners provide the bodies;
// until then the stand-ins in seams/ do.
#pragma once

#include "hosting/types.h"

// The loaded message file: its bytes and the separately stored file offset
// added to every text position (negative when the bytes begin after the
// file's own start, as the game's bank does: at its info section).
struct MessageBank {
    const u8* data;
    u32 size;
    u32 entries;     // where the entry table starts in the file
    s32 fileOffset;
};
MessageBank message_bank();

// The text tables of the game image.
struct TextTables {
    const u8* widths[2];      // 256 advances each: main boxes, sub-screen texts
    const u32* colourMasks;   // 16 masks, by text colour
    const u8* digitGlyphs;    // 10 glyph codes
    const u8* symbolGlyphs;   // the two-cell symbols' first glyphs
    u32 symbolCount;
    const u16* placeValues;   // 3, highest first
    const u16* objectMessagePairs;  // 98 (first, mapped) pairs
};
TextTables text_tables();

// The background offset cache of the game's data image: three (x, y) scroll
// pairs (0 engine-A BG1, 1 engine-A BG3, 2 engine-B BG1) that the 2D layer's
// vertical-blank update writes into the scroll registers.
struct BgOffsetPair {
    s16 x, y;
};
inline constexpr int kBgOffsetPairs = 3;
BgOffsetPair* bg_offset_cache();

// The text layers' memory: layer 0 engine-A BG3, 1 engine-B BG1, 2 engine-A
// BG1, 3 the sub screen's BG0: character memory (from its start) and screen,
// each with its size in bytes.
struct TextMemory {
    u8* data;
    u32 size;
};
TextMemory text_layer_chars(int layer);
TextMemory text_layer_screen(int layer);
// The fonts: 0 engine-A BG3's characters, 1 the sub-screen font (engine-B
// BG1's characters), 2 the 3D text's font (src/twod/file_loads.cpp); each at
// least kTextFontBytes of console memory, or null.
inline constexpr u32 kTextFontBytes = 0x4400;
const u8* text_font(int which);
// The engines' display shadows (BG enable bits 8-12 and the window bits), in
// the image (src/twod/display_shadows.cpp).
u16& display_shadow(int engine);
// The engines' blend and window register shadows the 2D layer keeps: blend
// control, alpha and brightness, inside and outside window.
struct DisplayRegisterShadows {
    u16 blendControl;
    u16 blendAlpha;
    u16 blendBrightness;
    u16 windowIn;
    u16 windowOut;
};
DisplayRegisterShadows& display_register_shadows(int engine);
// The game's text flags word: its top bit is set while a text box is shown.
u32& text_flags_word();
// The interface's bytes: the VS-mode byte, the no-duck byte, the host's
// centred-box switch, the choice, prompt and extra wait bytes, the newly
// pressed keys of the current player, the control scheme.
struct TextInterface {
    u8 vsMode;
    u8 noDuck;
    u8 centredBox;
    u8 choiceOrPrompt;  // any of the three choice and prompt bytes or the extra wait byte
    u16 pressed;
    u8 controlScheme;
};
TextInterface text_interface();
// The message system's confirm-mode byte (1: only Select and Start advance a
// box); the game over sets it.
u8& message_input_byte();
// The host's centred-box switch: on, every main text box takes the centred
// layout.
bool text_centred_box_switch();

// The printer of the message-box bank: its tables in the game image (null
// where the image holds none). Banks by language set: 0 language 5, 1 4, 2 3,
// 3 2, 4 the default.
struct PrinterTables {
    const u8* banks[5];
    u32 bankSizes[5];
    const u8* narrow;       // 256 advances: the line buffer's
    const u8* wide;         // 256 advances: the direct blits'
    const u32* colourMasks; // 16, by colour index
    const u8* icons;        // glyph of each icon number
    u32 iconCount;
    const u8* digits;       // 10 glyphs
    const u16* codes[2];    // the font's two character-code tables, 256 each
};
PrinterTables printer_tables();
