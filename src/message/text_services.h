// What the text boxes use of services beside them: the message bank the game
// loaded, the text layers' character and screen memory and the fonts, the 2D
// display shadows, the save-data words and the interface's bytes. Their owners
// provide the bodies; until then the stand-ins in seams/ do. The text tables
// of the game's data and the message system's words are the text boxes' own
// (src/message/text_tables.h, src/message/message_words.h).
#pragma once

#include "hosting/types.h"
#include "src/message/message_words.h"
#include "src/message/text_tables.h"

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
// The host's centred-box switch: on, every main text box takes the centred
// layout (src/message/text_interface.cpp).
bool text_centred_box_switch();

