#include "src/actors/enemy/course_actor_helpers.h"

#include <cstdio>

#include "hosting/romdata/game_data.h"
#include "src/framework/process_list.h"
#include "src/twod/twod_game.h"

namespace {

constexpr s32 kRaisedY = 174, kRowY = 176;
constexpr s32 kThreeX[3] = {64, 128, 192}, kTwoX[2] = {12, 244};
constexpr s32 kEngineA = 0, kKeep = -1, kUnscaled = 0x1000;

bool three_markers(const LowerScreenState& s) {
    if (s.first != 0) return s.kind >= 9 && s.kind <= 11;
    return s.second != 0 && s.third != 1;
}

// The module data's marker sprite set: its entries (two words each) up to the
// one that ends it (0xFFFF in the second word's top half), which must lie in
// the bytes bound; null when there are none or the set runs past them (said
// once).
const void* marker_sprites() {
    const DataTable<const u32> words = data_table<const u32>("courses.lower_screen.marker_sprites");
    for (u32 i = 1; i < words.count; i += 2)
        if ((words[i] >> 16) == 0xFFFF) return words.rows;
    static bool said = false;
    if (words && !said) {
        said = true;
        std::fprintf(stderr, "[markers] the marker sprite set has no last entry in its %u bytes; no markers drawn\n",
                     unsigned(words.count * 4));
    }
    return nullptr;
}

}  // namespace

LowerScreenState lower_screen_state() {
    LowerScreenState s{};
    s.markerByte = static_cast<u8>(game_frame_counter());
    return s;
}

void DrawLowerScreenMarkers() { draw_lower_screen_markers(lower_screen_state()); }

void draw_lower_screen_markers(const LowerScreenState& s) {
    const void* sprites = marker_sprites();
    if (!sprites) return;
    const u8 bit = s.mode == 1 ? 0x10 : 0x8;
    const s32 y = s.markerByte & bit ? kRaisedY : kRowY;
    auto draw = [&](s32 x) { OAM::DrawSprite(kEngineA, sprites, x, y, kKeep, kKeep, kUnscaled, kUnscaled, 0, 0); };
    if (three_markers(s))
        for (s32 x : kThreeX) draw(x);
    else
        for (s32 x : kTwoX) draw(x);
}

// The scenes' and the HUD's name for the same row: the bottom screen's mode marks.
void UpdateBottomScreenMode() { DrawLowerScreenMarkers(); }
