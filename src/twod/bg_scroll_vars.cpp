// The cached background scrolls and the composition's view of them; in a file
// of their own, so that the 2D engines read them without the rest of the 2D
// layer.
#include "hosting/image_band.h"
#include "render/twod/twod_services.h"
#include "src/twod/twod_game.h"

namespace {
VX_IMAGE_BAND_OBJECT(BgScrollVars, vornax_band_bg_scroll, 32);

// Cache i holds engine (i / 4)'s background (i % 4).
void set_scroll(int i, s32 x, s32 y) {
    vornax_band_bg_scroll.x[i] = static_cast<s16>(x);
    vornax_band_bg_scroll.y[i] = static_cast<s16>(y);
}
}  // namespace

BgScrollVars& bg_scroll_vars() { return vornax_band_bg_scroll; }

namespace G2 {
void SetBG0Offset(s32 x, s32 y) { set_scroll(0, x, y); }
void SetBG2Offset(s32 x, s32 y) { set_scroll(2, x, y); }
}  // namespace G2
namespace G2S {
void SetBG0Offset(s32 x, s32 y) { set_scroll(4, x, y); }
void SetBG2Offset(s32 x, s32 y) { set_scroll(6, x, y); }
}  // namespace G2S

void game_bg_scroll_shadow(int engine, int bg, int* horizontal, int* vertical) {
    const int i = (engine & 1) * 4 + (bg & 3);
    if (horizontal) *horizontal = vornax_band_bg_scroll.x[i];
    if (vertical) *vertical = vornax_band_bg_scroll.y[i];
}
