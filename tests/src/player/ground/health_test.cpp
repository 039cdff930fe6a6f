// Health and damage on a synthetic player: the hurt entry's direction, kind
// and cost by the hit, the refusals, death at the last unit, the heal's
// clamps, fall damage by height, the chain bonus, the versus rule; and the
// harmful volume's hit through the Player's whole frame.
#include "src/actors/enemy/chitterbo_services.h"
#include "src/framework/scene.h"
#include "src/pause/pause_services.h"
#include "src/player/player_table.h"
#include "tests/src/player/ground/ground_world.h"

namespace ground {
namespace {

s16& health_word() { return *game_player_health(0); }

class HealthTest : public GroundTest {
protected:
    void SetUp() override {
        GroundTest::SetUp();
        use_damage();
        world().damage = {{61, 62}, {100, 150, 50, 80}, 0};
        enter(ST_WAIT);
        stand();
    }
    // Standing at the origin facing +z.
    void stand() {
        p->position = p->prevPosition = p->mPrevPos = {0, 0, 0};
        p->velocity = {0, 0, 0};
        p->horzSpeed = 0;
        p->rotation[1] = p->motionAngle[1] = 0;
        p->mAirborne = 0;
        p->mBgContacts = kBgGround;
    }
    s32 hurt(const Vec3& source, u32 damage, fx32 knock, u32 scale = 0, u32 kind = 0) {
        return p->Hurt(&source, damage, knock, scale, kind, 1);
    }
    static constexpr Vec3 kAhead{0, 0, 100 * U}, kBehind{0, 0, -100 * U};
};

// The direction, the kind and the cost of a hit by where it comes from, its
// units and the player's form and position.
TEST_F(HealthTest, TheHurtEntryByTheHit) {
    const struct {
        const char* name;
        Vec3 source;
        u32 damage, kind;
        bool airborne = false, extra_body = false;
        u8 step;
        u16 facing, motion;
        s32 last_damage, health_after;
        std::vector<u32> sparks;
    } rows[] = {
        {"one unit from behind", kBehind, 1, 0, false, false, 1, 0, 0, 1, 2176 - 256, {203, 204}},
        {"two units from the front", kAhead, 2, 0, false, false, 2, 0, 0x8000, 2, 2176 - 512, {201, 202}},
        {"one unit from the front", kAhead, 1, 0, false, false, 0, 0, 0x8000, 1, 2176 - 256, {203, 204}},
        {"kind 3 without damage", kAhead, 0, 3, false, false, 0x12, 0, 0x8000, 2, 2176 - 512, {201, 202}},
        {"airborne from behind", kBehind, 1, 0, true, false, 5, 0, 0, 1, 2176 - 256, {203, 204}},
        {"in the extra body form", kAhead, 3, 0, false, true, 0, 0, 0x8000, 0, 2176, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        enter(ST_WAIT);
        stand();
        health_word() = kPlayerFullHealth;
        effects().clear();
        p->mAirborne = r.airborne;
        p->mExtraBodyForm = r.extra_body;
        p->mHurtReact = 0;
        p->mSubStep = 0;
        ASSERT_EQ(hurt(r.source, r.damage, 20 * U, 0, r.kind), 1);
        EXPECT_TRUE(in(ST_HURT));
        EXPECT_EQ(p->mStep, r.step);
        EXPECT_EQ(p->rotation[1], r.facing);
        EXPECT_EQ(p->motionAngle[1], r.motion);
        EXPECT_EQ(p->horzSpeed, 20 * U) << "the push happens in every form";
        EXPECT_EQ(p->mLastDamage, r.last_damage);
        EXPECT_EQ(health_word(), r.health_after);
        EXPECT_EQ(effects(), r.sparks);
        if (r.kind) EXPECT_EQ(p->mSubStep >> 4, r.kind - 1) << "the reaction kind moves to the high nibble";
        p->mExtraBodyForm = 0;
    }
}

// The knock-back is scaled by the character's share only when asked; the
// light and heavy hurt voices come from the table.
TEST_F(HealthTest, KnockBackShareAndHurtVoice) {
    for (u8 character : {kPello, kGarro, kBrusk, kDinnet}) {
        SCOPED_TRACE(int(character));
        p->param = character;
        p->mCharacter = character;
        for (u32 scale : {0u, 1u}) {
            enter(ST_WAIT);
            stand();
            p->mHurtReact = 0;
            sounds().clear();
            ASSERT_EQ(hurt(kAhead, scale ? 2 : 1, 40 * U, scale), 1);
            const fx32 expected = scale ? 40 * U * world().damage.knockPercent[character] / 100 : 40 * U;
            EXPECT_EQ(p->horzSpeed, expected);
            EXPECT_TRUE(played(1, scale ? 62 : 61));
        }
    }
}

// Every state that guards the player refuses the hit and changes nothing.
TEST_F(HealthTest, AGuardedPlayerIsNotHurt) {
    const struct {
        const char* name;
        u8 Player::*byte;
        u16 Player::*half;
    } rows[] = {
        {"invincible", nullptr, &Player::mInvincibleTimer}, {"giant", &Player::mGiantForm, nullptr},
        {"changing character", nullptr, &Player::mChangePhase}, {"texture form", &Player::mTextureForm, nullptr},
        {"in a hurt reaction", &Player::mHurtReact, nullptr}, {"under no control", &Player::mIsNoControl, nullptr},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        enter(ST_WAIT);
        stand();
        health_word() = kPlayerFullHealth;
        if (r.byte) p->*r.byte = 1;
        if (r.half) p->*r.half = 1;
        EXPECT_EQ(hurt(kAhead, 3, 20 * U), 0);
        EXPECT_EQ(p->StartCrush(3), 0);
        EXPECT_EQ(p->StartShock(3), 0);
        EXPECT_TRUE(in(ST_WAIT));
        EXPECT_EQ(p->horzSpeed, 0);
        EXPECT_EQ(health_word(), kPlayerFullHealth);
        if (r.byte) p->*r.byte = 0;
        if (r.half) p->*r.half = 0;
    }
}

// A talker is busy in its giant form, while it blinks after a hurt and while
// it dies; no other guard makes it busy.
TEST_F(HealthTest, TheBusyTestOfATalker) {
    const struct {
        const char* name;
        u8 Player::*byte;
        u16 Player::*half;
        PlayerStateId state;
        bool busy;
    } rows[] = {
        {"resting", nullptr, nullptr, ST_WAIT, false},
        {"giant", &Player::mGiantForm, nullptr, ST_WAIT, true},
        {"blinking after a hurt", nullptr, &Player::mInvincibleTimer, ST_WAIT, true},
        {"dying of a hit", nullptr, nullptr, ST_DEAD_HIT, true},
        {"dying in a pit", nullptr, nullptr, ST_DEAD_PIT, true},
        {"in the texture form", &Player::mTextureForm, nullptr, ST_WAIT, false},
        {"under no control", &Player::mIsNoControl, nullptr, ST_WAIT, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        enter(r.state);
        if (r.byte) p->*r.byte = 1;
        if (r.half) p->*r.half = 1;
        EXPECT_EQ(Player_IsBusy(p), r.busy);
        if (r.byte) p->*r.byte = 0;
        if (r.half) p->*r.half = 0;
    }
}

// The hit that takes the health below one whole unit kills: the rest is
// taken too and the hit death follows, keeping only the side of the hit.
TEST_F(HealthTest, TheLastUnitKills) {
    const struct {
        s16 before;
        u32 damage;
        bool dies;
        s16 after;
    } rows[] = {
        {256, 1, true, 0}, {300, 1, true, 0}, {512, 1, false, 256}, {2176, 3, false, 2176 - 768}, {600, 2, true, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.before);
        enter(ST_WAIT);
        stand();
        p->mHurtReact = 0;
        p->mIsNoControl = 0;
        health_word() = r.before;
        ASSERT_EQ(hurt(kBehind, r.damage, 20 * U), 1);
        EXPECT_EQ(in(ST_DEAD_HIT), r.dies);
        EXPECT_EQ(in(ST_HURT), !r.dies);
        EXPECT_EQ(health_word(), r.after);
        if (r.dies) EXPECT_EQ(p->mStep, 1) << "only the side of the hit is kept";
        EXPECT_EQ(p->GetHealth(), r.after >> 8);
    }
}

// In a versus match a hit pushes and shows the reaction but costs nothing.
TEST_F(HealthTest, AVersusHitNeverKills) {
    versus(true);
    health_word() = 256;
    ASSERT_EQ(hurt(kAhead, 3, 20 * U), 1);
    EXPECT_TRUE(in(ST_HURT));
    EXPECT_EQ(health_word(), 256);
    EXPECT_EQ(p->ApplyDamage(5000, 0), 0);
    EXPECT_EQ(health_word(), 256);
}

// The heal stops at full health and at none, answers the sum before the cut,
// and is refused in the two death states.
TEST_F(HealthTest, HealsClampAndTheDeadAreNotHealed) {
    const struct {
        const char* name;
        PlayerStateId state;
        s16 before;
        s32 amount, answer;
        s16 after;
    } rows[] = {
        {"a heal past full", ST_WAIT, 1000, 5000, 6000, 2176},
        {"a loss past none", ST_WAIT, 1000, -5000, 0, 0},
        {"a small heal", ST_WAIT, 1000, 256, 1256, 1256},
        {"after a hit death", ST_DEAD_HIT, 0, 2176, 1, 0},
        {"after a death by cause", ST_DEAD_PIT, 0, 2176, 1, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        enter(r.state);
        health_word() = r.before;
        EXPECT_EQ(p->Heal(r.amount), r.answer);
        EXPECT_EQ(health_word(), r.after);
        p->mIsNoControl = 0;
    }
}

// The pause opens over the ordinary states and stays shut while the local
// player dies or runs the special state; a player that is not the local one
// decides nothing, and without a local player nothing forbids it.
TEST_F(HealthTest, ThePauseIsRefusedInTheDeathAndSpecialStates) {
    const struct {
        PlayerStateId state;
        bool can_pause;
    } rows[] = {{ST_WAIT, true},     {ST_WALK, true},      {ST_JUMP, true},     {ST_DEAD_HIT, false},
                {ST_DEAD_PIT, false}, {ST_SPECIAL, false}, {ST_SWIM, true}};
    const int local = GetLocalPlayerIndex();
    EXPECT_TRUE(Player_CanPauseNow()) << "no local player";
    game_player_actor_set(local, p);
    for (const auto& r : rows) {
        enter(r.state);
        EXPECT_EQ(Player_CanPauseNow(), r.can_pause) << "state " << int(r.state);
        p->mIsNoControl = 0;
    }
    enter(ST_DEAD_HIT);
    game_player_actor_set(local, nullptr);
    game_player_actor_set(local == 0 ? 1 : 0, p);
    EXPECT_TRUE(Player_CanPauseNow()) << "the dying player is not the local one";
    game_player_actor_set(local == 0 ? 1 : 0, nullptr);
}

// Landing after a fall: more than 1150.0 takes two units and squashes, more
// than 3000.0 takes four units and hurts; none after a spin or in the giant
// form; the fall's top moves to the landing either way.
TEST_F(HealthTest, FallDamageByHeight) {
    const struct {
        const char* name;
        s32 fall;
        bool giant = false;
        PlayerStateId before = ST_WAIT;
        s16 health_after;
        bool hurt;
        s32 result;
    } rows[] = {
        {"1150.0", 1150 * U, false, ST_WAIT, 2176, false, 0},
        {"just past 1150.0", 1150 * U + 1, false, ST_WAIT, 2176 - 512, false, 0},
        {"exactly 3000.0", 3000 * U, false, ST_WAIT, 2176 - 512, false, 0},
        {"just past 3000.0", 3000 * U + 1, false, ST_WAIT, 2176 - 1024, true, 1},
        {"3000.0 in the giant form", 4000 * U, true, ST_WAIT, 2176, false, 0},
        {"4000.0 after a spin", 4000 * U, false, ST_SPIN, 2176, false, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        enter(r.before);
        enter(ST_WAIT);
        stand();
        health_word() = kPlayerFullHealth;
        p->mGiantForm = r.giant;
        p->mFallTop = r.fall;
        EXPECT_EQ(p->CheckFallDamage(), r.result);
        EXPECT_EQ(health_word(), r.health_after);
        EXPECT_EQ(in(ST_HURT), r.hurt);
        if (r.hurt) EXPECT_EQ(p->mStep & 7, 2) << "a heavy hit";
        if (!r.giant && r.before != ST_SPIN) EXPECT_EQ(p->mFallTop, 0);
        p->mGiantForm = 0;
    }
}

// A hurting fall that takes the last units is a death: the hit death from
// the long fall, the death of kind 2 from the shorter one.
TEST_F(HealthTest, AFallThatKills) {
    health_word() = 512;
    p->mFallTop = 1500 * U;
    EXPECT_EQ(p->CheckFallDamage(), 1);
    EXPECT_TRUE(in(ST_DEAD_PIT));
    EXPECT_EQ(p->mStep, 2);

    enter(ST_WAIT);
    stand();
    p->mIsNoControl = 0;
    health_word() = 1024;
    p->mFallTop = 3500 * U;
    EXPECT_EQ(p->CheckFallDamage(), 1);
    EXPECT_TRUE(in(ST_DEAD_HIT));
}

// Each defeat in the giant form counts; the eighth and every one after give a
// life, and the count stays at 8. Outside the form nothing counts.
TEST_F(HealthTest, TheChainBonus) {
    u8& lives = pending_level().lives;
    lives = 4;
    on_game_stack([&] { p->AwardChainBonus(); });
    EXPECT_EQ(p->mChainCount, 0) << "outside the giant form";
    p->mGiantForm = 1;
    for (int i = 1; i <= 10; ++i) {
        on_game_stack([&] { p->AwardChainBonus(); });
        EXPECT_EQ(p->mChainCount, i < 8 ? i : 8) << i;
        EXPECT_EQ(lives, i < 8 ? 4 : 4 + i - 7) << i;
        EXPECT_EQ(played(3, 110), i >= 8) << i;
        sounds().clear();
    }
    lives = 0xFF;
    on_game_stack([&] { p->AwardChainBonus(); });
    EXPECT_EQ(lives, 0xFF) << "the count stops at its top";
    lives = 4;
}

// The crush entry: only on the ground and not crushed already; the result
// byte says whether the player survived.
TEST_F(HealthTest, TheCrushEntry) {
    health_word() = 1024;
    p->mBgContacts = 0;
    EXPECT_EQ(p->StartCrush(1), 0) << "in the air";
    p->mBgContacts = kBgGround;
    EXPECT_EQ(p->StartCrush(1), 1);
    EXPECT_TRUE(in(ST_CRUSHED));
    EXPECT_EQ(p->mEventFlag, 1);
    EXPECT_EQ(p->mStep, 4);
    EXPECT_EQ(p->mTimer, 30);
    EXPECT_EQ(p->classVector.y, 256);
    EXPECT_EQ(health_word(), 768);
    EXPECT_EQ(p->StartCrush(1), 0) << "crushed already";

    enter(ST_WAIT);
    health_word() = 256;
    EXPECT_EQ(p->StartCrush(1), 1);
    EXPECT_EQ(p->mEventFlag, 0) << "the crush took the last unit";
}

// The integration: a player standing more than 100.0 under a harmful volume's
// surface is hurt in place through its own frame, loses one unit and waits
// 64 frames for the next hit; with one unit left it dies of the volume.
TEST_F(HealthTest, AHarmfulVolumeHurtsThroughTheFrame) {
    std::vector<kcl_fixture::Tri> t = level_mesh();
    const u16 volume = 1;
    const double a[3] = {-512, 200, -512}, b[3] = {-512, 200, 1536}, c[3] = {512, 200, 1536}, d[3] = {512, 200, -512};
    kcl_fixture::quad(&t, a, b, c, d, volume);
    std::vector<CLPS> attributes(2, CLPS{0, 255});
    attributes[volume] = {0x2000000u, 255};
    const struct {
        s16 health;
        PlayerStateId after;
        s16 health_after;
    } rows[] = {{2176, ST_HURT, 2176 - 256}, {256, ST_DEAD_PIT, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.health);
        use_mesh(t, attributes);
        enter(ST_WAIT);
        stand();
        p->mHurtReact = 0;
        p->mIsNoControl = 0;
        p->mHarmTimer = 0;
        health_word() = r.health;
        sounds().clear();
        frame();
        EXPECT_EQ(p->mHarmfulY, 200 * U);
        EXPECT_TRUE(in(r.after));
        EXPECT_EQ(health_word(), r.health_after);
        EXPECT_TRUE(played(1, 6));
        EXPECT_EQ(p->mHarmTimer, 64);
        if (r.after == ST_DEAD_PIT) EXPECT_EQ(p->mStep, kDeathHarm);
    }
}

// The burn of the fire hazards: a player that can be hurt starts burning
// once; the guards, the protective power, water and a burn already running
// refuse it and leave the player as it was.
TEST_F(HealthTest, TheBurnOfTheFireHazards) {
    const struct {
        const char* name;
        u8 Player::*byte;
        u16 Player::*half;
        PlayerStateId from;
        s32 answer;
    } rows[] = {
        {"burnable", nullptr, nullptr, ST_WAIT, 1},
        {"invincible", nullptr, &Player::mInvincibleTimer, ST_WAIT, 0},
        {"giant", &Player::mGiantForm, nullptr, ST_WAIT, 0},
        {"in a hurt reaction", &Player::mHurtReact, nullptr, ST_WAIT, 0},
        {"under no control", &Player::mIsNoControl, nullptr, ST_WAIT, 0},
        {"with the protective power", &Player::mExtraBodyForm, nullptr, ST_WAIT, 0},
        {"in water", &Player::mInWater, nullptr, ST_WAIT, 0},
        {"already burning", nullptr, nullptr, ST_BURNING, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        enter(r.from);
        stand();
        p->mHurtReact = 0;
        p->mIsNoControl = 0;
        health_word() = kPlayerFullHealth;
        if (r.byte) p->*r.byte = 1;
        if (r.half) p->*r.half = 1;
        const u16 timer = p->mTimer;
        const auto* before = p->mPrevState.get();
        EXPECT_EQ(p->TryBurnState(), r.answer);
        EXPECT_TRUE(in(r.answer ? ST_BURNING : r.from));
        if (r.answer) {
            EXPECT_TRUE(p->WasInState(r.from)) << "one change, from where it stood";
            EXPECT_EQ(p->TryBurnState(), 0) << "a burn already running is not started again";
            EXPECT_TRUE(p->WasInState(r.from));
        } else {
            EXPECT_EQ(p->mPrevState.get(), before) << "a refused burn changes no state";
            EXPECT_EQ(p->mTimer, timer);
        }
        EXPECT_EQ(health_word(), kPlayerFullHealth);
        if (r.byte) p->*r.byte = 0;
        if (r.half) p->*r.half = 0;
    }
}

}  // namespace
}  // namespace ground
