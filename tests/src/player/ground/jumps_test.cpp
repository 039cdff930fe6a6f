// The jumps on a synthetic player over a flat floor: the three-step chain and
// its landing window, the slope hop's limits, Dinnet's flutter, the air
// attacks; and a jump from standing through the Player's whole frame.
#include "tests/src/player/ground/ground_world.h"

namespace ground {
namespace {

constexpr s32 kJumpAnims[3] = {60, 61, 62}, kLandAnims[3] = {70, 71, 72};

class JumpsTest : public GroundTest {
protected:
    void SetUp() override {
        GroundTest::SetUp();
        use_jumps();
        world().jumps = {{40 * U, 50 * U, 60 * U}, {60, 61, 62}, {70, 71, 72}};
        enter(ST_WAIT);
        p->position = p->prevPosition = p->mPrevPos = {0, 0, 0};
        p->mAirborne = 0;
    }
    // A jump at a speed (facing the motion), then its landing.
    u8 jump_at(fx32 speed) {
        p->horzSpeed = speed;
        p->motionAngle[1] = p->rotation[1] = 0;
        p->ChangeState(ST_JUMP);
        EXPECT_TRUE(in(ST_JUMP));
        return p->mJumpStage;
    }
    void land() {
        p->mAirborne = 0;
        p->ChangeState(ST_LAND);
    }
};

TEST_F(JumpsTest, ThreeJumpsInTheWindowChainTheirStages) {
    const struct {
        const char* name;
        fx32 speeds[3];
        bool holding;
        u8 stages[3];
    } rows[] = {
        {"at 30.0", {30 * U, 30 * U, 30 * U}, false, {0, 1, 2}},
        {"a slow third", {30 * U, 30 * U, 20 * U}, false, {0, 1, 0}},
        {"a third just above 20.0", {30 * U, 30 * U, 20 * U + 1}, false, {0, 1, 2}},
        {"holding something", {30 * U, 30 * U, 30 * U}, true, {0, 0, 0}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        p->mJumpStage = 0;
        p->mLandTimer = 0;
        p->mHeldObj = r.holding ? static_cast<dActor_c*>(p) : nullptr;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(jump_at(r.speeds[i]), r.stages[i]) << "jump " << i;
            EXPECT_EQ(anim(), kJumpAnims[r.stages[i]]);
            EXPECT_EQ(p->velocity.y, 40 * U + 10 * U * r.stages[i] + r.speeds[i] / 4);
            land();
            EXPECT_EQ(anim(), kLandAnims[r.stages[i]]);
            if (r.holding) EXPECT_EQ(p->mLandTimer, 8);
        }
        p->mHeldObj = nullptr;
    }
}

// The window is the landing's: once it has run out the chain starts again.
TEST_F(JumpsTest, TheChainWindowComesFromTheLanding) {
    EXPECT_EQ(jump_at(30 * U), 0);
    land();
    EXPECT_EQ(p->mLandTimer, 8);
    EXPECT_EQ(jump_at(30 * U), 1);
    land();
    p->mLandTimer = 0;  // the window ran out
    EXPECT_EQ(jump_at(30 * U), 0);
}

TEST_F(JumpsTest, ASteepFloorGivesTheSlopeHop) {
    const struct {
        s32 slope_class;
        fx32 normal_y;
        bool hop;
    } rows[] = {
        {0, 3547, true}, {0, 3548, false}, {0, 4096, false}, {3, 3844, true},
        {3, 3845, false}, {4, 3956, true}, {5, 3957, false}, {1, 3547, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "class " << r.slope_class << " normal y " << r.normal_y);
        enter(ST_WAIT);
        p->mSlopeClass = r.slope_class;
        p->mFloorNormal = {0, r.normal_y, 0};
        p->ChangeState(ST_JUMP);
        EXPECT_EQ(in(ST_SLOPE_HOP), r.hop);
        EXPECT_EQ(in(ST_JUMP), !r.hop);
    }
}

// Dinnet's flutter: only once the fall is faster than 8.0, with jump held,
// and once a jump.
TEST_F(JumpsTest, DinnetFluttersOncePastMinus8) {
    p->param = kDinnet;
    world().pad->held = 0x2;  // jump
    jump_at(0);
    ASSERT_EQ(p->mSubStep, 1);
    p->mAirborne = 1;
    p->velocity.y = -8 * U;
    main_once();
    EXPECT_EQ(p->mStep, 0) << "not yet at -8.0";
    p->velocity.y = -8 * U - 1;
    main_once();
    EXPECT_EQ(p->mStep, 1) << "past -8.0 the flutter starts";
    EXPECT_EQ(p->gravity, 0);
    // Releasing jump ends it; falling again with jump held gives no second.
    world().pad->held = 0;
    main_once();
    EXPECT_EQ(p->mStep, 0);
    EXPECT_EQ(p->mSubStep, 0);
    world().pad->held = 0x2;
    p->velocity.y = -20 * U;
    main_once();
    EXPECT_EQ(p->mStep, 0) << "one flutter a jump";
}

TEST_F(JumpsTest, AStageTwoJumpDivesAndAFallDoesNothingOnAttack) {
    jump_at(30 * U);
    land();
    jump_at(30 * U);
    land();
    ASSERT_EQ(jump_at(30 * U), 2);
    world().pad->pressed = 0x1;  // attack
    EXPECT_EQ(p->TryAirAction(), 1);
    EXPECT_TRUE(in(ST_DIVE));

    p->ChangeState(ST_FALL);
    world().pad->pressed = 0x1;
    EXPECT_EQ(p->TryAirAction(), 0);
    EXPECT_TRUE(in(ST_FALL));
}

// Pushed away: refused in the flight form; after its timer a landing bounces
// back a third of the fall, nothing when that is 1.0 or less.
TEST_F(JumpsTest, ALaunchBouncesAThirdOfItsFall) {
    p->mFlightForm = 1;
    EXPECT_EQ(p->StartLaunched(0x4000), 0);
    p->mFlightForm = 0;
    const struct {
        fx32 fall, bounce;
    } rows[] = {{-30 * U, 10 * U}, {-3 * U - 3, U + 1}, {-3 * U, 0}, {-U, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.fall);
        ASSERT_EQ(p->StartLaunched(0x4000), 1);
        EXPECT_TRUE(in(ST_LAUNCHED));
        EXPECT_EQ(p->rotation[1], 0xC000);
        p->mTimer = 0;
        p->mAirborne = 1;
        p->velocity.y = r.fall;
        main_once();  // the fall is remembered
        p->mAirborne = 0;
        main_once();
        EXPECT_EQ(p->velocity.y, r.bounce);
    }
}

// A launch that comes down more than 3000.0 shakes the camera by proximity
// (radius 2000.0) as it lands, once with the landing's sound and voice.
TEST_F(JumpsTest, ALongLaunchShakesTheCameraOnLanding) {
    const struct {
        fx32 fall;  // from the highest point to the feet
        bool shakes;
    } rows[] = {{3000 * U + 1, true}, {3000 * U, false}, {100 * U, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.fall);
        ASSERT_EQ(p->StartLaunched(0x4000), 1);
        p->mTimer = 0;
        p->mAirborne = 1;
        p->velocity.y = -30 * U;
        main_once();
        p->mFallTop = p->position.y + r.fall;
        p->mAirborne = 0;
        camera_calls() = {};
        sounds().clear();
        main_once();
        EXPECT_TRUE(played(1, 17));
        if (r.shakes) EXPECT_EQ(camera_calls().shakes, std::vector<fx32>{2000 * U});
        else EXPECT_TRUE(camera_calls().shakes.empty());
        main_once();  // the next grounded frame is quiet
        EXPECT_EQ(camera_calls().shakes.size(), r.shakes ? 1u : 0u);
    }
}

// The whole frame: a jump pressed while standing leaves the floor, rises,
// falls and lands in ST_LAND with the chain's window open.
TEST_F(JumpsTest, PlayerFrameJumpsAndLands) {
    frame();
    world().pad->held = 0x2;
    frame();
    EXPECT_TRUE(in(ST_JUMP));
    world().pad->held = 0;
    bool rose = false;
    for (int i = 0; i < 200 && !in(ST_LAND); ++i) {
        frame();
        rose |= p->position.y > 0;
    }
    EXPECT_TRUE(rose);
    EXPECT_TRUE(in(ST_LAND));
    EXPECT_EQ(p->position.y, 0);
    EXPECT_EQ(p->mLandTimer, 8);
}

}  // namespace
}  // namespace ground
