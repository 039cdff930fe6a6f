// The cached background scrolls and the composition's view of them; in a file
// of their own, so that the 2D engines read them without the rest of the 2D
// layer.
#include "render/twod/twod_services.h"
#include "src/twod/twod_game.h"

namespace {
BgScrollVars g_offsets;
}  // namespace

BgScrollVars& bg_scroll_vars() { return g_offsets; }

namespace G2 {
void SetBG0Offset(s32 x, s32 y) {
    g_offsets.x[0] = static_cast<s16>(x);
    g_offsets.y[0] = static_cast<s16>(y);
}
void SetBG2Offset(s32 x, s32 y) {
    g_offsets.x[2] = static_cast<s16>(x);
    g_offsets.y[2] = static_cast<s16>(y);
}
}  // namespace G2
namespace G2S {
void SetBG0Offset(s32 x, s32 y) {
    g_offsets.x[4] = static_cast<s16>(x);
    g_offsets.y[4] = static_cast<s16>(y);
}
void SetBG2Offset(s32 x, s32 y) {
    g_offsets.x[6] = static_cast<s16>(x);
    g_offsets.y[6] = static_cast<s16>(y);
}
}  // namespace G2S

void game_bg_scroll_shadow(int engine, int bg, int* horizontal, int* vertical) {
    const int i = (engine & 1) * 4 + (bg & 3);
    if (horizontal) *horizontal = g_offsets.x[i];
    if (vertical) *vertical = g_offsets.y[i];
}
