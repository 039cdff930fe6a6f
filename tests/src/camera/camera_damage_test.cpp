// Damaged camera records, paths and path points: 1,000 random copies of a
// level's camera tables, each used by a camera's set-up, its follow step in
// every mode a record can choose (and a floor naming any record) and its
// view. Nothing is read outside the level data (it ends at a guard page, and
// AddressSanitizer watches the rest); a record, path or point the level does
// not hold is none.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "src/camera/camera.h"
#include "src/camera/camera_follow_internal.h"
#include "src/level/level_objects.h"
#include "src/stage/stage_words.h"
#include "src/player/player.h"
#include "tests/src/camera/camera_world.h"

namespace {

using namespace cam_test;

struct Bytes {
    std::vector<u8> b;
    Bytes& u8v(u8 v) { b.push_back(v); return *this; }
    Bytes& u16v(u16 v) { u8v(u8(v)); return u8v(u8(v >> 8)); }
};

// The camera records (one of each kind), the path table (kind 3) and the path
// points (kind 2), in that order; returns the bytes of each.
struct Tables {
    std::vector<u8> records, paths, points;
};
Tables tables() {
    Tables t;
    Bytes r;
    const u8 params[8] = {255, 0, 0, 255, 2, 255, 0, 255};
    for (u8 kind = 0; kind < 8; ++kind)
        r.u8v(kind).u8v(params[kind]).u16v(u16(100 * kind)).u16v(50).u16v(u16(-200)).u16v(0).u16v(u16(0x1000 * kind)).u16v(0);
    t.records = r.b;
    Bytes p;
    p.u16v(0).u8v(4).u8v(0).u8v(30).u8v(0x80 | 16);
    p.u16v(2).u8v(2).u8v(0).u8v(255).u8v(8);
    t.paths = p.b;
    Bytes n;
    for (s16 v : {0, 0, 0, 300, 0, 0, 300, 0, 300, 0, 50, 300}) n.u16v(u16(v));
    t.points = n.b;
    return t;
}

void place(const Tables& t) {
    u8* records = level_place(t.records.data(), t.records.size());
    u8* paths = level_place(t.paths.data(), t.paths.size());
    u8* points = level_place(t.points.data(), t.points.size());
    LevelObjectState& s = level_object_state();
    s.tables[4] = {records, u32(t.records.size() / sizeof(CameraRecord)), 0};
    s.tables[3] = {paths, 2, 0};
    s.tables[2] = {points, 4, 0};
}

TEST_F(CameraWorld, DamagedCameraRecordsAndPathsAreNeverReadOutsideTheLevel) {
    for (u32 n = 0; n < kCameraModes; ++n) {
        CameraMode& m = modes()[n];
        m.farDist = m.nearDist = 400 * kUnit;
        m.heightLow = -kUnit;
        m.heightHigh = kUnit;
        m.fov = 0x1000;
        m.flags = u16(n & kModeWallProbe);
    }
    CameraTables& g = game_tables();
    g.turnTable[0][0] = g.turnTable[1][0] = 500 * kUnit;
    g.turnTable[0][1] = g.turnTable[1][1] = 1024;
    static const s32 pivots[3][3] = {{2048, 800 * kUnit, 600 * kUnit}, {1024, 900 * kUnit, 700 * kUnit},
                                     {3072, 500 * kUnit, 400 * kUnit}};
    std::memcpy(g.pivots, pivots, sizeof pivots);
    pivot_rows(3);
    g.views[3] = Vec3{0, 100 * kUnit, 300 * kUnit};
    // Measure, then place the tables so that the level data ends at the guard page.
    const Tables t = tables();
    place(t);
    const size_t size = level_used();
    reset();
    level_start_at((level_bytes() - size) & ~size_t(3));
    place(t);
    // The level's tables may end anywhere: the last byte at the guard page.
    ASSERT_LE(level_used() + (level_bytes() - size) % 4, level_bytes());
    const std::vector<u8> pristine(level_begin(), level_begin() + level_used());
    const LevelObjectState published = level_object_state();

    player_view_on(true);
    owner()->profileId = 191;
    std::mt19937 rng(60);
    testing::internal::CaptureStderr();
    for (int copy = 0; copy < 1000; ++copy) {
        std::memcpy(level_begin(), pristine.data(), pristine.size());
        level_object_state() = published;
        const int hits = 1 + int(rng() % 8);
        for (int h = 0; h < hits; ++h) level_begin()[rng() % pristine.size()] = u8(rng());
        // Counts claiming more than the level holds.
        if (rng() % 4 == 0) level_object_state().tables[4].count = rng() % 256;
        if (rng() % 4 == 0) level_object_state().tables[3].count = rng() % 256;
        camera_follow::notes_reset();
        Camera* c = make_camera(rng() % kCameraModes);
        c->param = rng() % 20;
        owner()->position = Vec3{fx32(rng() % (400u << 12)) - (200 << 12), 0, fx32(rng() % (400u << 12)) - (200 << 12)};
        c->InitResources();
        for (int f = 0; f < 6; ++f) {
            player_view(0, u8(rng() % 16), u8(rng() % 64));
            if (rng() % 3 == 0) c->mMode = &modes()[rng() % kCameraModes];
            if (rng() % 5 == 0) c->mFlags |= kCamSnap;
            c->mStateStep = u8(rng() % 2);
            c->Behavior();
            c->Render();
        }
        stage_words().pauseState = u8(rng() % 2);
        c->Render();
        stage_words().pauseState = 0;
        c->CleanupResources();
    }
    const std::string err = testing::internal::GetCapturedStderr();
    // The notes are once per level: never more lines than copies times notes.
    size_t lines = 0;
    for (char ch : err) lines += ch == '\n';
    EXPECT_LE(lines, 1000u * 4);
}

}  // namespace
