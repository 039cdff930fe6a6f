// Harmful volumes and Garro's floor abilities on a synthetic player: the hit
// timer by depth below the volume's surface, when the sinking-sand grace is
// given and kept, and his run over water by its speed.
#include "tests/src/player/ground/ground_world.h"

namespace ground {
namespace {

constexpr s32 kNone = s32(0x80000000);

class HarmSandTest : public GroundTest {
protected:
    void place(PlayerStateId s) {
        enter(s);
        p->position = p->prevPosition = p->mPrevPos = {0, 0, 0};
        p->velocity = {0, 0, 0};
        p->horzSpeed = 0;
        p->mAirborne = 0;
        p->mBgContacts = kBgGround;
    }
};

// More than 100.0 under the volume's surface, on the ground, the timer to the
// next hit counts down; at 100.0 or less, or with no volume, it is cleared;
// in the air or in the extra body form it is left alone.
TEST_F(HarmSandTest, TheHarmTimerByDepthBelowTheSurface) {
    const struct {
        const char* name;
        s32 surface;  // above the feet
        bool airborne, extra_body;
        u8 timer_after;
    } rows[] = {
        {"no volume", kNone, false, false, 0},
        {"above the surface", -10 * U, false, false, 0},
        {"99.9 under", 100 * U - 410, false, false, 0},
        {"just past 100.0", 100 * U + 1, false, false, 9},
        {"deep", 500 * U, false, false, 9},
        {"deep in the air", 500 * U, true, false, 10},
        {"deep in the extra body form", 500 * U, false, true, 10},
        {"no volume in the extra body form", kNone, false, true, 10},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        place(ST_WAIT);
        health(8);
        p->mAirborne = r.airborne ? 1 : 0;
        p->mExtraBodyForm = r.extra_body ? 1 : 0;
        p->mHarmfulY = r.surface == kNone ? kNone : p->position.y + r.surface;
        p->mHarmTimer = 10;
        p->UpdateHarmfulVolume();
        EXPECT_EQ(p->mHarmTimer, r.timer_after);
        p->mExtraBodyForm = 0;
    }
}

// Deep in a harmful volume on the ground, a player who can be hurt hears the
// looping warning sound 39 while its health is 2 or less.
TEST_F(HarmSandTest, TheWarningSoundAtTwoHealthOrLess) {
    const struct {
        const char* name;
        s32 health;
        s32 surface;  // above the feet
        bool airborne, invincible;
        bool warns;
    } rows[] = {
        {"health 3", 3, 500 * U, false, false, false},
        {"health 2", 2, 500 * U, false, false, true},
        {"health 1", 1, 500 * U, false, false, true},
        {"health 2 99.9 under the surface", 2, 100 * U - 410, false, false, false},
        {"health 2 in the air", 2, 500 * U, true, false, false},
        {"health 2 while invincible", 2, 500 * U, false, true, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        place(ST_WAIT);
        health(r.health);
        p->mAirborne = r.airborne ? 1 : 0;
        p->mInvincibleTimer = r.invincible ? 10 : 0;
        p->mHarmfulY = p->position.y + r.surface;
        p->mHarmTimer = 10;  // no hit this frame
        loops().clear();
        p->UpdateHarmfulVolume();
        EXPECT_EQ(loops().size(), r.warns ? 1u : 0u);
        if (r.warns) {
            EXPECT_EQ(loops()[0].bank, 0u);
            EXPECT_EQ(loops()[0].id, 39u);
        }
    }
}

// The grace is decided on Garro's first frame on sinking sand: 30 frames when
// he runs at 40.0 (his factor 1.0) in the walk, or falls from less than
// 100.0 in a fall; either way it is decided only once.
TEST_F(HarmSandTest, GarrosSandGraceIsDecidedOnce) {
    const struct {
        const char* name;
        u8 character;
        PlayerStateId state;
        fx32 speed, vertical, fallen;
        u16 grace;
        u8 flags_after;
    } rows[] = {
        {"running at 40.0", kGarro, ST_WALK, 40 * U, 0, 0, 30, 0x80},
        {"running just under 40.0", kGarro, ST_WALK, 40 * U - 1, 0, 0, 0, 0x80},
        {"a short fall", kGarro, ST_FALL, 0, -U, 99 * U, 30, 0x80},
        {"a fall of 100.0", kGarro, ST_FALL, 0, -U, 100 * U, 0, 0x80},
        {"a fall not falling", kGarro, ST_FALL, 0, 0, 10 * U, 0, 0x80},
        {"standing", kGarro, ST_WAIT, 40 * U, 0, 0, 0, 0x80},
        {"pello running", kPello, ST_WALK, 40 * U, 0, 0, 0, 0x01},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        p->param = r.character;
        place(r.state);
        p->horzSpeed = r.speed;
        p->velocity.y = r.vertical;
        p->mFallTop = p->position.y + r.fallen;
        p->mFloorKind = 7;
        p->mSinkGrace = 0;
        p->mGarroFloorFlags = 0x01;
        p->UpdateGarroSinkGrace();
        EXPECT_EQ(p->mSinkGrace, r.grace);
        EXPECT_EQ(p->mGarroFloorFlags, r.flags_after);
    }
}

// Once decided, the grace lasts while he stands on sinking sand (kinds 6 to
// 9); any other floor, or none, ends it.
TEST_F(HarmSandTest, GarrosSandGraceEndsOffTheSand) {
    const struct {
        const char* name;
        s32 kind;
        bool ground;
        bool kept;
    } rows[] = {
        {"kind 6", 6, true, true}, {"kind 9", 9, true, true},   {"kind 5", 5, true, false},
        {"kind 10", 10, true, false}, {"kind 0", 0, true, false}, {"in the air over kind 7", 7, false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        p->param = kGarro;
        place(ST_WALK);
        p->mBgContacts = r.ground ? kBgGround : 0;
        p->mAirborne = r.ground ? 0 : 1;
        p->mFloorKind = r.kind;
        p->mSinkGrace = 25;
        p->mGarroFloorFlags = 0x80;
        p->UpdateGarroSinkGrace();
        EXPECT_EQ(p->mSinkGrace, r.kept ? 25 : 0);
        EXPECT_EQ(p->mGarroFloorFlags, r.kept ? 0x80 : 0);
    }
}

// Garro on the water's surface: a run starts with 30 frames under 32.0 and 60
// from it; moving at 1.0 or more under 40.0 holds at most 30, keeps him up
// (floor straight up, the floor under the water found); below 1.0 or with a
// floor above his feet the run's time ends.
TEST_F(HarmSandTest, GarrosWaterRunByItsSpeed) {
    const struct {
        const char* name;
        u8 character;
        fx32 speed, feet;
        bool water;
        u16 timer;
        bool running;
    } rows[] = {
        {"fast", kGarro, 40 * U, 0, true, 60, true},
        {"just under 40.0", kGarro, 40 * U - 1, 0, true, 30, true},
        {"under 32.0", kGarro, 10 * U, 0, true, 30, true},
        {"at 1.0", kGarro, U, 0, true, 30, true},
        {"under 1.0", kGarro, U - 1, 0, true, 0, true},
        {"a floor above the feet", kGarro, 40 * U, -10 * U, true, 0, true},
        {"no water", kGarro, 40 * U, 0, false, 0, false},
        {"pello", kPello, 40 * U, 0, true, 0, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        use_mesh(level_mesh());  // its floor at 0 lies under the water
        p->param = r.character;
        place(ST_WALK);
        p->position.y = r.feet;
        p->horzSpeed = r.speed;
        p->mWaterY = r.water ? 0 : kNone;
        p->mWaterRun = 0;
        p->mWaterRunTimer = 0;
        p->mBodyLift = 0;
        p->mSunk = 0;
        p->mFloorNormal = {0, 3000, 1000};
        p->UpdateGarroWaterRun();
        EXPECT_EQ(p->mWaterRunTimer, r.timer);
        EXPECT_EQ(p->mWaterRun != 0, r.running);
        if (r.running && r.speed >= U) {
            EXPECT_EQ(p->mFloorNormal.y, U);
            EXPECT_EQ(p->mFloorNormal.z, 0);
            EXPECT_EQ(p->mGroundY, 0);
        }
    }
}

// A water run ends in a frame in which Garro walks on a floor that is not
// water, with his feet dry and on the ground; until then it stays (and the
// frame's end mark is cleared while the run's time is out).
TEST_F(HarmSandTest, TheWaterRunEndsOnDryLandInTheWalk) {
    const struct {
        const char* name;
        PlayerStateId state;
        bool water, sunk, ground;
        bool ends;
    } rows[] = {
        {"walking on land", ST_WALK, false, false, true, true},
        {"standing on land", ST_WAIT, false, false, true, false},
        {"walking with wet feet", ST_WALK, false, true, true, false},
        {"walking in the air", ST_WALK, false, false, false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        p->param = kGarro;
        place(r.state);
        p->mBgContacts = r.ground ? kBgGround : 0;
        p->mWaterY = r.water ? 0 : kNone;
        p->mSunk = r.sunk ? 1 : 0;
        p->mWaterRun = 1;
        p->mWaterRunTimer = 0;
        p->mWaterRunDone = 1;
        p->UpdateGarroWaterRun();
        EXPECT_EQ(p->mWaterRun, r.ends ? 0 : 1);
        EXPECT_EQ(p->mWaterRunDone, r.ends ? 1 : 0);
    }
    // Still on the water the run's time restarts nothing: the run stays.
    place(ST_WALK);
    p->mWaterY = 0;
    p->mWaterRun = 1;
    p->mWaterRunTimer = 0;
    p->UpdateGarroWaterRun();
    EXPECT_EQ(p->mWaterRun, 1);
    EXPECT_EQ(p->mWaterRunTimer, 0);
}

// In the last 30 frames of a run the walk lowers Garro's body by 2.0 for
// every frame short of 30 and holds his speed to timer/30 of 40.0 (a full
// stick's 40.0 otherwise); outside them, or for another character, the body
// stays up and the speed is free.
TEST_F(HarmSandTest, TheWaterRunsLastThirtyFramesSlowAndLowerGarro) {
    const struct {
        const char* name;
        u8 character;
        u16 timer;
        bool run;
        s32 lift;
        bool capped;
    } rows[] = {
        {"15 left", kGarro, 15, true, -30 * U, true},
        {"1 left", kGarro, 1, true, -58 * U, true},
        {"29 left", kGarro, 29, true, -2 * U, true},
        {"30 left", kGarro, 30, true, 0, false},
        {"no time left", kGarro, 0, true, 0, false},
        {"no run", kGarro, 15, false, 0, false},
        {"pello", kPello, 15, true, 5, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        p->param = r.character;
        place(ST_WALK);
        p->mFloorNormal = {0, U, 0};
        p->rotation[1] = p->motionAngle[1] = 0;
        p->mDesiredYaw = 0;
        stick(4096, 0);
        p->mWaterRun = r.run ? 1 : 0;
        p->mWaterRunTimer = r.timer;
        p->mBodyLift = 5;
        const fx32 cap = fx32(s64(r.timer) * 40 * U / 30);
        const fx32 before = r.capped ? cap + U / 2 : 20 * U;
        p->horzSpeed = before;
        p->UpdateWalkSpeed();
        EXPECT_EQ(p->mBodyLift, r.lift);
        EXPECT_EQ(p->horzSpeed, r.capped ? cap : before + U);
    }
}

}  // namespace
}  // namespace ground
