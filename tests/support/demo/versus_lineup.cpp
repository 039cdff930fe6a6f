// The versus lineup of the menu's upper screen: the lineup's profile record
// (346, which the versus entry creates it by), its tables and its 3D files.
// Everything is flat (tests/support/flat_models.h): a green stage floor, four
// runners (a body in its slot's colour, a pale head above it), a gold marker
// and a sky-blue picture behind the stage. The idle animations lift each
// runner by its own height and the wave lifts the waving one; the others hold
// the bind pose. World units below; a runner's place is eight times its x.
#include <vector>

#include "tests/support/demo_art.h"
#include "tests/support/demo_set.h"
#include "tests/support/flat_models.h"

namespace {

using flat_models::Corner;
using flat_models::quad_model;
using flat_models::still_bca;
using demo_art::rgb;

constexpr u32 kLineupProfile = 346;
constexpr double kFloorX = 0.625, kFloorNearZ = 0.5, kFloorFarZ = -0.25;
constexpr double kBodyHalfWidth = 3, kBodyHeight = 10, kHeadHalfWidth = 2, kHeadBottom = 11, kHeadTop = 15;
constexpr double kMarkerHalf = 2;
constexpr double kPictureCentreY = 26.25, kPictureZ = -40;
constexpr double kIdleLift[4] = {0, 1, 2, 3};
constexpr double kWaveLift = 3;
constexpr u16 kIdleFrames = 40, kWaveFrames = 200;

DemoBytes words(const std::vector<s32>& v) {
    DemoBytes b;
    for (s32 w : v) b.u32v(static_cast<u32>(w));
    return b;
}
s32 place(double world) { return static_cast<s32>(world * 8 * 4096); }

// A runner's place by player count and ordinal: the players evenly spread
// about the middle; a slot no player holds (ordinal 3) off to the right.
double start_x(int count, int ordinal) {
    if (ordinal < count) return (2 * ordinal - (count - 1)) * 12.0;
    return 56;
}

void tables(DemoSet& set) {
    std::vector<s32> few, all, jump_few, jump_all;
    for (int k = 0; k < 4; ++k) {
        few.push_back(place(-18 + 12 * k));
        jump_few.push_back(place((-18 + 12 * k) / 2.0));
    }
    for (int n = 0; n <= 4; ++n)
        for (int k = 0; k < 4; ++k) {
            all.push_back(place(start_x(n, k)));
            jump_all.push_back(place(start_x(n, k) / 2));
        }
    set.table("versus.lineup.start_x_few", words(few));
    set.table("versus.lineup.start_x", words(all));
    set.table("versus.lineup.jump_x_few", words(jump_few));
    set.table("versus.lineup.jump_x", words(jump_all));
    set.table("versus.lineup.take_off_z", words({-0x200000, -0x200000, -0x200000, -0x200000}));
    set.table("versus.lineup.top_speed", words({0x40000, 0x40000, 0x40000, 0x40000}));
    set.table("versus.lineup.turn_rate", DemoBytes().u16v(0x1000).u16v(0x1000).u16v(0x1000).u16v(0x1000));
    set.table("versus.lineup.colour", words({0, 1, 2, 3}));
    set.table("versus.lineup.pose_bytes", DemoBytes().u8v(0xE4).u8v(0x1B).u8v(0x4E).u8v(0xB1).u8v(0x93).u8v(0x6C));
    set.table("versus.lineup.surface_position", words({0, place(kPictureCentreY), place(kPictureZ)}));
    set.table("versus.lineup.fov", words({2048, 3547}));  // a half angle of 30 degrees
    set.table("versus.lineup.up", words({0, 4096, 0}));
    set.table("versus.lineup.footstep_sound", words({0}));
}

std::vector<u8> floor_model() {
    const double x = kFloorX, n = kFloorNearZ, f = kFloorFarZ;
    const Corner c[4] = {{-x, 0, n}, {x, 0, n}, {x, 0, f}, {-x, 0, f}};
    return quad_model("stage", rgb(6, 20, 8), c, 0);
}
std::vector<u8> body_model() {
    const double w = kBodyHalfWidth, h = kBodyHeight;
    const Corner c[4] = {{-w, 0, 0}, {w, 0, 0}, {w, h, 0}, {-w, h, 0}};
    return quad_model("runner", rgb(28, 6, 4), c, 2);
}
std::vector<u8> head_model() {
    const double w = kHeadHalfWidth, b = kHeadBottom, t = kHeadTop;
    const Corner c[4] = {{-w, b, 0}, {w, b, 0}, {w, t, 0}, {-w, t, 0}};
    return quad_model("runner_head", rgb(31, 24, 18), c, 2);
}
std::vector<u8> marker_model() {
    const double s = kMarkerHalf;
    const Corner c[4] = {{-s, -s, 0}, {s, -s, 0}, {s, s, 0}, {-s, s, 0}};
    return quad_model("marker", rgb(31, 26, 2), c, 2);
}

void files(DemoSet& set) {
    const std::vector<u8> still = still_bca(kIdleFrames, 0);
    // The runners' models and their common animations (0x80nn).
    const char* const kShared = "ARCHIVE/arc0.narc";
    set.archive_member(kShared, 0xC4, body_model());
    set.archive_member(kShared, 0xC2, head_model());
    set.archive_member(kShared, 0x43, still_bca(kIdleFrames, 0));
    set.archive_member(kShared, 0x4F, flat_models::empty_btp());
    for (u32 member : {0x50u, 0x51u, 0x48u, 0x78u}) set.archive_member(kShared, member, still);  // jump-in, walk, run, take-off
    // The lobby's marker, picture and animations (0x84nn).
    const char* const kEntry = "ARCHIVE/en1.narc";
    set.archive_member(kEntry, 0x16, still);
    set.archive_member(kEntry, 0x17, marker_model());
    set.archive_member(kEntry, 0x18, flat_models::texture_model("picture", rgb(12, 22, 31)));
    set.archive_member(kEntry, 0x19, still_bca(kWaveFrames, kWaveLift));
    set.archive_member(kEntry, 0x1A, still);
    const u32 idles[4] = {0x1E, 0x20, 0x22, 0x24};
    for (int k = 0; k < 4; ++k) set.archive_member(kEntry, idles[k], still_bca(kIdleFrames, kIdleLift[k]));
    // The stage (0x9C05), which the lineup draws 125 times its size.
    set.archive_member("ARCHIVE/ar1.narc", 5, floor_model());
}

}  // namespace

void demo_tables_versus_lineup(DemoSet& set) {
    // The lineup's profile record: its factory word (the seat writes it) and id.
    set.common("g_profile_ENTRY_OBJECT", DemoBytes().u32v(0).u16v(kLineupProfile).u16v(0).zeros(20));
    tables(set);
    files(set);
}
