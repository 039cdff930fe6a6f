// The reactions after a hit on a synthetic player: the shock's outcomes by
// whether it killed and where, the stagger's shake and the knock-down's
// cost, the hit death's landing bounce, and the flight after being let go.
#include "tests/src/player/ground/ground_world.h"

namespace ground {
namespace {

class HurtReactionsTest : public GroundTest {
protected:
    void SetUp() override {
        GroundTest::SetUp();
        ready();
    }
    void ready() {
        p->ChangeState(ST_WAIT);
        p->position = {0, 0, 0};
        p->velocity = {0, 0, 0};
        p->horzSpeed = 0;
        p->mAirborne = 0;
        p->mBgContacts = kBgGround;
        p->mHurtReact = p->mIsNoControl = 0;
        p->mInvincibleTimer = 0;
        p->mInWater = 0;
        p->mFallTop = 0;
    }
};

// The shock ends after its timer: a survivor walks (swims in water) with 36
// frames of invincibility; a shock that killed is the shock death on land and
// the drowning in water.
TEST_F(HurtReactionsTest, TheShocksOutcomes) {
    const struct {
        const char* name;
        s32 units;
        bool in_water;
        PlayerStateId after;
        u8 death;
    } rows[] = {
        {"survived on land", 8, false, ST_WALK, 0},
        {"survived in water", 8, true, ST_SWIM, 0},
        {"killed on land", 1, false, ST_DEAD_PIT, 4},
        {"killed in water", 1, true, ST_DEAD_PIT, 8},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        ready();
        health(r.units);
        p->mInWater = r.in_water;
        ASSERT_EQ(p->StartShock(1), 1);
        ASSERT_TRUE(in(ST_SHOCKED));
        EXPECT_EQ(p->mInvincibleTimer, 30);
        EXPECT_EQ(p->mHurtReact, 1);
        main_once();
        EXPECT_TRUE(in(ST_SHOCKED)) << "while the timer runs";
        p->mTimer = 0;
        main_once();
        EXPECT_TRUE(in(r.after));
        if (r.death) EXPECT_EQ(p->mStep, r.death);
        if (r.after != ST_DEAD_PIT || r.death == 4) EXPECT_EQ(p->mInvincibleTimer, 36);
    }
}

// The knock-down: mode 0 costs three units first (the hit death when that
// empties the health), a mode shakes the player on the floor until its timer
// runs out.
TEST_F(HurtReactionsTest, TheKnockDownAndTheStagger) {
    health(8);
    ASSERT_EQ(p->HurtAndKnockDown(0), 1);
    EXPECT_TRUE(in(ST_STAGGER));
    EXPECT_EQ(p->GetHealth(), 5);
    ready();
    health(3);
    ASSERT_EQ(p->HurtAndKnockDown(0), 1);
    EXPECT_TRUE(in(ST_DEAD_HIT));
    ready();
    health(8);
    ASSERT_EQ(p->HurtAndKnockDown(1), 1);
    ASSERT_TRUE(in(ST_STAGGER));
    EXPECT_EQ(p->GetHealth(), 8) << "a mode costs nothing";
    EXPECT_EQ(p->mTimer, 48);
    p->mGroundY = 10 * U;
    const struct {
        u16 timer;
        fx32 y;
    } shake[] = {{48, 10 * U}, {36, 10 * U + 4096 * 16}, {20, 10 * U + 4096 * 32}, {16, 10 * U}};
    for (const auto& s : shake) {
        p->mTimer = s.timer;
        p->horzSpeed = 5 * U;
        main_once();
        EXPECT_EQ(p->position.y, s.y) << s.timer;
        EXPECT_EQ(p->horzSpeed, 0);
    }
    p->mTimer = 0;
    main_once();
    EXPECT_TRUE(in(ST_WALK));
}

// The hit death lands once: it bounces up by a third of the fall speed (not at
// all from 3.0 or less), drops the landing sound and voice, and stops.
TEST_F(HurtReactionsTest, TheHitDeathLandsOnce) {
    const struct {
        fx32 fall, bounce;
    } rows[] = {{-30 * U, 10 * U}, {-3 * U, 0}, {-3 * U - 3, U + 1}, {0, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.fall);
        ready();
        p->mLaunchVy = r.fall;
        p->ChangeState(ST_DEAD_HIT);
        EXPECT_EQ(p->mIsNoControl, 1);
        sounds().clear();
        p->horzSpeed = 3 * U;
        main_once();
        EXPECT_EQ(p->velocity.y, r.bounce);
        EXPECT_EQ(p->mEventFlag, 1) << "landed";
        EXPECT_EQ(p->horzSpeed, 3 * U / 2);
        EXPECT_TRUE(played(1, 17));
        p->velocity.y = 0;
        p->mLaunchVy = -30 * U;
        sounds().clear();
        main_once();
        EXPECT_EQ(p->velocity.y, 0) << "once";
        EXPECT_FALSE(played(1, 17));
    }
}

// Let go with a velocity, the player flies along the given yaw facing it and
// loses speed by 4014/4096 a frame in the air.
TEST_F(HurtReactionsTest, TheFlightAfterBeingLetGo) {
    p->mAirborne = 1;
    p->LetGoWithVelocity(16 * U, 16 * U, 0x4000);
    ASSERT_TRUE(in(ST_THROWN));
    EXPECT_EQ(p->motionAngle[1], 0x4000);
    EXPECT_EQ(p->rotation[1], 0x4000);
    EXPECT_EQ(p->velocity.y, 16 * U);
    fx32 speed = 16 * U;
    for (int i = 0; i < 5; ++i) {
        main_once();
        speed = fx32((s64(speed) * 4014 + 2048) >> 12);
        EXPECT_EQ(p->horzSpeed, speed) << i;
    }
    EXPECT_EQ(p->mGrabber.get(), nullptr);
}

}  // namespace
}  // namespace ground
