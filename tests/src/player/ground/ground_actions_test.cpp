// More ground actions and the hit's side effects on synthetic players: the
// crouch attack by speed and form, the crouch into the crawl, the skid's
// ends, the ground pound's rise and fall, the versus star drop, and a hit
// that makes the player let go of the player it carries.
#include <new>

#include "src/save/save_data_services.h"
#include "tests/src/player/ground/ground_world.h"

namespace ground {
namespace {

class GroundActionsTest : public GroundTest {
protected:
    void SetUp() override {
        GroundTest::SetUp();
        p->profileId = kPlayerProfileId;
        ready(ST_WAIT);
    }
    void ready(PlayerStateId s) {
        p->ChangeState(s);
        p->position = {0, 0, 0};
        p->velocity = {0, 0, 0};
        p->horzSpeed = 0;
        p->mAirborne = 0;
        p->mBgContacts = kBgGround;
        p->mHurtReact = p->mIsNoControl = 0;
        p->mInvincibleTimer = 0;
        p->mFallTop = 0;
        world().pad->pressed = world().pad->held = 0;
        stick(0, 0);
    }
};

// Attack pressed while crouching: the crouch kick below 10.0, the slide kick
// from 10.0, the kick of the combo in the giant form; nothing without the
// button.
TEST_F(GroundActionsTest, TheCrouchAttackBySpeedAndForm) {
    const struct {
        const char* name;
        fx32 speed;
        bool giant, attack;
        PlayerStateId after;
    } rows[] = {
        {"standing", 0, false, true, ST_CROUCH_KICK},
        {"just below 10.0", 10 * U - 1, false, true, ST_CROUCH_KICK},
        {"at 10.0", 10 * U, false, true, ST_SLIDE_KICK},
        {"giant", 0, true, true, ST_PUNCH},
        {"no button", 20 * U, false, false, ST_CROUCH},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        ready(ST_CROUCH);
        p->mGiantForm = r.giant;
        p->horzSpeed = r.speed;
        world().pad->pressed = r.attack ? 0x1 : 0;
        EXPECT_EQ(p->TryCrouchAttack(), r.attack ? 1 : 0);
        EXPECT_TRUE(in(r.after));
        if (r.giant) EXPECT_EQ(p->mComboStep, 2);
        p->mGiantForm = 0;
    }
}

// Crouching and standing with crouch held, a stick of 512 or more crawls; a
// smaller stick stays; crouch released stands up.
TEST_F(GroundActionsTest, FromTheCrouchIntoTheCrawl) {
    const struct {
        const char* name;
        u16 magnitude;
        bool crouch_held;
        PlayerStateId after;
        u8 step;
    } rows[] = {
        {"a stick of 512", 512, true, ST_CRAWL, 3},
        {"a stick of 511", 511, true, ST_CROUCH, 1},
        {"crouch released", 0, false, ST_CROUCH, 2},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        p->mStep = 1;
        ready(ST_CROUCH);
        p->mStep = 1;
        stick(r.magnitude, 0);
        world().pad->held = r.crouch_held ? 0x400 : 0;
        main_once();
        EXPECT_TRUE(in(r.after));
        EXPECT_EQ(p->mStep, r.step);
    }
}

// The skid ends: the stick released walks; jump turns it into the side flip;
// slowed below 18.0 it plays the turn and walks on turned round.
TEST_F(GroundActionsTest, TheSkidsEnds) {
    ready(ST_SKID);
    main_once();
    EXPECT_TRUE(in(ST_WALK)) << "no stick";

    ready(ST_SKID);
    stick(4096, 0x8000);
    p->mDesiredYaw = s16(0x8000);
    world().pad->pressed = 0x2;
    main_once();
    EXPECT_TRUE(in(ST_SIDE_FLIP));

    ready(ST_SKID);
    stick(4096, 0x8000);
    p->mDesiredYaw = s16(0x8000);
    p->horzSpeed = 4 * U;
    p->rotation[1] = p->motionAngle[1] = 0;
    for (int i = 0; i < 100 && in(ST_SKID); ++i) main_once();
    EXPECT_TRUE(in(ST_WALK)) << "turned round at the end of the turn";
}

// The ground pound rises at 10.0 while its first spin plays, hangs while the
// second plays, then falls at 50.0 with its voice.
TEST_F(GroundActionsTest, TheGroundPoundRisesHangsAndFalls) {
    ready(ST_GROUND_POUND);
    p->mAirborne = 1;
    EXPECT_EQ(p->mStep, 2);
    EXPECT_EQ(anim(), 59);
    main_once();
    EXPECT_EQ(p->velocity.y, 10 * U);
    until_anim_ends();
    main_once();
    EXPECT_EQ(p->mStep, 1);
    EXPECT_EQ(anim(), 61);
    main_once();
    EXPECT_EQ(p->velocity.y, 0) << "the hang";
    until_anim_ends();
    p->position.y = 300 * U;
    sounds().clear();
    main_once();
    EXPECT_EQ(p->mStep, 0);
    EXPECT_EQ(anim(), 60);
    EXPECT_EQ(p->velocity.y, -50 * U);
    EXPECT_TRUE(played(1, 21));
    EXPECT_EQ(p->mFallTop, 300 * U);
    EXPECT_EQ(p->mBodyCyl.kind & 0x20, 0x20u);
}

// A player with stars drops one on a hit in a versus match; without stars
// nothing drops.
TEST_F(GroundActionsTest, TheVersusStarDrop) {
    u8* counts = game_vs_star_counts();
    ASSERT_NE(counts, nullptr);
    versus(true);
    counts[0] = 2;
    s32 dropped = 0;
    on_game_stack([&] { dropped = p->DropVsStar(); });
    EXPECT_EQ(dropped, 1);
    EXPECT_EQ(counts[0], 1);
    counts[0] = 0;
    on_game_stack([&] { dropped = p->DropVsStar(); });
    EXPECT_EQ(dropped, 0);
    EXPECT_EQ(counts[0], 0);
    p->mPlayerNo = 200;
    on_game_stack([&] { dropped = p->DropVsStar(); });
    EXPECT_EQ(dropped, 0) << "a player number past the counts";
    p->mPlayerNo = 0;
}

// A hit makes the player let go of the player it carries: the carried one is
// thrown off and both links are cleared.
TEST_F(GroundActionsTest, AHitLetsGoOfTheCarriedPlayer) {
    auto* carrier = new (low_map(sizeof(Player))) Player();
    carrier->profileId = kPlayerProfileId;
    carrier->mPlayerNo = 1;
    *game_player_health(1) = kPlayerFullHealth;
    ASSERT_EQ(p->EnterCaught(carrier), 1);
    carrier->LinkCarried(p);
    p->mStep = 1;
    const Vec3 source{0, 0, 100 * U};
    ASSERT_EQ(carrier->Hurt(&source, 1, 10 * U, 0, 0, 0), 1);
    EXPECT_TRUE(carrier->IsInState(ST_HURT));
    EXPECT_EQ(carrier->mCarriedPlayer.get(), nullptr);
    EXPECT_EQ(p->mCarrier.get(), nullptr);
    EXPECT_TRUE(in(ST_CARRIED));
    EXPECT_EQ(p->mStep, 2) << "thrown off";
    EXPECT_EQ(p->horzSpeed, 24 * U);
    carrier->~Player();
}

}  // namespace
}  // namespace ground

