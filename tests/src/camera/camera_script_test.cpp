// The camera's cutscene commands on a synthetic camera: placements, approaches,
// the viewport zoom, the orbits, the wobble, the course checks, the paths with
// their B-spline, the refusals of damaged commands, and a script run through
// the cutscene runner into the camera.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "hosting/init/init_services.h"
#include "src/camera/camera_script.h"
#include "src/cutscene/cutscene_services.h"
#include "src/cutscene/tarko_script.h"
#include "src/framework/scene.h"
#include "src/save/save_data.h"
#include "src/save/save_data_services.h"
#include "src/player/player.h"
#include "tests/src/camera/camera_world.h"
#include "tests/support/game_data_fixture.h"

namespace {

using namespace cam_test;

u8 g_courses[52];

struct Params {
    std::vector<u8> b;
    Params& b8(u8 v) { b.push_back(v); return *this; }
    Params& h(u16 v) { b8(u8(v)); return b8(u8(v >> 8)); }
    Params& w(u32 v) { h(u16(v)); return h(u16(v >> 16)); }
};

// Runs command id on camera c with the parameters placed in the level data,
// in frame `frame` of the window start..end.
void run(Camera* c, u8 id, const Params& p, u16 frame = 0, s16 start = 0, s16 end = 10) {
    tarko_state().frame = frame;
    const u8 none = 0;
    const u8* at = p.b.empty() ? level_place(&none, 1) : level_place(p.b.data(), p.b.size());
    Camera_RunScriptCommand(c, id, at, start, end);
}

Vec3 v(s32 x, s32 y, s32 z) { return Vec3{x * kUnit, y * kUnit, z * kUnit}; }
bool eq(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
std::string str(const Vec3& a) {
    return std::to_string(a.x) + "," + std::to_string(a.y) + "," + std::to_string(a.z);
}

struct ScriptCamera : CameraWorld {
    void SetUp() override {
        CameraWorld::SetUp();
        tarko_reset_for_tests();
        pending_level().currentStart = 0;
    }
};

}  // namespace

namespace {

// ---- Placements and simple approaches ----

struct PlaceCase {
    const char* name;
    u8 id;
    Params params;
    Vec3 target, eye;
};

TEST_F(ScriptCamera, PlacementCommandsPutTheirPoints) {
    owner()->position = v(100, 0, 0);
    owner()->rotation[1] = 0x8000;  // behind the owner is heading 0
    const PlaceCase cases[] = {
        {"set target", 0, Params().h(10).h(u16(-20)).h(30), v(10, -20, 30), v(1, 1, 1)},
        {"set eye", 1, Params().h(7).h(8).h(u16(-9)), v(2, 2, 2), v(7, 8, -9)},
        {"both", 2, Params().h(1).h(2).h(3).h(4).h(5).h(6), v(1, 2, 3), v(4, 5, 6)},
        // Heading 0 turns nothing: the owner's position plus the vectors.
        {"owner frame", 27, Params().h(0).h(50).h(200).h(0).h(80).h(u16(-300)), v(100, 50, 200), v(100, 80, -300)},
    };
    for (const PlaceCase& k : cases) {
        Camera* c = make_camera();
        c->mTarget = v(2, 2, 2);
        c->mEye = v(1, 1, 1);
        run(c, k.id, k.params);
        EXPECT_TRUE(eq(c->mTarget, k.target)) << k.name << ": " << str(c->mTarget);
        EXPECT_TRUE(eq(c->mEye, k.eye)) << k.name << ": " << str(c->mEye);
    }
}

TEST_F(ScriptCamera, ScalarCommandsStepTheirValues) {
    struct Case {
        const char* name;
        u8 id;
        Params params;
        u16 fov_before;
        u16 fov_after;
        s32 height_before, height_after;
    } cases[] = {
        {"set fov", 3, Params().h(0x1234), 0, 0x1234, 0, 0},
        {"fov up by step", 4, Params().h(0x2000).h(0x100), 0x1000, 0x1100, 0, 0},
        {"fov arrives", 4, Params().h(0x1050).h(0x100), 0x1000, 0x1050, 0, 0},
        {"fov angle by divisor", 23, Params().h(0x2000).b8(4), 0x1000, 0x1400, 0, 0},
        {"set height", 13, Params().w(0x12345), 0, 0, 0, 0x12345},
        {"height by step", 14, Params().w(100 * kUnit).w(3 * kUnit), 0, 0, 10 * kUnit, 13 * kUnit},
        {"height down by step", 14, Params().w(0).w(3 * kUnit), 0, 0, 2 * kUnit, 0},
    };
    for (auto& k : cases) {
        Camera* c = make_camera();
        c->mFov = k.fov_before;
        c->mScriptHeight = k.height_before;
        run(c, k.id, k.params);
        if (k.id <= 4 || k.id == 23) EXPECT_EQ(c->mFov, k.fov_after) << k.name;
        else EXPECT_EQ(c->mScriptHeight, k.height_after) << k.name;
    }
}

TEST_F(ScriptCamera, ApproachCommandsMoveByTheirFractionsPerAxis) {
    Camera* c = make_camera();
    c->mTarget = v(0, 0, 0);
    // Halfway on x, a quarter on y, nothing on z.
    run(c, 15, Params().h(100).h(100).h(100).h(2048).h(1024).h(0));
    EXPECT_TRUE(eq(c->mTarget, v(50, 25, 0))) << str(c->mTarget);
    c->mEye = v(0, 0, 0);
    run(c, 16, Params().h(u16(-80)).h(40).h(8).h(4096).h(2048).h(1024));
    EXPECT_TRUE(eq(c->mEye, v(-80, 20, 2))) << str(c->mEye);
    // Toward the owner's position plus the offset, with fraction f x 16.
    owner()->position = v(10, 20, 30);
    c->mTarget = v(0, 0, 0);
    run(c, 18, Params().h(90).h(80).h(70).b8(128));
    EXPECT_TRUE(eq(c->mTarget, v(50, 50, 50))) << str(c->mTarget);
}

// ---- The viewport ----

TEST_F(ScriptCamera, ZoomViewportRunsFromFullScreenToTheGivenOne) {
    struct Case {
        u16 frame;
        s16 start, end;
        u8 want[4];
        fx32 aspect;
    } cases[] = {
        {10, 10, 20, {0, 0, 255, 191}, 5461},   // the first frame: full screen, 256/192
        {20, 10, 20, {40, 20, 215, 171}, 0},    // the end frame: the given one
        {15, 10, 20, {20, 10, 235, 181}, 0},    // halfway
        {30, 30, 30, {40, 20, 215, 171}, 0},    // a window of one frame: the given one at once
    };
    for (const Case& k : cases) {
        Camera* c = make_camera();
        run(c, 5, Params().b8(40).b8(20).b8(215).b8(171), k.frame, k.start, k.end);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(c->mViewport[i], k.want[i]) << "frame " << k.frame << " byte " << i;
        const int wdt = k.want[2] - k.want[0] + 1, hgt = k.want[3] - k.want[1] + 1;
        EXPECT_NEAR(c->mAspect, 4096.0 * wdt / hgt, 1.0) << "frame " << k.frame;
        if (k.aspect) EXPECT_EQ(c->mAspect, k.aspect) << "frame " << k.frame;
    }
}

// ---- Orbits ----

TEST_F(ScriptCamera, OrbitApproachesDistancePitchAndYaw) {
    owner()->position = v(0, 0, 0);
    struct Case {
        const char* name;
        u16 yaw;
        u8 pdiv, ydiv;
        s16 ref;
        s16 want_pitch;
        u16 want_yaw;
    } cases[] = {
        // From (0, 0, 400): pitch 0 and yaw 0, toward pitch 0x1000 and yaw 0x4000 by halves.
        {"both halves", 0x4000, 2, 2, 0, 0x800, 0x2000},
        {"yaw 0xFFFF takes the reference", 0xFFFF, 2, 2, 0x2000, 0x800, 0x1000},
        {"pitch divisor 0 keeps the pitch", 0x4000, 0, 2, 0, 0, 0x2000},
        {"yaw divisor 0 keeps the yaw", 0x4000, 2, 0, 0, 0x800, 0},
    };
    for (const auto& k : cases) {
        Camera* c = make_camera();
        c->mEye = v(0, 0, 400);
        c->mScriptYawRef = k.ref;
        // Distance 200 with fraction 128 x 16 (a half): 300.
        run(c, 20, Params().h(200).b8(128).h(0x1000).b8(k.pdiv).h(k.yaw).b8(k.ydiv));
        const DistPitchYaw got = ToDistPitchYaw(&owner()->position, &c->mEye);
        EXPECT_NEAR(got.dist, 300 * kUnit, kUnit / 16) << k.name;  // the sine table's precision
        EXPECT_NEAR(got.pitch, k.want_pitch, 8) << k.name;
        EXPECT_NEAR(s16(u16(got.yaw - k.want_yaw)), 0, 8) << k.name;
    }
}

TEST_F(ScriptCamera, DistPitchYawRoundTripsAndPointsTheWayTheHeadingSays) {
    const Vec3 base = v(10, 20, 30);
    Vec3 out;
    FromDistPitchYaw(&out, &base, 100 * kUnit, 0, 0x4000);  // heading a quarter turn: +x
    EXPECT_TRUE(eq(out, v(110, 20, 30))) << str(out);
    FromDistPitchYaw(&out, &base, 100 * kUnit, 0x4000, 0);  // straight up
    EXPECT_TRUE(eq(out, v(10, 120, 30))) << str(out);
    FromDistPitchYaw(&out, &base, 500 * kUnit, 0x0C00, 0x9000);
    const DistPitchYaw back = ToDistPitchYaw(&base, &out);
    EXPECT_NEAR(back.dist, 500 * kUnit, 8);
    EXPECT_NEAR(back.pitch, 0x0C00, 8);
    EXPECT_NEAR(s16(u16(back.yaw - 0x9000)), 0, 8);
}

// ---- The wobble and the yaw checks ----

TEST_F(ScriptCamera, AWeakerWobbleChangesNothing) {
    struct Case {
        s16 running, amp;
        bool replaces;
    } cases[] = {{0, 100, true}, {100, 100, false}, {100, 50, false}, {100, 101, true}, {-5, -4, true}};
    for (const auto& k : cases) {
        Camera* c = make_camera();
        c->mFovWobbleAmp = k.running;
        c->mFovWobbleDecay = 7;
        c->mFovWobbleStep = 9;
        run(c, 24, Params().h(u16(k.amp)).h(3).h(0x400));
        EXPECT_EQ(c->mFovWobbleAmp, k.replaces ? k.amp : k.running) << k.running << " then " << k.amp;
        EXPECT_EQ(c->mFovWobbleDecay, k.replaces ? 3 : 7);
        EXPECT_EQ(c->mFovWobbleStep, k.replaces ? 0x400 : 9);
    }
}

TEST_F(ScriptCamera, ScriptYawCheckTakesTheAngleOnlyPastTheLimit) {
    struct Case {
        u16 heading;  // from the focus to the eye
        u16 angle;
        s32 limit;
        bool taken;
    } cases[] = {
        {0x4000, 0, 0x1000, true},
        {0x0800, 0, 0x1000, false},
        {0x0F00, 0, 0x1000, false},
        {0x8000, 0, 0x1000, false},   // exactly half a turn
        {0x0000, 0x8000, 0, false},   // half a turn the other way
        {0x7FFF, 0, 0x1000, true},
    };
    for (const auto& k : cases) {
        Camera* c = make_camera();
        c->mFocus = v(0, 0, 0);
        Vec3 eye;
        FromDistPitchYaw(&eye, &c->mFocus, 1000 * kUnit, 0, k.heading);
        c->mEye = eye;
        c->mScriptYawRef = 0x1234;
        c->ScriptYawCheck(k.angle, k.limit);
        EXPECT_EQ(c->mScriptYawRef, k.taken ? s16(k.angle) : 0x1234) << std::hex << k.heading << " " << k.angle;
    }
}

TEST_F(ScriptCamera, CourseChecksPreferTheirHeadings) {
    // The course of a level is its byte in the test's table.
    TestGameData courses;
    std::memset(g_courses, 0xFF, sizeof g_courses);
    courses.bind("level.courses", g_courses);
    // The eye's heading from the focus (and the fixed point) and the reference
    // wanted after the command.
    struct Case {
        u8 id;
        int course, act;
        u16 heading;
        s16 want_ref;
    } cases[] = {
        {17, 3, 4, 0xB000, 0x5600},
        {17, 3, 4, 0x5C00, s16(0x5C00)},  // within 2048 of the preference: the start's heading stays
        {17, 9, 1, 0xB000, 8192},
        {17, 11, 2, 0xB000, 0},
        {17, 14, 3, 0xB000, 0},
        {17, 3, 5, 0xB000, s16(0xB000)},  // another star: the heading from the fixed point
        {25, 2, 5, 0xB000, 0},
        {25, 2, 5, 0x3000, 0x777},        // within 0x4000
        {25, 8, 1, 0x1000, s16(0x8000)},
        {25, 8, 2, 0x1000, 0x777},
    };
    for (const auto& k : cases) {
        Camera* c = make_camera();
        g_courses[5] = u8(k.course);
        pending_level().currentLevel = 5;
        pending_level().currentStart = u8(k.act);
        c->mFocus = v(0, 0, 0);
        // The eye far from every preferred heading.
        Vec3 eye;
        FromDistPitchYaw(&eye, &c->mFocus, 1000 * kUnit, 0, k.heading);
        c->mEye = eye;
        Vec3* fixed = static_cast<Vec3*>(static_cast<void*>(level_place(&eye, sizeof eye)));
        *fixed = v(0, 0, 0);
        c->mFixedPoint = fixed;
        c->mScriptYawRef = 0x777;
        c->mScriptPitch = c->mScriptYaw = 5;
        run(c, k.id, Params());
        EXPECT_NEAR(c->mScriptYawRef, k.want_ref, 2) << int(k.id) << " course " << k.course << " star " << k.act;
        if (k.id == 17) EXPECT_EQ(c->mScriptPitch, 0);
    }
}

// ---- The cast member and actor 19 ----

TEST_F(ScriptCamera, TargetBehindCastWaitsWhileTheMemberIsFarBelowTheEye) {
    // The cast member 0 is the local player (the owner in this world).
    owner()->rotation[1] = 0;
    struct Case {
        s32 member_y, eye_y;
        bool moves;
        s32 want_z;  // 20.12, behind the member
    } cases[] = {
        {0, 768, false, 0},                              // exactly 768.0 below
        {0, 900, false, 0},
        {0, 767, true, -100 * kUnit},                    // a tenth is 76.7: at least 100 behind
        {0, -2000, true, s32((s64{-409} * 2000 * kUnit + 2048) >> 12)},  // 2000 below the member: 409/4096 of it
    };
    for (const auto& k : cases) {
        Camera* c = make_camera();
        owner()->position = v(5, k.member_y, 7);
        c->mEye = v(0, k.eye_y, 0);
        c->mTarget = v(1, 2, 3);
        run(c, 8, Params());
        if (!k.moves) {
            EXPECT_TRUE(eq(c->mTarget, v(1, 2, 3))) << k.eye_y;
            continue;
        }
        EXPECT_EQ(c->mTarget.y, (k.member_y + 80) * kUnit);
        EXPECT_EQ(c->mTarget.z, 7 * kUnit + k.want_z) << k.eye_y;
        EXPECT_EQ(c->mTarget.x, 5 * kUnit);
    }
}

TEST_F(ScriptCamera, ActorCommandsWithoutTheirActorDoNothing) {
    for (u8 id : {9, 10, 11, 12}) {
        Camera* c = make_camera();
        c->mTarget = v(1, 2, 3);
        c->mEye = v(4, 5, 6);
        run(c, id, Params());
        EXPECT_TRUE(eq(c->mTarget, v(1, 2, 3))) << int(id);
        EXPECT_TRUE(eq(c->mEye, v(4, 5, 6))) << int(id);
    }
}

TEST_F(ScriptCamera, CastCommandsWithoutAMemberDoNothing) {
    // A local player whose character is not 0 is not member 0; the cast has none.
    owner()->param = 1;
    for (u8 id : {7, 8}) {
        Camera* c = make_camera();
        c->mTarget = v(1, 2, 3);
        c->mEye = v(4, 5, 6);
        run(c, id, Params(), 3, 0, 10);
        EXPECT_TRUE(eq(c->mTarget, v(1, 2, 3))) << int(id);
    }
}

TEST_F(ScriptCamera, LiftTargetStartsHighAndOnlyRaisesTheTarget) {
    player_view_on(true);
    followed_player().mGroundY = 0;
    owner()->position = v(0, 0, 0);
    Camera* c = make_camera();
    c->mTarget = v(0, 100, 0);
    run(c, 7, Params(), 0, 0, 10);  // first frame: the work height 400, toward 80 by 163/4096
    const fx32 w = 400 * kUnit + fx32((s64(80 * kUnit - 400 * kUnit) * 163 + 2048) >> 12);
    EXPECT_EQ(c->mRestartTarget.y, w);
    EXPECT_EQ(c->mTarget.y, w);
    c->mTarget = v(0, 500, 0);
    run(c, 7, Params(), 1, 0, 10);
    EXPECT_EQ(c->mTarget.y, 500 * kUnit);
}

// ---- The work vectors ----

TEST_F(ScriptCamera, WorkCommandsUseTheGameDataVectors) {
    game_tables().scriptWork[0] = v(0, 0, 300);
    game_tables().scriptWork[1] = v(40, 80, 120);
    owner()->position = v(100, 10, 0);
    owner()->rotation[1] = 0x8000;  // the owner frame's heading is 0
    Camera* c = make_camera();
    run(c, 28, Params());
    EXPECT_TRUE(eq(c->mRestartTarget, v(100, 457, 300))) << str(c->mRestartTarget);
    c->mTarget = v(0, 60, 0);
    run(c, 35, Params());
    EXPECT_TRUE(eq(c->mRestartTarget, v(0, 0, 0)));
    EXPECT_TRUE(eq(c->mRestartEye, v(0, 50, 0)));
    run(c, 36, Params());
    // A twentieth of the way (204/4096) toward the second vector on each axis.
    EXPECT_EQ(c->mRestartTarget.y, fx32((s64(80 * kUnit) * 204 + 2048) >> 12));
    EXPECT_EQ(c->mRestartEye.y, 48 * kUnit);
    EXPECT_EQ(c->mRestartEye.z, -27306);
    game_tables_unbind();  // without the game's data: zero vectors
    run(c, 28, Params());
    EXPECT_TRUE(eq(c->mRestartTarget, v(100, 457, 0))) << str(c->mRestartTarget);
}

TEST_F(ScriptCamera, WorkOutAndBackStepTheWorkDepth) {
    Camera* c = make_camera();
    for (int i = 0; i < 25; ++i) run(c, 32, Params());
    EXPECT_EQ(c->mRestartTarget.z, -40 * kUnit);
    EXPECT_EQ(c->mRestartTarget.x, -5 * kUnit);
    run(c, 33, Params());
    EXPECT_EQ(c->mRestartTarget.z, -38 * kUnit);
    EXPECT_EQ(c->mRestartTarget.x, 0);
}

// ---- Paths ----

struct Point {
    s8 marker;
    u8 frames;
    s16 x, y, z;
};

const u8* place_path(const std::vector<Point>& points) {
    std::vector<u8> bytes;
    for (const Point& p : points) {
        bytes.push_back(u8(p.marker));
        bytes.push_back(p.frames);
        for (s16 c : {p.x, p.y, p.z}) {
            bytes.push_back(u8(c));
            bytes.push_back(u8(u16(c) >> 8));
        }
    }
    const u8* first = bytes.empty() ? level_place("", 1) : level_place(bytes.data(), bytes.size());
    Params rec;
    rec.b8(u8(points.size())).b8(0).b8(0).b8(0).w(u32(reinterpret_cast<uintptr_t>(first)));
    return level_place(rec.b.data(), rec.b.size());
}

u32 word_of(const void* p) { return u32(reinterpret_cast<uintptr_t>(p)); }

TEST_F(ScriptCamera, APathOfFewerThanFourPointsNeverMovesThePoint) {
    const u8* path = place_path({{0, 10, 0, 0, 0}, {0, 10, 100, 0, 0}, {0, 10, 200, 0, 0}});
    Camera* c = make_camera();
    c->mEye = v(9, 9, 9);
    run(c, 6, Params().w(0).w(word_of(path)), 0, 0, 50);
    for (u16 f = 1; f < 20; ++f) run(c, 6, Params().w(0).w(word_of(path)), f, 0, 50);
    EXPECT_TRUE(eq(c->mEye, v(9, 9, 9))) << str(c->mEye);
}

TEST_F(ScriptCamera, APathOfZeroDurationsHoldsTheSegmentStart) {
    const u8* path = place_path({{0, 0, 0, 0, 0}, {0, 0, 60, 0, 0}, {0, 0, 120, 0, 0}, {0, 0, 180, 0, 0}});
    Camera* c = make_camera();
    for (u16 f = 0; f < 5; ++f) run(c, 6, Params().w(word_of(path)).w(0), f, 0, 50);
    // The spline at t = 0: (P0 + 4 P1 + P2) / 6 = 60, within the weights' rounding.
    EXPECT_NEAR(c->mTarget.x, 60 * kUnit, 8);
    EXPECT_EQ(c->mPathProgress, 0);
    EXPECT_EQ(c->mPathNode, 0);
}

TEST_F(ScriptCamera, BothPathsShareOneNodeAndProgressTheEyeGoingFirst) {
    const u8* eye = place_path({{0, 8, 0, 0, 0}, {0, 8, 0, 0, 0}, {0, 8, 0, 0, 0}, {0, 8, 0, 0, 0}, {0, 8, 0, 0, 0}});
    const u8* target = place_path({{0, 8, 0, 0, 0}, {0, 8, 0, 0, 0}, {0, 8, 0, 0, 0}, {0, 8, 0, 0, 0}, {0, 8, 0, 0, 0}});
    Camera* c = make_camera();
    run(c, 6, Params().w(word_of(target)).w(word_of(eye)), 0, 0, 50);
    // 4096/8 per path and frame, twice with both set.
    EXPECT_EQ(c->mPathProgress, 1024);
    run(c, 6, Params().w(word_of(target)).w(word_of(eye)), 1, 0, 50);
    run(c, 6, Params().w(word_of(target)).w(word_of(eye)), 2, 0, 50);
    run(c, 6, Params().w(word_of(target)).w(word_of(eye)), 3, 0, 50);
    EXPECT_EQ(c->mPathNode, 1);
    EXPECT_EQ(c->mPathProgress, 0);
    // The first frame of the window starts the path afresh.
    run(c, 6, Params().w(word_of(target)).w(0), 0, 0, 50);
    EXPECT_EQ(c->mPathNode, 0);
    EXPECT_EQ(c->mPathProgress, 512);
}

TEST_F(ScriptCamera, ANegativeMarkerEndsThePath) {
    const u8* path = place_path({{0, 4, 0, 0, 0}, {-1, 4, 60, 0, 0}, {0, 4, 120, 0, 0}, {0, 4, 180, 0, 0}});
    Camera* c = make_camera();
    c->mTarget = v(3, 3, 3);
    run(c, 6, Params().w(word_of(path)).w(0), 0, 0, 50);
    EXPECT_TRUE(eq(c->mTarget, v(3, 3, 3)));
    EXPECT_EQ(CameraPath::Follow(&c->mTarget, &c->mPathNode, &c->mPathProgress, path), 1u);
}

TEST_F(ScriptCamera, PathSpeedBlendsTheTwoSegmentSpeeds) {
    // Speeds 4096/4 = 1024 and 4096/16 = 256: progress += 1024 + (256 - 1024) x progress / 4096.
    const u8* path = place_path({{0, 1, 0, 0, 0}, {0, 4, 10, 0, 0}, {0, 16, 20, 0, 0}, {0, 1, 30, 0, 0}});
    Vec3 p{};
    s16 node = 0;
    s32 progress = 2048;
    EXPECT_EQ(CameraPath::Follow(&p, &node, &progress, path), 0u);
    EXPECT_EQ(progress, 2048 + 1024 - 384);
}

// ---- The B-spline against the exact curve ----

TEST_F(ScriptCamera, CubicBSplineKeepsToTheExactCurveWithinItsRounding) {
    std::mt19937 rng(1234);
    std::uniform_int_distribution<s32> coord(-2000 * kUnit, 2000 * kUnit);
    std::uniform_int_distribution<s32> tdist(0, 4096);
    for (int n = 0; n < 20000; ++n) {
        Vec3 p[4];
        for (Vec3& q : p) q = Vec3{coord(rng), coord(rng), coord(rng)};
        const fx32 t = n < 4097 ? n : tdist(rng);
        Vec3 out;
        CubicBSpline(&out, t, &p[0], &p[1], &p[2], &p[3]);
        // The curve in long double from its basis matrix, and how far the
        // weights' 12- and 16-bit quantisation may carry the result.
        const long double s = t / 4096.0L;
        const long double basis[4] = {(1 - s) * (1 - s) * (1 - s) / 6, (3 * s * s * s - 6 * s * s + 4) / 6,
                                      (-3 * s * s * s + 3 * s * s + 3 * s + 1) / 6, s * s * s / 6};
        auto check = [&](fx32 got, fx32 a, fx32 b, fx32 c, fx32 d) {
            const long double exact = basis[0] * a + basis[1] * b + basis[2] * c + basis[3] * d;
            const long double bound = (std::fabs((long double)a) + std::fabs((long double)d)) * 0.7L / 4096 +
                                      (std::fabs((long double)b) + std::fabs((long double)c)) * 1.6L / 4096 + 2;
            ASSERT_LE(std::fabs(got - exact), bound) << "t " << t << " exact " << (double)exact << " got " << got;
        };
        check(out.x, p[0].x, p[1].x, p[2].x, p[3].x);
        check(out.y, p[0].y, p[1].y, p[2].y, p[3].y);
        check(out.z, p[0].z, p[1].z, p[2].z, p[3].z);
    }
}

TEST_F(ScriptCamera, CubicBSplineRoundsItsWeights) {
    struct Case {
        fx32 t;
        Vec3 p[4];
        fx32 want_x;
    } cases[] = {
        // w3(1/2) = 1/48: the 12-bit weight 512/6 is 85 (not 85.3), so 6.0 gives 510, not 512.
        {2048, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {6 * kUnit, 0, 0}}, 510},
        // w1(0) = 2/3 with 16 fraction bits: 43691 / 65536 of 6.0 is 16384.4, rounded 16384.
        {0, {{0, 0, 0}, {6 * kUnit, 0, 0}, {0, 0, 0}, {0, 0, 0}}, 16384},
        // w0(1/2) = 1/48 as well.
        {2048, {{6 * kUnit, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, 510},
        // t is limited to 4096: w3(1) = 1/6 = 683/4096 of 6.0.
        {9000, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {6 * kUnit, 0, 0}}, 4098},
    };
    for (const auto& k : cases) {
        Vec3 out;
        CubicBSpline(&out, k.t, &k.p[0], &k.p[1], &k.p[2], &k.p[3]);
        EXPECT_EQ(out.x, k.want_x) << "t " << k.t;
    }
    const Vec3 same = v(5, -6, 7);
    Vec3 out;
    CubicBSpline(&out, 1234, &same, &same, &same, &same);
    EXPECT_TRUE(eq(out, same));
}

// ---- Damaged commands ----

TEST_F(ScriptCamera, ACommandPastTheTableIsSkippedWithOneLine) {
    Camera* c = make_camera();
    c->mTarget = v(1, 2, 3);
    testing::internal::CaptureStderr();
    run(c, 39, Params().h(1).h(1).h(1));
    run(c, 255, Params().h(1).h(1).h(1));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[cam] script camera command 39 is past the table's 39; skipped\n"), std::string::npos) << err;
    EXPECT_NE(err.find("[cam] script camera command 255 is past the table's 39; skipped\n"), std::string::npos);
    EXPECT_TRUE(eq(c->mTarget, v(1, 2, 3)));
}

TEST_F(ScriptCamera, APathOutsideTheScriptsDataIsNotFollowed) {
    Camera* c = make_camera();
    static u8 elsewhere[64];
    // A record outside, and a record inside whose points run past the data.
    Params inside;
    inside.b8(200).b8(0).b8(0).b8(0).w(word_of(level_begin()));
    const u8* long_path = level_place(inside.b.data(), inside.b.size());
    testing::internal::CaptureStderr();
    run(c, 6, Params().w(word_of(elsewhere)).w(word_of(long_path)), 0, 0, 10);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(c->mTargetPath.get(), nullptr);
    EXPECT_EQ(c->mEyePath.get(), nullptr);
    EXPECT_NE(err.find("lies outside the script's data; not followed"), std::string::npos) << err;
}

TEST_F(ScriptCamera, ParametersPastTheScriptsDataAreNotRead) {
    Camera* c = make_camera();
    level_start_at(level_bytes() - 8);
    const u8 two[2] = {1, 2};
    const u8* at = level_place(two, 2);
    c->mTarget = v(1, 2, 3);
    testing::internal::CaptureStderr();
    tarko_state().frame = 0;
    Camera_RunScriptCommand(c, 0, at, 0, 10);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(eq(c->mTarget, v(1, 2, 3)));
    EXPECT_NE(err.find("[cam] script camera command 0 reads past the script's data; skipped"), std::string::npos);
}

TEST_F(ScriptCamera, TheTableHoldsAHostEntryForEveryCommand) {
    const HostPointerSlots slots = camera_script_record_slots();
    ASSERT_EQ(slots.count, 39);
    for (int i = 0; i < slots.count; ++i) {
        EXPECT_NE(*slots.slots[i].word, 0u) << i;
        EXPECT_TRUE(*slots.slots[i].word < 0x01FF0000u || *slots.slots[i].word > 0x023FFFFFu) << i;
        EXPECT_EQ(camera_script_table()[i].adjust, 0) << i;
    }
}

// ---- Through the cutscene runner ----

TEST_F(ScriptCamera, ACutsceneRecordDrivesTheLevelCamera) {
    Camera* c = make_camera();
    // A camera record (command 4) of frames 0..1 setting the target, one of
    // frame 1 setting the eye, then the end.
    Params s;
    s.b8(6 + 7).b8(4).h(0).h(1).b8(0).h(11).h(22).h(33);
    s.b8(6 + 7).b8(4).h(1).h(1).b8(1).h(44).h(55).h(66);
    s.b8(0);
    const u8* script = level_place(s.b.data(), s.b.size());
    ASSERT_TRUE(StartTarkoScript(script));
    EXPECT_TRUE(eq(c->mTarget, v(11, 22, 33)));
    EXPECT_TRUE(eq(c->mEye, v(0, 0, 0)));
    RunTarkoScript();
    EXPECT_TRUE(eq(c->mEye, v(44, 55, 66)));
    EndTarkoScriptNow();
}

}  // namespace
