// The canvas brush over a layer's character memory.
#include "src/minigames/framework/mg_canvas.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr s32 kCanvasWidth = 256, kScreenRows = 192;

// Callers must keep x in 0..255 and row in 0..191. For x 10, row 9: tile 1 * 32 + 1 = 33, byte
// offset 33 * 32 + 4 = 1060, shift 2 * 4 = 8.
void plot(u32 chars, s32 x, s32 row, u32 colour) {
    const u32 tile = static_cast<u32>(row / 8) * 32 + static_cast<u32>(x / 8);
    u8* word = reinterpret_cast<u8*>(std::uintptr_t{chars + tile * 32 + static_cast<u32>(row % 8) * 4});
    u32 bits;
    std::memcpy(&bits, word, 4);
    const u32 shift = static_cast<u32>(x % 8) * 4;
    bits = (bits & ~(0xFu << shift)) | ((colour & 0xF) << shift);
    std::memcpy(word, &bits, 4);
}

}  // namespace

void mg_canvas_brush(const MgCanvasTarget& target, s32 x, s32 y, u32 colour, s32 size) {
    // Size 3 at x 10 covers 9..11; size 4 covers 8..11.
    const s32 left = x - size / 2, top = y - size / 2;
    for (s32 py = top; py < top + size; ++py) {
        u32 chars = 0;
        s32 row = py;
        if (py >= 0 && py < kScreenRows) {
            // With a gap of 64, rows -256..-65 become 0..191. Rows inside the gap leave chars at 0
            // and are skipped.
            chars = target.subChars;
        } else if (target.top && py < -target.gap && py >= -(target.gap + kScreenRows)) {
            chars = target.mainChars;
            row = py + target.gap + kScreenRows;
        }
        if (!chars) continue;
        for (s32 px = left; px < left + size; ++px)
            if (px >= 0 && px < kCanvasWidth) plot(chars, px, row, colour);
    }
}