namespace ground {
namespace {

class LandingAndBurnTest : public GroundTest {
protected:
    void SetUp() override {
        GroundTest::SetUp();
        reset(ST_WAIT);
    }
    void reset(PlayerStateId s) {
        p->ChangeState(s);
        p->position = {0, 0, 0};
        p->velocity = {0, 0, 0};
        p->horzSpeed = 0;
        p->mAirborne = 0;
        p->mBgContacts = kBgGround;
        p->mHurtReact = p->mIsNoControl = 0;
        p->mInvincibleTimer = 0;
        p->mFloorKind = 0;
        p->mFloorNormal = {0, 4096, 0};
        p->mStateFlags = 0;
    }
};

// The stuck-in-the-ground landing: only in its four levels, after more than
// 1000.0 of fall onto a floor that is flat enough and of no excluded kind;
// the kind of the stick comes from the state landed from, the level's mark
// from the level.
TEST_F(LandingAndBurnTest, TheStuckLanding) {
    const struct {
        const char* name;
        s8 level;
        PlayerStateId from;
        s32 fall, floor_kind, normal_y;
        bool stuck;
        u8 step, mark;
    } rows[] = {
        {"level 10 from a jump", 10, ST_JUMP, 1001 * U, 0, 4096, true, 0, 0},
        {"level 16 from a dive", 16, ST_DIVE, 1001 * U, 0, 4096, true, 1, 1},
        {"level 34 from a ground pound", 34, ST_GROUND_POUND, 1001 * U, 0, 4096, true, 2, 2},
        {"level 19, a normal of 3547", 19, ST_JUMP, 1001 * U, 0, 3547, true, 0, 0},
        {"a normal of 3546", 19, ST_JUMP, 1001 * U, 0, 3546, false},
        {"a fall of 1000.0", 10, ST_JUMP, 1000 * U, 0, 4096, false},
        {"floor kind 1", 10, ST_JUMP, 1001 * U, 1, 4096, false},
        {"floor kind 14", 10, ST_JUMP, 1001 * U, 14, 4096, false},
        {"another level", 5, ST_JUMP, 1001 * U, 0, 4096, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        reset(ST_WAIT);
        level(r.level);
        p->ChangeState(r.from);
        p->mFloorKind = r.floor_kind;
        p->mFloorNormal = {0, r.normal_y, 0};
        p->position = {0, 0, 0};
        p->mFallTop = r.fall;
        EXPECT_EQ(p->TryStuckLanding(), r.stuck ? 1 : 0);
        EXPECT_EQ(in(ST_STUCK), r.stuck);
        if (r.stuck) {
            EXPECT_EQ(p->mStep, r.step);
            EXPECT_EQ(p->mEventFlag, r.mark);
            EXPECT_EQ(p->mIsNoControl, 1);
        }
    }
    level(5);
}

// The burning run costs one unit at 80, 50 and 20 frames left, and a burn
// that takes the last unit is the death of kind 2; water and the extra body
// form refuse it.
TEST_F(LandingAndBurnTest, TheBurningRun) {
    health(8);
    p->mInWater = 1;
    EXPECT_EQ(p->StartBurning(), 0);
    p->mInWater = 0;
    p->mExtraBodyForm = 1;
    EXPECT_EQ(p->StartBurning(), 0);
    p->mExtraBodyForm = 0;
    ASSERT_EQ(p->StartBurning(), 1);
    ASSERT_TRUE(in(ST_BURNING));
    EXPECT_EQ(p->mTimer, 81);
    EXPECT_EQ(p->mHurtReact, 1);
    for (u16 t : {81, 79, 51, 21}) {
        p->mTimer = t;
        main_once();
    }
    EXPECT_EQ(p->GetHealth(), 8) << "off the three frames";
    for (u16 t : {80, 50, 20}) {
        p->mTimer = t;
        main_once();
    }
    EXPECT_EQ(p->GetHealth(), 5);
    health(1);
    p->mTimer = 50;
    main_once();
    EXPECT_TRUE(in(ST_DEAD_PIT));
    EXPECT_EQ(p->mStep, 2);
}

// A slide meeting a wall on a floor too steep bounces off it at nine tenths
// of its speed (0.9 in the game's fixed point, 3686/4096; at least 4.0), its
// motion reflected; along the wall, or on a floor that holds, it slides on.
TEST_F(LandingAndBurnTest, ASlideBouncesOffAWall) {
    constexpr fx32 kNineTenthsOf20 = 73720;
    const struct {
        const char* name;
        bool steep, wall;
        u16 motion;
        fx32 speed;
        fx32 speed_after;
        u16 motion_after;
    } rows[] = {
        {"head on", true, true, 0, 20 * U, kNineTenthsOf20, 0x8000},
        {"slow, head on", true, true, 0, 2 * U, 4 * U, 0x8000},
        {"at an angle", true, true, 0x1000, 20 * U, kNineTenthsOf20, 0x7000},
        {"along the wall", true, true, 0x4000, 20 * U, 20 * U, 0x4000},
        {"a floor that holds", false, true, 0, 20 * U, 20 * U, 0},
        {"no wall", true, false, 0, 20 * U, 20 * U, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        reset(ST_SLOPE_SLIDE);
        p->mStateFlags = r.steep ? 0x1 : 0;
        p->mBgContacts = kBgGround | (r.wall ? kBgWall : 0);
        p->mWallNormal = {0, 0, -4096};  // the wall faces back along -z
        p->motionAngle[1] = r.motion;
        p->horzSpeed = r.speed;
        p->BounceOffWall();
        EXPECT_EQ(p->horzSpeed, r.speed_after);
        EXPECT_EQ(p->motionAngle[1], r.motion_after);
    }
}

}  // namespace
}  // namespace ground
