#include "src/actors/enemy/course_actor_helpers.h"
#include "src/twod/twod_game.h"

namespace {

constexpr s32 kRaisedY = 174, kRowY = 176;
constexpr s32 kThreeX[3] = {64, 128, 192}, kTwoX[2] = {12, 244};
constexpr s32 kEngineA = 0, kKeep = -1, kUnscaled = 0x1000;

bool three_markers(const LowerScreenState& s) {
    if (s.first != 0) return s.kind >= 9 && s.kind <= 11;
    return s.second != 0 && s.third != 1;
}

}  // namespace

void DrawLowerScreenMarkers() {
    LowerScreenState s{};
    if (!lower_screen_state(&s)) s = {};
    const void* sprites = lower_screen_marker_sprites();
    if (!sprites) return;
    const u8 bit = s.mode == 1 ? 0x10 : 0x8;
    const s32 y = s.markerByte & bit ? kRaisedY : kRowY;
    auto draw = [&](s32 x) { OAM::DrawSprite(kEngineA, sprites, x, y, kKeep, kKeep, kUnscaled, kUnscaled, 0, 0); };
    if (three_markers(s))
        for (s32 x : kThreeX) draw(x);
    else
        for (s32 x : kTwoX) draw(x);
}
