// The hurt, death and held states on a synthetic player: the knock-back's
// airborne switch and bounce, how it ends facing, the deaths by cause, the
// grabbed player's struggle, the crushed player's room; and a grabber or a
// carrying player that goes while it holds the player.
#include <cstring>
#include <new>

#include "src/framework/scene.h"
#include "tests/src/player/ground/ground_world.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define HURT_TEST_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define HURT_TEST_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#endif
#endif
#ifndef HURT_TEST_POISON
#define HURT_TEST_POISON(p, n) ((void)(p), (void)(n))
#define HURT_TEST_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace ground {
namespace {

s16& held_health() { return *game_player_health(0); }

// Distinct synthetic animation numbers for the hurt tables.
constexpr TestHurtAnimTables kHurtAnims = {
    {200, 201, 202, 203, 204, 205, 206, 207}, {10, 10, 10, 10, 10, 10, 10, 10}, {210, 211}, {4, 4},
    {220, 221, 222, 223, 224, 225},           {12, 12},
};

class HurtStatesTest : public GroundTest {
protected:
    void SetUp() override {
        GroundTest::SetUp();
        use_hurt_anims();
        world().hurt_anims = kHurtAnims;
        use_damage();
        world().damage = {{61, 62}, {100, 100, 100, 100}, 0};
        stand(ST_WAIT);
    }
    void stand(PlayerStateId s) {
        enter(s);
        p->position = p->prevPosition = p->mPrevPos = {0, 0, 0};
        p->velocity = {0, 0, 0};
        p->horzSpeed = 0;
        p->rotation[1] = p->motionAngle[1] = 0;
        p->mAirborne = 0;
        p->mBgContacts = kBgGround;
        p->mHurtReact = 0;
        p->mIsNoControl = 0;
        p->mFallTop = 0;
        p->mInvincibleTimer = 0;
        p->profileId = kPlayerProfileId;
        held_health() = kPlayerFullHealth;
    }
    void hurt_from(const Vec3& source, u32 damage) {
        ASSERT_EQ(p->Hurt(&source, damage, 20 * U, 0, 0, 0), 1);
        ASSERT_TRUE(in(ST_HURT));
    }
};

// A light hit in the air switches to the airborne hurt animation once.
TEST_F(HurtStatesTest, ALightHitInTheAirSwitchesOnce) {
    p->mAirborne = 1;
    hurt_from({0, 0, 100 * U}, 1);
    // Hurt marks an airborne hit as kind 4; a light hit that lifts off later
    // is kind 0.
    p->mStep = 0;
    main_once();
    EXPECT_EQ(p->mStep, 2);
    EXPECT_EQ(anim(), 210);
    EXPECT_EQ(p->mSubStep & 1, 1) << "the animation holds";
    const s32 frame = anim_frame();
    main_once();
    EXPECT_EQ(p->mStep, 2) << "once";
    EXPECT_EQ(anim(), 210);
    EXPECT_EQ(anim_frame(), frame);
}

// A heavy hit that lands falling fast bounces up by a quarter of the speed;
// a slow landing does not bounce; a light hit never does.
TEST_F(HurtStatesTest, AHeavyLandingBounces) {
    const struct {
        u32 damage;
        fx32 fall, bounce;
    } rows[] = {
        {2, -20 * U, 5 * U}, {2, -3 * U, 0},         {2, -4 * U, 0},
        {2, -4 * U - 4, U + 1}, {2, -60 * U, 10 * U}, {1, -20 * U, -20 * U},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.fall);
        stand(ST_WAIT);
        p->velocity.y = r.fall;
        hurt_from({0, 0, 100 * U}, r.damage);
        main_once();
        EXPECT_EQ(p->velocity.y, r.bounce);
        EXPECT_EQ(p->mPhase, 1);
    }
}

