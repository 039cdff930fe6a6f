// ST_WAIT and ST_WALK through the Player's whole frame: the tired stance, the
// long idle and the sleep (never in the quiet levels), Dinnet waking past the
// bubble's mark, the rev-up's dash and its voice, braking and the giant form's
// stop, the walk that finds no health, and the idle without the extended idle.
#include <algorithm>
#include <iterator>

#include "src/player/player_data.h"
#include "tests/src/player/ground/ground_world.h"

namespace ground {
namespace {

constexpr u16 kRun = 0x800;

class WaitWalk : public GroundTest {};

// The pose scripts of the game's data: script 15 here plays three entries,
// whose pairs are an object of the test's data.
const u32 kScript15[] = {181, kAnimHold, 182, kAnimHold, 183, 0};
PlayerPoseScript g_pose_scripts[16];
void bind_pose_scripts() {
    for (PlayerPoseScript& script : g_pose_scripts) script = {nullptr, 0};
    g_pose_scripts[15] = {kScript15, 3};
    game_data().object("test:script 15", kScript15, sizeof kScript15).bind("player.pose_scripts", g_pose_scripts);
}

TEST_F(WaitWalk, TheStandingPoseByHealthAndTheTiredSteps) {
    struct Case {
        s32 units;
        u8 step;
        s32 anim;
        bool once;
    };
    const Case cases[] = {
        {8, 0, 71, false},
        {3, 0, 71, false},
        {2, 7, 14, true},  // two units or fewer: tired
        {1, 7, 14, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        health(c.units);
        p->ChangeState(ST_WALK);
        enter(ST_WAIT);
        EXPECT_EQ(p->mStep, c.step);
        EXPECT_EQ(anim(), c.anim);
        EXPECT_EQ(anim_once(), c.once);
        EXPECT_EQ(p->mTimer, 900);
    }
    // The tired animation ends in the tired loop (step 8), which keeps standing.
    frames(21);
    EXPECT_EQ(p->mStep, 8);
    EXPECT_EQ(anim(), 15);
    EXPECT_FALSE(anim_once());
    frames(30);
    EXPECT_TRUE(in(ST_WAIT));
    EXPECT_EQ(p->mStep, 8);
    EXPECT_TRUE(played(1, 44)) << "the tired voice at the loop's first frame";
}

TEST_F(WaitWalk, TheLongIdleAfter900FramesAndSleep1800Later) {
    with_camera();
    enter(ST_WAIT);
    frames(899);
    EXPECT_EQ(p->mStep, 0);
    EXPECT_EQ(anim(), 71);
    EXPECT_EQ(camera_flags() & 0x2000, 0u);
    frame();
    EXPECT_EQ(p->mStep, 1) << "the long idle on frame 900";
    EXPECT_EQ(anim(), 13);
    EXPECT_TRUE(anim_once());
    EXPECT_EQ(p->mTimer, 1800);
    EXPECT_EQ(camera_flags() & 0x2000, 0x2000u) << "the camera is told the player idles";
    until_anim_ends();
    frame();
    EXPECT_EQ(p->mStep, 2);
    EXPECT_EQ(anim(), 12);
    // The doze waits for the 1800 frames to run out.
    frames(int(p->mTimer) - 1);
    EXPECT_EQ(p->mStep, 2);
    frame();
    EXPECT_EQ(p->mStep, 3) << "falling asleep";
    EXPECT_EQ(p->mSleepMode, 1);
    EXPECT_EQ(anim(), 10);
    frames(21);
    EXPECT_EQ(p->mStep, 4) << "asleep";
    EXPECT_EQ(p->mSleepMode, 2);
    EXPECT_EQ(anim(), 9);
    EXPECT_EQ(p->mEventFlag, 1);
    EXPECT_TRUE(in(ST_WAIT));
    // Leaving the idle tells the camera and wakes the player.
    p->ChangeState(ST_WALK);
    EXPECT_EQ(camera_flags() & 0x2000, 0u);
    EXPECT_EQ(p->mSleepMode, 0);
}

TEST_F(WaitWalk, TheStickEndsTheLongIdleWithAVoice) {
    with_camera();
    enter(ST_WAIT);
    frames(900);
    ASSERT_EQ(p->mStep, 1);
    ASSERT_EQ(camera_flags() & 0x2000, 0x2000u);
    sounds().clear();
    stick(100, 0x2000);  // any stick at all
    frame();
    EXPECT_TRUE(in(ST_WALK));
    EXPECT_EQ(camera_flags() & 0x2000, 0u);
    EXPECT_TRUE(played(1, 46));
}

TEST_F(WaitWalk, TheQuietLevelsNeverSleep) {
    for (s8 l : {10, 19, 48, 49}) {
        SCOPED_TRACE(int(l));
        level(l);
        p->ChangeState(ST_WALK);
        enter(ST_WAIT);
        frames(900);
        EXPECT_EQ(p->mStep, 5);
        EXPECT_EQ(anim(), 149);
        frames(21);
        EXPECT_EQ(p->mStep, 6);
        EXPECT_EQ(anim(), 150);
        frames(4000);
        EXPECT_EQ(p->mStep, 6);
        EXPECT_EQ(p->mSleepMode, 0);
        EXPECT_TRUE(in(ST_WAIT));
    }
}

TEST_F(WaitWalk, DinnetWakesOnceTheBubblePassesItsMark) {
    p->param = kDinnet;
    enter(ST_WAIT);
    p->mStep = 4;
    struct Case {
        fx32 bubble;
        u8 step;
    };
    for (const Case c : {Case{0x2FFF, 4}, Case{0x3000, 9}}) {
        SCOPED_TRACE(c.bubble);
        p->mStep = 4;
        p->mSleepMode = 2;
        p->mSleepModelScale = {c.bubble, c.bubble, c.bubble};
        main_once();
        EXPECT_EQ(p->mStep, c.step);
    }
    EXPECT_EQ(p->mSleepMode, 0);
    EXPECT_EQ(anim(), 8);
    frames(20);
    EXPECT_TRUE(in(ST_WALK)) << "the waking animation ends in a walk";
}

TEST_F(WaitWalk, ThirtyFramesOfTheRunButtonGiveADashAndItsVoice) {
    const u32 voices[4] = {301, 302, 303, 304};
    std::copy(std::begin(voices), std::end(voices), world().voices);
    use_dash_voices();
    enter(ST_WAIT);
    world().pad->held = kRun;
    frames(29);
    EXPECT_EQ(p->mSubStep, 29);
    EXPECT_EQ(p->mDashFrames, 0);
    EXPECT_EQ(anim(), 63);
    EXPECT_EQ(body_speed(), 4096 + 273 * 29);
    frame();
    EXPECT_EQ(p->mDashFrames, 30);
    EXPECT_EQ(body_speed(), 3 * 4096);
    // The stick walks off with the dash: one of the four voices and 40.0 x
    // 4915 / 4096 (rounded) for the full stick.
    stick(4096, 0);
    frame();
    ASSERT_TRUE(in(ST_WALK));
    int voiced = 0;
    for (u32 v : world().voices) voiced += played(1, v) ? 1 : 0;
    EXPECT_EQ(voiced, 1);
    frames(6);
    EXPECT_EQ(p->horzSpeed, 196600);
    // Without the run button the dash ends and the speed eases back to 40.0.
    world().pad->held = 0;
    frames(10);
    EXPECT_EQ(p->horzSpeed, 0x28000);
}

TEST_F(WaitWalk, ReleasingTheStickBrakesAboveSixteenUnits) {
    struct Case {
        fx32 speed;
        bool brakes;
    };
    for (const Case c : {Case{0x10000 + 1, true}, Case{0x10000, false}}) {
        SCOPED_TRACE(c.speed);
        p->position = {0, 0, 0};
        stick(4096, 0);
        enter(ST_WALK);
        frame();
        p->horzSpeed = c.speed;
        stick(0, 0);
        frames(5);  // the speed is held for the stop delay, then the stop
        EXPECT_EQ(p->mBraking != 0, c.brakes);
        EXPECT_EQ(anim() == 54, c.brakes);
        p->ChangeState(ST_WAIT);
    }
    // The brake runs out: 54 at speed 0, then 55 once, then standing.
    stick(4096, 0);
    enter(ST_WALK);
    p->horzSpeed = 0x20000;
    frame();
    stick(0, 0);
    int frames_run = 0;
    while (!in(ST_WAIT) && frames_run < 200) {
        frame();
        ++frames_run;
        if (anim() == 55) {
            EXPECT_EQ(p->horzSpeed, 0);
        }
    }
    EXPECT_TRUE(in(ST_WAIT));
    EXPECT_EQ(p->mBraking, 0);
}

TEST_F(WaitWalk, TheGiantFormSlowsAndStopsOnItsAnimation) {
    p->mGiantForm = 1;
    p->mMegaTimer = 1000;
    p->classVector.x = 3 * 4096;
    stick(4096, 0);
    enter(ST_WALK);
    p->horzSpeed = 0x20000;
    frame();
    stick(0, 0);
    int n = 0;
    while (!in(ST_WAIT) && n < 200) {
        frame();
        ++n;
        EXPECT_EQ(p->mBraking, 0);
        if (!in(ST_WAIT) && p->horzSpeed == 0) {
            EXPECT_EQ(anim(), 157);
        }
    }
    EXPECT_TRUE(in(ST_WAIT));
    EXPECT_GT(n, 20) << "it waits for animation 157's end";
}

TEST_F(WaitWalk, AWalkWithoutAWholeUnitOfHealthIsADeadHit) {
    struct Case {
        s16 health;
        bool dead;
    };
    for (const Case c : {Case{255, true}, Case{0, true}, Case{256, false}}) {
        SCOPED_TRACE(c.health);
        *game_player_health(0) = c.health;
        p->ChangeState(ST_WAIT);
        stick(4096, 0);
        p->ChangeState(ST_WALK);
        EXPECT_EQ(in(ST_DEAD_HIT), c.dead);
        if (c.dead) {
            EXPECT_EQ(p->mStep, 1);
        }
        EXPECT_EQ(in(ST_WALK), !c.dead);
        stick(0, 0);
    }
}

TEST_F(WaitWalk, WithoutTheExtendedIdleNoSleepNoRevUpButTheStickWalks) {
    extended_idle(false);
    enter(ST_WAIT);
    EXPECT_EQ(anim(), 179);
    world().pad->held = kRun;
    frames(40);
    EXPECT_EQ(p->mDashFrames, 0);
    EXPECT_NE(anim(), 63);
    world().pad->held = 0;
    frames(3000);
    EXPECT_EQ(p->mStep, 0);
    EXPECT_EQ(p->mSleepMode, 0);
    EXPECT_EQ(anim(), 179);
    stick(2000, 0);
    frame();
    EXPECT_TRUE(in(ST_WALK));
}

TEST_F(WaitWalk, WithoutTheExtendedIdleThePoseScriptPlaysEntryByEntry) {
    extended_idle(false);
    bind_pose_scripts();
    anim_frames(181, 5);
    anim_frames(182, 6);
    enter(ST_WAIT);
    p->mPoseScript = 15;
    p->mPoseFlag = 1;
    main_once();
    EXPECT_EQ(anim(), 181);
    EXPECT_TRUE(anim_once());
    frames(5);
    EXPECT_EQ(p->mPoseStep, 1);
    EXPECT_EQ(anim(), 182);
    frames(6);
    EXPECT_EQ(p->mPoseStep, 2);
    EXPECT_EQ(anim(), 183);
    EXPECT_FALSE(anim_once()) << "the last entry loops";
    frames(60);
    EXPECT_EQ(p->mPoseStep, 2) << "and stays";
    EXPECT_EQ(anim(), 183);
    // Leaving the idle ends the script; script 15 also clears its flag.
    p->ChangeState(ST_WALK);
    EXPECT_EQ(p->mPoseScript, 0);
    EXPECT_EQ(p->mPoseStep, 0);
    EXPECT_EQ(p->mPoseFlag, 0);
}

}  // namespace
}  // namespace ground
