// The printer's own reach into the consoles' memory: a block of background
// memory from a base address with the room its console range leaves, the
// font sources, and the width of the current line.
#pragma once

#include "hosting/types.h"

struct PrinterMemory {
    u8* data = nullptr;
    u32 room = 0;
};
// base + offset in the console's memory with the bytes to its range's end
// (empty for a null base or an address outside the console's ranges).
PrinterMemory printer_memory(u32 base, u32 offset);
struct PrinterFont {
    const u8* data = nullptr;
    u32 size = 0;
};
// 0 main BG3 characters, 1 sub BG1 characters, 2 the 3D text's font; the
// 16 x 16 sheet at main BG3 characters + 0x8000 is source 3.
PrinterFont printer_font(int source);

namespace TextBox {
// The current line's width by the narrow (0) or wide (1) set and its glyph count.
u32 measure_line_width(int measure, u32* count);
}  // namespace TextBox
