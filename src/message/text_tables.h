// The tables of the game's data that the text boxes and the message-box
// bank's printer read, each under its key of hosting/romdata/data_keys.tsv:
// glyph widths, colour masks, digits, symbols and icons, place values, the
// printer's banks and character codes, and the object-message pairs of the
// main program's .objmsg table. A table the game's data does not hold is null
// (a bank: null and 0 bytes), and every reader falls back as it says.
#pragma once

#include "hosting/types.h"

inline constexpr u32 kObjectMessagePairs = 98;

struct TextTables {
    const u8* widths[2];      // 256 advances each: main boxes, sub-screen texts
    const u32* colourMasks;   // 16 masks, by text colour
    const u8* digitGlyphs;    // 10 glyph codes
    const u8* symbolGlyphs;   // the two-cell symbols' first glyphs
    u32 symbolCount;
    const u16* placeValues;   // 3, highest first
    const u16* objectMessagePairs;  // kObjectMessagePairs (first, mapped) pairs
};
TextTables text_tables();

// Banks by language set: 0 language 5, 1 4, 2 3, 3 2, 4 the default.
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
