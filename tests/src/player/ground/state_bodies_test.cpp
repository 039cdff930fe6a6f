// The framework's state bodies: leaping off a pole, the swing's spin and its
// limits, the burn bounce's two bounces and its stop, the dive's jump start
// and its speed cap, and the spits the power timer re-arms.
#include "tests/src/player/ground/ground_world.h"

namespace ground {
namespace {

constexpr u16 kCrouchKey = 0x400;

// A pole at a point, 300 units tall.
ClimbPole& pole() {
    static ClimbPole p;
    return p;
}

class StateBodies : public GroundTest {
protected:
    void SetUp() override {
        GroundTest::SetUp();
        pole().set({8 * U, 0, 16 * U}, 300 * U);
    }
};

TEST_F(StateBodies, APoleIsGrabbedByItsCylindersPointAndRefusedByItsNoGrabFlag) {
    struct Case {
        const char* what;
        u32 flags;
        fx32 from_y;  // the jumping player's height
        bool grabbed;
        fx32 y;  // after the grab: at most 100 units below the pole's point
    };
    const Case cases[] = {
        {"a plain pole, far below its point", 0, -400 * U, true, -100 * U},
        {"a plain pole, within reach", 0, -50 * U, true, -50 * U},
        {"a spinning pole", 0x1000000, -400 * U, true, -100 * U},
        {"a pole that may not be grabbed", 0x400000, -400 * U, false, -400 * U},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pole().set({8 * U, 0, 16 * U}, 300 * U, c.flags);
        enter(ST_JUMP);
        p->mPoleNode = nullptr;
        p->mAirborne = 1;
        p->mJumped = 1;
        p->mHoldTimer = 0;
        p->position.y = c.from_y;
        EXPECT_EQ(p->AttachToNode(pole().node()), c.grabbed ? 1 : 0);
        EXPECT_EQ(p->position.y, c.y);
        EXPECT_EQ(in(ST_CLIMB), c.grabbed);
        p->mPoleNode = nullptr;
        p->ChangeState(ST_WAIT);
    }
}

TEST_F(StateBodies, OnAPoleTheCrouchKeyLeapsAHundredUnitsAwayFirst) {
    struct Case {
        u16 facing;
        fx32 x, z;  // where the leap puts the player
    };
    const Case cases[] = {
        {0x0000, 8 * U, 16 * U - 0x64000},   // facing +z: away is -z
        {0x4000, 8 * U - 0x64000, 16 * U},   // facing +x: away is -x
        {0x8000, 8 * U, 16 * U + 0x64000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.facing);
        enter(ST_CLIMB);
        p->mPoleNode = pole().node();
        p->mStep = 1;
        p->mAirborne = 1;
        p->rotation[1] = c.facing;
        world().pad->pressed = kCrouchKey;
        main_once();
        EXPECT_TRUE(in(ST_FALL));
        EXPECT_EQ(p->position.x, c.x);
        EXPECT_EQ(p->position.z, c.z);
        world().pad->pressed = 0;
        p->ChangeState(ST_WAIT);
    }
    // Without the key the player stays on the pole at its point.
    enter(ST_CLIMB);
    p->mPoleNode = pole().node();
    p->mStep = 1;
    p->mAirborne = 1;
    p->mEventMessage = 40 * U;
    main_once();
    EXPECT_TRUE(in(ST_CLIMB));
    EXPECT_EQ(p->position.x, 8 * U);
    EXPECT_EQ(p->position.z, 16 * U);
    EXPECT_EQ(p->position.y, 40 * U);
}

TEST_F(StateBodies, ClimbingUpAndSlidingDownThePole) {
    struct Case {
        const char* what;
        s16 stick_y;  // negative: pushed forward, up the pole
        s16 magnitude;
        bool analog;
        u16 held;
        fx32 speed;       // the vertical speed it settles at
        s32 anim;
        fx32 anim_speed;
    };
    const Case cases[] = {
        {"up with the touch stick: 2000 x 12.0", -2000, 2000, true, 0, 24000, 36, 7500},
        {"up with the d-pad: 2000 x 6.4", -2000, 2000, false, 0, 12797, 36, 3999},
        {"up with the d-pad and the run button", -2000, 2000, false, 0x800, 24000, 36, 7500},
        {"up at full tilt: 12.0, the animation 12.0 x 1280", -4096, 4096, true, 0, 49152, 36, 15360},
        {"still between -1024 and 512", -1024, 1024, true, 0, 0, 38, 4096},
        {"down with the touch stick: 2000 x 30.0", 2000, 2000, true, 0, -60000, 37, 4096},
        {"down with the d-pad: 2000 x 16.0 (65520)", 2000, 2000, false, 0, -31992, 37, 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        enter(ST_CLIMB);
        p->mPoleNode = pole().node();
        p->mStep = 1;
        p->mAirborne = 1;
        p->mEventMessage = 150 * U;  // halfway up the 300.0 pole
        p->velocity.y = 0;
        world().pad->stickY = c.stick_y;
        world().pad->stickMagnitude = c.magnitude;
        world().pad->touchActive = c.analog;
        world().pad->held = c.held;
        for (int i = 0; i < 40 && in(ST_CLIMB); ++i) {
            const fx32 height = p->mEventMessage;
            main_once();
            EXPECT_EQ(p->mEventMessage, height + p->velocity.y) << "the height moves by the speed";
            EXPECT_EQ(p->position.y, pole().cylinder.position.y + p->mEventMessage);
            p->mEventMessage = 150 * U;  // stays halfway, away from the ends
        }
        EXPECT_TRUE(in(ST_CLIMB));
        EXPECT_EQ(p->velocity.y, c.speed);
        EXPECT_EQ(anim(), c.anim);
        EXPECT_EQ(body_speed(), c.anim_speed);
        p->ChangeState(ST_WAIT);
    }
    *world().pad = {};
    // At the top the height stops at the pole's length and the climb stops.
    enter(ST_CLIMB);
    p->mPoleNode = pole().node();
    p->mStep = 1;
    p->mAirborne = 1;
    p->mEventMessage = pole().cylinder.height;
    p->velocity.y = 8192;
    world().pad->stickY = -2000;
    world().pad->stickMagnitude = 2000;
    main_once();
    EXPECT_EQ(p->velocity.y, 0);
    EXPECT_EQ(p->mEventMessage, pole().cylinder.height);
    // Sliding off the bottom falls; the ground under the feet walks; the jump
    // key kicks off along the facing.
    struct Leave {
        s16 stick_y;
        u8 airborne;
        u16 pressed;
        fx32 height;
        PlayerStateId to;
    };
    for (const Leave l : {Leave{2000, 1, 0, -100 * U - 1, ST_FALL}, Leave{0, 0, 0, 40 * U, ST_WALK},
                          Leave{0, 1, 0x2, 40 * U, ST_CLIMB_JUMP}}) {
        SCOPED_TRACE(kPlayerStateNames[l.to]);
        enter(ST_CLIMB);
        p->mPoleNode = pole().node();
        p->mStep = 1;
        p->mAirborne = l.airborne;
        p->mEventMessage = l.height;
        p->rotation[1] = 0x3000;
        p->motionAngle[1] = 0;
        world().pad->stickY = l.stick_y;
        world().pad->stickMagnitude = l.stick_y ? 2000 : 0;
        world().pad->pressed = l.pressed;
        main_once();
        EXPECT_TRUE(in(l.to));
        if (l.to == ST_CLIMB_JUMP) {
            EXPECT_EQ(p->motionAngle[1], 0x3000);
        }
        p->ChangeState(ST_WAIT);
    }
}

TEST_F(StateBodies, TheSwingSpinStaysWithinItsLimits) {
    struct Case {
        const char* what;
        s16 spin;
        s16 stick_turn;  // this frame's stick angle less the last
        u16 magnitude;
        s16 after;
    };
    const Case cases[] = {
        {"from rest, one step of the stick adds 1024", 0, 1, 4096, 1024},
        {"below 2048 it adds 1024 a step", 2047, 1, 4096, 3071},
        {"from 2048 half as much", 2048, 1, 4096, 2560},
        {"backwards from -2048 half as much", -2048, -1, 4096, -2560},
        {"the top is 6144", 6000, 1, 4096, 6144},
        {"far past the top", 0, 100, 4096, 6144},
        {"the bottom is -6144", -6000, -1, 4096, -6144},
        {"a still stick eases by 32", 1000, 0, 4096, 968},
        {"no stick eases by 128", 1000, 0, 0, 872},
        {"no stick eases a backward spin too", -100, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        enter(ST_SWINGPLAYER);
        p->mStep = 1;
        p->mTurnRate = c.spin;
        p->mSwingStickAngle = 0x1000;
        world().pad->stickMagnitude = s16(c.magnitude);
        world().pad->stickAngle = u16(0x1000 + c.stick_turn);
        const u16 facing = p->rotation[1];
        main_once();
        EXPECT_EQ(p->mTurnRate, c.after);
        EXPECT_EQ(p->rotation[1], u16(facing + c.after)) << "the facing turns by the spin";
        EXPECT_EQ(p->mSwingStickAngle, world().pad->stickAngle);
        p->ChangeState(ST_WAIT);
    }
}

TEST_F(StateBodies, TheBurnBouncesTwiceAndStopsOnTheThirdLanding) {
    p->horzSpeed = 0x10000;
    enter(ST_BURN_BOUNCE);
    EXPECT_EQ(p->velocity.y, 409600);
    EXPECT_EQ(p->horzSpeed, 0);
    EXPECT_EQ(anim(), 22);
    EXPECT_EQ(*game_player_health(0), (8 << 8) - 768) << "three units of damage";
    EXPECT_TRUE(played(1, 35));
    struct Landing {
        fx32 speed_before, speed_after, rise;
        u8 step;
    };
    // The air control slows the bounce by 1.0 before the landing halves it.
    const Landing landings[] = {
        {0x10000, 0x7800, 81920, 0},
        {0x8000, 0x3800, 40960, 0},
        {0x4000, 0, 0, 1},  // the third: animation 23 and the stop
    };
    for (const Landing& l : landings) {
        p->mAirborne = 1;
        p->velocity.y = -0x8000;
        main_once();
        EXPECT_EQ(p->mStep, 0) << "no landing in the air";
        p->horzSpeed = l.speed_before;
        p->mAirborne = 0;
        const fx32 before = p->velocity.y;
        main_once();
        EXPECT_EQ(p->horzSpeed, l.speed_after);
        EXPECT_EQ(p->mStep, l.step);
        if (l.step == 0) {
            EXPECT_EQ(p->velocity.y, l.rise);
            EXPECT_EQ(p->mAirborne, 1);
        } else {
            EXPECT_EQ(p->velocity.y, before);
            EXPECT_EQ(anim(), 23);
            EXPECT_TRUE(anim_once());
        }
    }
    EXPECT_EQ(p->mBounceCount, 3);
    until_anim_ends();
    main_once();
    EXPECT_TRUE(in(ST_WALK)) << "a living player walks on";
}

TEST_F(StateBodies, TheDivesJumpStartNeverPassesForty) {
    struct Case {
        fx32 before, after;
    };
    for (const Case c : {Case{0, 61440}, Case{0x19000, 0x28000}, Case{0x19001, 0x28000}, Case{0x28000, 0x28000},
                         Case{0x30000, 0x28000}}) {
        SCOPED_TRACE(c.before);
        p->ChangeState(ST_WAIT);
        p->horzSpeed = c.before;
        p->ChangeState(ST_DIVE);
        EXPECT_EQ(p->horzSpeed, c.after);
        EXPECT_EQ(p->velocity.y, 0x1E000);
        EXPECT_EQ(p->mAirborne, 1);
        EXPECT_EQ(anim(), 64);
        EXPECT_TRUE(anim_once());
        EXPECT_TRUE(played(0, 17));
    }
}

TEST_F(StateBodies, TheOtherJumpStarts) {
    struct Case {
        PlayerStateId state;
        s32 anim;
        fx32 rise, speed;  // speed -1: unchanged
        u32 bank, sound;
    };
    const Case cases[] = {
        {ST_WATER_JUMP, 83, 0x2A000, 0x12000, 0, 24},
        {ST_POLE_JUMP, 28, 0x3E000, 0x18000, 1, 12},
        {ST_BACK_FLIP, 42, 0x3E000, 0x10000, 1, 0},
        {ST_SLIDE_HOP, 86, 0x20000, -1, 0, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kPlayerStateNames[c.state]);
        p->ChangeState(ST_WAIT);
        p->horzSpeed = 0x7000;
        p->rotation[1] = 0x1000;
        sounds().clear();
        p->ChangeState(c.state);
        EXPECT_EQ(anim(), c.anim);
        EXPECT_TRUE(anim_once());
        EXPECT_EQ(p->velocity.y, c.rise);
        EXPECT_EQ(p->horzSpeed, c.speed < 0 ? 0x7000 : c.speed);
        EXPECT_EQ(p->mAirborne, 1);
        EXPECT_EQ(p->mJumped, 1);
        if (c.sound) {
            EXPECT_TRUE(played(c.bank, c.sound));
        }
        if (c.state == ST_BACK_FLIP) {
            EXPECT_EQ(p->motionAngle[1], u16(0x1000 - 0x8000)) << "the back flip goes backwards";
        }
    }
}

TEST_F(StateBodies, GarrosBackFlipRisesHigher) {
    p->param = kGarro;
    enter(ST_WAIT);
    p->ChangeState(ST_BACK_FLIP);
    EXPECT_EQ(anim(), 42);
    EXPECT_EQ(p->velocity.y, 0x4C000);
    EXPECT_EQ(p->horzSpeed, 0x10000);
}

TEST_F(StateBodies, TheJumpsSecondStageFallsFasterAndALandingEndsInTheLanding) {
    struct Case {
        fx32 rise;
        fx32 gravity;
    };
    for (const Case c : {Case{0x10000, -0x3400}, Case{0, -0x3400}, Case{-1, -0x4000}}) {
        SCOPED_TRACE(c.rise);
        enter(ST_JUMP);
        p->mAirborne = 1;
        p->mJumpStage = 2;
        p->velocity.y = c.rise;
        main_once();
        EXPECT_EQ(p->gravity, c.gravity);
        EXPECT_EQ(p->terminalVelocity, -307200);
        p->ChangeState(ST_WAIT);
    }
    struct Landing {
        PlayerStateId from;
        u16 timer;
        bool jumps_again;  // mStateFlags 0x100 for the landing
    };
    for (const Landing l : {Landing{ST_JUMP, 0, false}, Landing{ST_JUMP, 3, true}, Landing{ST_WALL_JUMP, 0, false},
                            Landing{ST_CLIMB_JUMP, 2, true}}) {
        SCOPED_TRACE(kPlayerStateNames[l.from]);
        enter(l.from);
        p->mStateFlags = 0;
        p->mAirborne = 0;
        p->mTimer = l.timer;
        main_once();
        EXPECT_TRUE(in(ST_LAND));
        EXPECT_EQ((p->mStateFlags & 0x100) != 0, l.jumps_again);
        p->ChangeState(ST_WAIT);
    }
}

TEST_F(StateBodies, ThePowerTimerReArmsTheSpitsAtEachPress) {
    p->param = kDinnet;
    struct Press {
        u16 power_timer;
        u8 step;        // 5 spitting, 0 reaching
        u8 spits_left;
    };
    const Press presses[] = {
        {300, 5, 1}, {300, 5, 1}, {300, 5, 1},  // re-armed to 2 at each press
        {0, 5, 0},                               // the timer ran out: the last spit
        {0, 0, 0},                               // then the tongue reaches again
    };
    int n = 0;
    for (const Press& pr : presses) {
        SCOPED_TRACE(n++);
        p->mMouthPowerTimer = pr.power_timer;
        p->ChangeState(ST_WAIT);
        sounds().clear();
        p->ChangeState(ST_TONGUE);
        EXPECT_EQ(p->mStep, pr.step);
        EXPECT_EQ(p->mSpitCount, pr.spits_left);
        EXPECT_EQ(anim(), pr.step == 5 ? 109 : 108);
        EXPECT_TRUE(played(1, pr.step == 5 ? 257 : 252));
        if (pr.step == 5) {
            EXPECT_EQ(p->mTimer, 30);
        }
    }
}

}  // namespace
}  // namespace ground