// The knock-back ends on the ground at rest: after a front hit the facing
// still points at the source and the motion joins it; after a hit from
// behind both already point away. Invincibility follows a costly hit.
TEST_F(HurtStatesTest, TheKnockBackEndsFacing) {
    const struct {
        const char* name;
        Vec3 source;
        u16 facing;
    } rows[] = {{"from the front", {0, 0, 100 * U}, 0}, {"from behind", {0, 0, -100 * U}, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        stand(ST_WAIT);
        hurt_from(r.source, 1);
        p->horzSpeed = 0;
        for (int i = 0; i < 100 && in(ST_HURT); ++i) main_once();
        EXPECT_TRUE(in(ST_WALK));
        EXPECT_EQ(p->rotation[1], r.facing);
        EXPECT_EQ(p->motionAngle[1], r.facing);
        EXPECT_EQ(p->mHurtReact, 0);
        EXPECT_EQ(p->mInvincibleTimer, 36);
    }
}

// A death by the whirlpool only plays its animation; the level ends it.
TEST_F(HurtStatesTest, TheWhirlpoolDeathOnlyAnimates) {
    ASSERT_EQ(p->Die(9), 1);
    ASSERT_TRUE(in(ST_DEAD_PIT));
    pending_level().lives = 3;
    pending_level().pendingExitKind = 0;
    p->position = {0, 100 * U, 0};
    p->horzSpeed = 5 * U;
    const u8 alpha = p->mAlpha;
    const s32 frame = anim_frame();
    for (int i = 0; i < 307; ++i) main_once();
    EXPECT_TRUE(in(ST_DEAD_PIT));
    EXPECT_EQ(pending_level().pendingExitKind, 0) << "no exit is asked for";
    EXPECT_EQ(p->position.y, 100 * U);
    EXPECT_EQ(p->horzSpeed, 5 * U);
    EXPECT_EQ(p->mAlpha, alpha) << "nothing shows or hides the player";
    EXPECT_NE(anim_frame(), frame) << "the animation advances";
}

// Sinking sand takes the player 7.0 a frame until 175.0 deep, then 5.0, and
// asks for the level's exit once.
TEST_F(HurtStatesTest, TheSinkingSandDeath) {
    pending_level().lives = 3;
    pending_level().pendingExitKind = 0;
    if (u8* latch = game_restart_latch()) *latch = 0;
    ASSERT_EQ(p->Die(kDeathSand), 1);
    ASSERT_TRUE(in(ST_DEAD_PIT));
    p->mSinkDepth = 0;
    for (int i = 1; i <= 25; ++i) {
        main_once();
        ASSERT_EQ(p->mSinkDepth, i * 7 * U) << i;
        EXPECT_EQ(pending_level().pendingExitKind, i < 25 ? 0 : 2) << i;
    }
    pending_level().pendingExitKind = 0;
    for (int i = 1; i <= 10; ++i) {
        main_once();
        EXPECT_EQ(p->mSinkDepth, 175 * U + i * 5 * U);
    }
    EXPECT_EQ(pending_level().pendingExitKind, 0) << "the exit is asked for once";
    EXPECT_TRUE(played(1, 37));
}

// Held by another player, the struggle points add up in a byte; past 255 the
// grabber lets go and the player is thrown at 16.0 / 16.0.
TEST_F(HurtStatesTest, AStrugglePast255Frees) {
    auto* holder = new (low_map(sizeof(Player))) Player();
    holder->profileId = kPlayerProfileId;
    holder->position = {0, 0, 0};
    ASSERT_EQ(p->EnterGrabbed(holder), 1);
    ASSERT_TRUE(in(ST_GRABBED));
    world().pad->pressed = 0x0C03;  // four points a frame
    for (int i = 1; i < 64; ++i) {
        main_once();
        ASSERT_TRUE(in(ST_GRABBED)) << i;
        EXPECT_EQ(p->mStep, 4 * i);
    }
    main_once();
    EXPECT_TRUE(in(ST_THROWN));
    EXPECT_EQ(p->horzSpeed, 16 * U);
    EXPECT_EQ(p->velocity.y, 16 * U);
    EXPECT_EQ(p->position.y, 100 * U) << "put above the grabbing player";
    EXPECT_EQ(p->mGrabber.get(), nullptr);
    world().pad->pressed = 0;
    holder->~Player();
}

// Under a crusher the room above decides: 32.0 or more only squashes the
// scale; less with the crusher coming down costs three units.
TEST_F(HurtStatesTest, TheCrushedPlayersRoom) {
    // The level's own mesh is far off; only the crusher's mesh is above.
    std::vector<kcl_fixture::Tri> far;
    const double fa[3] = {1800, 0, 1800}, fb[3] = {1800, 0, 1900}, fc[3] = {1900, 0, 1900}, fd[3] = {1900, 0, 1800};
    kcl_fixture::quad(&far, fa, fb, fc, fd);
    use_mesh(far);
    auto* crusher = new (low_map(sizeof(dActor_c))) dActor_c();
    const struct {
        s32 room;
        u8 phase;
        fx32 scale;
        u8 step;
        s16 health_after;
    } rows[] = {
        {160, 2, 4096, 0, 2176}, {100, 2, 100 * 4096 / 160, 0, 2176}, {32, 2, 32 * 4096 / 160, 0, 2176},
        {31, 2, 256, 2, 2176 - 768}, {31, 1, 31 * 4096 / 160, 0, 2176},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.room);
        std::vector<kcl_fixture::Tri> t;
        const double y = r.room + 0.5;  // the room truncates to whole units
        const double a[3] = {-300, y, -300}, b[3] = {300, y, -300}, c[3] = {300, y, 300}, d[3] = {-300, y, 300};
        kcl_fixture::quad(&t, a, b, c, d);
        dBgW_Kc* mesh = add_owned_mesh(t, crusher);
        stand(ST_WAIT);
        held_health() = kPlayerFullHealth;
        enter(ST_CRUSHED);
        p->mPhase = r.phase;
        main_once();
        EXPECT_EQ(p->classVector.y, r.scale);
        EXPECT_EQ(p->mStep, r.step);
        EXPECT_EQ(held_health(), r.health_after);
        if (r.step == 2) EXPECT_EQ(p->mEventFlag, 1);
        remove_mesh(mesh);
        enter(ST_WAIT);
    }
    // With nothing above the crusher has gone: the player grows back.
    stand(ST_WAIT);
    enter(ST_CRUSHED);
    p->classVector.y = 256;
    main_once();
    EXPECT_EQ(p->mStep, 1);
    EXPECT_EQ(p->mTimer, 10);
    crusher->~dActor_c();
}

