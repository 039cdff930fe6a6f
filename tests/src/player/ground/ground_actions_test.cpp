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
        Player::ChangeState(p, s);
        p->position = {0, 0, 0};
        p->velocity = {0, 0, 0};
        p->horzSpeed = 0;
        p->mAirborne = 0;
        p->mBgContacts = kBgGround;
        p->mHurtReact = p->mIsNoControl = 0;
        p->mInvincibleTimer = 0;
        p->mFallTop = 0;
        world().pad.pressed = world().pad.held = 0;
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
        world().pad.pressed = r.attack ? 0x1 : 0;
        EXPECT_EQ(Player::TryCrouchAttack(p), r.attack ? 1 : 0);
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
        world().pad.held = r.crouch_held ? 0x400 : 0;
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
    world().pad.pressed = 0x2;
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
    on_game_stack([&] { dropped = Player::DropVsStar(p); });
    EXPECT_EQ(dropped, 1);
    EXPECT_EQ(counts[0], 1);
    counts[0] = 0;
    on_game_stack([&] { dropped = Player::DropVsStar(p); });
    EXPECT_EQ(dropped, 0);
    EXPECT_EQ(counts[0], 0);
    p->mPlayerNo = 200;
    on_game_stack([&] { dropped = Player::DropVsStar(p); });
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
    ASSERT_EQ(Player::EnterCaught(p, carrier), 1);
    Player::LinkCarried(carrier, p);
    p->mStep = 1;
    const Vec3 source{0, 0, 100 * U};
    ASSERT_EQ(Player::Hurt(carrier, &source, 1, 10 * U, 0, 0, 0), 1);
    EXPECT_TRUE(Player::IsInState(carrier, ST_HURT));
    EXPECT_EQ(carrier->mCarriedPlayer.get(), nullptr);
    EXPECT_EQ(p->mCarrier.get(), nullptr);
    EXPECT_TRUE(in(ST_CARRIED));
    EXPECT_EQ(p->mStep, 2) << "thrown off";
    EXPECT_EQ(p->horzSpeed, 24 * U);
    carrier->~Player();
}

}  // namespace
}  // namespace ground
