// The pieces of the title scene's menu engine that the panel quad calls: the
// texture binder of an element and the engine's other rectangle (one quad per
// repeat).
#include <algorithm>

#include "qvo/io/io.h"
#include "src/g3d/g3.h"
#include "src/title/menu_engine_services.h"

namespace {

constexpr u32 kQuads = 1;
constexpr s32 kOne = 0x1000;
// A repeat count beyond this many tiles a side would draw tiles narrower than
// a texel of the screen; the count is clamped to it.
constexpr u32 kMaxTiles = 256;

void gx(u32 address, u32 value) { io_write(address, value, 4); }
u32 pair16(s32 lo, s32 hi) { return u32(u16(lo)) | u32(u16(hi)) << 16; }

void corner(s32 s, s32 t, s32 x, s32 y) {
    gx(g3reg::TEXCOORD, pair16(s << 4, t << 4));
    gx(g3reg::VTX_16, pair16(x, y));
    gx(g3reg::VTX_16, 0);
}

}  // namespace

// The element's first two texture words are the image parameter and the
// palette base of its texture; the third is the engine's own bookkeeping and
// goes to no register. Without words the element is drawn untextured.
void MenuEngine_BindTexture(const u32* words) {
    if (!words) {
        gx(g3reg::TEXIMAGE_PARAM, 0);
        return;
    }
    gx(g3reg::TEXIMAGE_PARAM, words[0]);
    gx(g3reg::PLTT_BASE, words[1]);
}

// The unit square (the caller's matrix scales it to the element) as
// repeat_x x repeat_y quads, each showing the texture once from the origin:
// the top left tile at (0, 1.0) with (s, t), the bottom right one ending at
// (1.0, 0). The extra word and the texture's width are the engine's own and
// change nothing here. A count of 0 draws nothing.
void MenuEngine_DrawRectangle(u32 width, u32 height, s32 origin_s, s32 origin_t, u32 repeat_x, u32 repeat_y, u32,
                              u32) {
    const u32 nx = std::min(repeat_x, kMaxTiles), ny = std::min(repeat_y, kMaxTiles);
    if (nx == 0 || ny == 0) return;
    const s32 s0 = origin_s, t0 = origin_t, s1 = s0 + s32(width), t1 = t0 + s32(height);
    gx(g3reg::BEGIN_VTXS, kQuads);
    for (u32 row = 0; row < ny; ++row) {
        const s32 top = kOne - s32(row) * kOne / s32(ny), bottom = kOne - s32(row + 1) * kOne / s32(ny);
        for (u32 column = 0; column < nx; ++column) {
            const s32 left = s32(column) * kOne / s32(nx), right = s32(column + 1) * kOne / s32(nx);
            corner(s0, t0, left, top);
            corner(s0, t1, left, bottom);
            corner(s1, t1, right, bottom);
            corner(s1, t0, right, top);
        }
    }
    gx(g3reg::END_VTXS, 0);
}