// A grabbing actor that is destroyed while it holds the player: the player
// finds it gone by its id and leaves by the let-go path, reading nothing of
// the destroyed actor.
TEST_F(HurtStatesTest, AGrabberDestroyedWhileHolding) {
    void* block = low_map(sizeof(dActor_c));
    auto* grabber = new (block) dActor_c();
    ASSERT_EQ(p->EnterGrabbed(grabber), 1);
    ASSERT_TRUE(in(ST_GRABBED));
    main_once();
    ASSERT_TRUE(in(ST_GRABBED)) << "held while the grabber lives";
    grabber->~dActor_c();
    HURT_TEST_POISON(block, sizeof(dActor_c));
    frame();
    EXPECT_TRUE(in(ST_THROWN));
    EXPECT_EQ(p->mGrabber.get(), nullptr);
    HURT_TEST_UNPOISON(block, sizeof(dActor_c));
}

// A carrying player destroyed while it holds this one in its mouth: the
// carried player is thrown off where it is and leaves the hold.
TEST_F(HurtStatesTest, ACarrierDestroyedWhileCarrying) {
    void* block = low_map(sizeof(Player));
    auto* carrier = new (block) Player();
    carrier->profileId = kPlayerProfileId;
    carrier->param = kDinnet;
    ASSERT_EQ(p->EnterCaught(carrier), 1);
    carrier->LinkCarried(p);
    p->mStep = 1;
    main_once();
    ASSERT_TRUE(in(ST_CARRIED));
    ASSERT_EQ(p->mStep, 1) << "held while the carrier lives";
    carrier->~Player();
    HURT_TEST_POISON(block, sizeof(Player));
    frame();
    EXPECT_EQ(p->mStep, 2) << "thrown off";
    EXPECT_EQ(p->mCarrier.get(), nullptr);
    EXPECT_EQ(p->mHurtReact, 1);
    for (int i = 0; i < 100 && in(ST_CARRIED); ++i) frame();
    EXPECT_FALSE(in(ST_CARRIED)) << "the throw-off ends in the knock-back";
    HURT_TEST_UNPOISON(block, sizeof(Player));
}

}  // namespace
}  // namespace ground
