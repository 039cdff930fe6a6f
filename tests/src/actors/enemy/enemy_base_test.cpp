// The enemy base: throws leave at the holder's speed rule times about 1.3,
// carrying follows the holder, the defeat countdown and its twin give their
// numbers of moving frames, the death states enter with their speeds and end
// with the coin burst, whose kinds above 3 count as kind 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "src/actors/enemy/enemy_base.h"
#include "tests/src/actors/enemy/enemy_world.h"

namespace {

using enemy_world::kWhole;

using enemy_world::kCoinIds;
using enemy_world::made;
using enemy_world::made_count;


struct EnemyBase : enemy_world::World {
    // An enemy-base actor of the world (a coin class: the plain actor table).
    dEnemyBase_c* enemy(Vec3 at = {0, 0, 0}) {
        static Vec3 position;
        position = at;
        auto* e = static_cast<dEnemyBase_c*>(
            static_cast<dActor_c*>(Actor::Spawn(kCoinIds[2], 0, &position, nullptr, 0, 0xFFFF)));
        made().clear();
        return e;
    }
    // A zeroed actor record to stand as a holder or attacker.
    dActor_c* figure(u16 profile, u32 param = 0) {
        alignas(16) static u8 blocks[4][sizeof(dActor_c)];
        static int next = 0;
        auto* a = reinterpret_cast<dActor_c*>(blocks[next++ & 3]);
        std::memset(static_cast<void*>(a), 0, sizeof(dActor_c));
        a->profileId = profile;
        a->param = param;
        return a;
    }
};

TEST_F(EnemyBase, AThrowLeavesAtTheHolderSpeedRuleTimesAboutOnePointThree) {
    enemy_world::on_low_stack([&] {
        struct Case {
            fx32 holder;
            fx32 base;  // before the 5324/4096 factor
        };
        const Case cases[] = {
            {25 * kWhole, 35 * kWhole},  // 20.0 or more: s + 10.0
            {10 * kWhole, 25 * kWhole},  // below: s / 2 + 20.0
            {20 * kWhole, 30 * kWhole},
            {0, 20 * kWhole},
        };
        for (const Case& c : cases) {
            const fx32 expected = fx32(s64(c.base) * 5324 / 4096);
            EXPECT_EQ(enemy_throw_speed(c.holder), expected) << c.holder;
            dEnemyBase_c* e = enemy();
            dActor_c* holder = figure(kPlayerProfile);
            holder->position = {100 * kWhole, 10 * kWhole, 0};
            holder->rotation[0] = 0x100;
            holder->horzSpeed = c.holder;
            e->holder = holder;
            e->actorFlags |= kEnemyThrown;
            EXPECT_EQ(e->StepHeld(nullptr), 3);
            EXPECT_EQ(e->horzSpeed, expected) << c.holder;
            EXPECT_EQ(e->velocity.y, 0xC000);
            EXPECT_EQ(e->holder.get(), nullptr);
            EXPECT_EQ(e->throwTimer, 5);
            EXPECT_EQ(e->inFlight, 1);
            EXPECT_FALSE(e->actorFlags & kEnemyThrown);
            EXPECT_EQ(e->motionAngle[0], 0x100) << "the holder's rotation";
        }
        // Without a holder it leaves at 30.0 x 1.3.
        dEnemyBase_c* e = enemy();
        e->actorFlags |= kEnemyThrown;
        e->StepHeld(nullptr);
        EXPECT_EQ(e->horzSpeed, fx32(s64(30 * kWhole) * 5324 / 4096));
    });
}

TEST_F(EnemyBase, ACarriedEnemyFollowsItsHolderAndAFreeOneForgetsIt) {
    enemy_world::on_low_stack([&] {
        dEnemyBase_c* e = enemy();
        dActor_c* holder = figure(kPlayerProfile);
        holder->position = {1 * kWhole, 2 * kWhole, 3 * kWhole};
        e->holder = holder;
        e->inFlight = 1;
        e->actorFlags |= kEnemyHeld;
        EXPECT_EQ(e->StepHeld(nullptr), 2);
        EXPECT_EQ(e->position.y, 2 * kWhole + 0x30000);
        EXPECT_EQ(e->position.x, 1 * kWhole);
        EXPECT_EQ(e->inFlight, 0);
        e->holder = nullptr;
        EXPECT_EQ(e->StepHeld(nullptr), 2);
        EXPECT_FALSE(e->actorFlags & kEnemyHeld) << "held without a holder lets go";
        e->actorFlags |= kEnemyGrabbed;
        EXPECT_EQ(e->StepHeld(nullptr), 1);
        e->actorFlags &= ~kEnemyGrabbed;
        e->holder = holder;
        EXPECT_EQ(e->StepHeld(nullptr), 0);
        EXPECT_EQ(e->holder.get(), nullptr);
    });
}

TEST_F(EnemyBase, TheTwinCountdownGivesNMovingFramesAndTheDefeatNMinusOne) {
    enemy_world::on_low_stack([&] {
        for (u16 n : {u16(1), u16(2), u16(3), u16(7)}) {
            dEnemyBase_c* e = enemy();
            e->deathState = 8;
            e->deathTimer = n;
            int moving = 0;
            s32 r;
            while ((r = e->StepKnockedAway(nullptr, nullptr, 0)) == 1) ++moving;
            EXPECT_EQ(r, 2);
            EXPECT_EQ(moving, n) << "knocked away, timer " << n;
            EXPECT_EQ(e->deathState, 0u);
            EXPECT_EQ(e->StepKnockedAway(nullptr, nullptr, 0), 0) << "no longer in state 8";

            e->deathState = 8;
            e->deathTimer = n;
            moving = 0;
            while ((r = e->StepDefeat(nullptr, nullptr, 0)) == 1) ++moving;
            EXPECT_EQ(r, 2);
            EXPECT_EQ(moving, n - 1) << "defeat, timer " << n;
        }
    });
}

TEST_F(EnemyBase, TheDefeatEndsWithTheBurstAndTheDestructionItsFlagsAsk) {
    enemy_world::on_low_stack([&] {
        struct Case {
            u32 flags;
            int coins;
            bool destroyed;
        };
        for (const Case& c : {Case{0, 0, false}, Case{1, 1, false}, Case{2, 0, true}, Case{3, 1, true}}) {
            dEnemyBase_c* e = enemy();
            e->coinKind = 1;
            e->deathState = 8;
            e->deathTimer = 1;
            EXPECT_EQ(e->StepDefeat(nullptr, nullptr, c.flags), 2);
            EXPECT_EQ(made_count(kCoinIds[0]), c.coins) << c.flags;
            EXPECT_EQ(bool(e->shouldBeKilled), c.destroyed) << c.flags;
            made().clear();
        }
    });
}

TEST_F(EnemyBase, TheCoinBurstGivesCountPlusOneCoinsOfItsKindAndSevenCountsAsOne) {
    enemy_world::on_low_stack([&] {
        struct Case {
            u8 kind, count;
            u16 id;
            int coins;
        };
        const Case cases[] = {
            {1, 0, kCoinIds[0], 1}, {2, 2, kCoinIds[1], 3}, {3, 1, kCoinIds[2], 2},
            {7, 0, kCoinIds[0], 1}, {4, 4, kCoinIds[0], 5}, {0, 3, kCoinIds[0], 0},
        };
        for (const Case& c : cases) {
            dEnemyBase_c* e = enemy({0, 50 * kWhole, 0});
            e->coinKind = c.kind;
            e->coinCount = c.count;
            dEnemyBase_c::SpawnCoinBurst(e);
            EXPECT_EQ(int(made().size()), c.coins) << int(c.kind);
            EXPECT_EQ(made_count(c.id), c.coins) << int(c.kind);
            for (std::size_t i = 0; i < made().size(); ++i) {
                const dActor_c* coin = made()[i].actor;
                EXPECT_EQ(coin->param, 242u);
                EXPECT_EQ(coin->position.y, 50 * kWhole + 0x78000);
                EXPECT_EQ(coin->motionAngle[1] % 0x800, 0) << "a multiple of 11.25 degrees";
                EXPECT_GE(coin->horzSpeed, 8 * kWhole);
                EXPECT_LT(coin->horzSpeed, 12 * kWhole);
            }
            if (!made().empty()) EXPECT_EQ(made()[0].actor->motionAngle[1], 0) << "coin 0 faces yaw 0";
        }
    });
}

TEST_F(EnemyBase, ABurstWithoutTheCartridgeTableRefusesWithOneLine) {
    enemy_world::on_low_stack([&] {
        enemy_world::tables_on() = false;
        dEnemyBase_c* e = enemy();
        e->coinKind = 1;
        testing::internal::CaptureStderr();
        dEnemyBase_c::SpawnCoinBurst(e);
        dEnemyBase_c::SpawnCoinBurst(e);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(made().empty());
        // The line is told once per process; an earlier refusal may have told it.
        EXPECT_LE(std::count(err.begin(), err.end(), '\n'), 1);
    });
}

TEST_F(EnemyBase, TheDeathStatesEnterWithTheirSpeedsAgainstPlayersAndOthers) {
    enemy_world::on_low_stack([&] {
        struct Case {
            u32 state;
            u16 profile;
            u32 param;
            fx32 speed, rise;
            u16 timer;
        };
        const fx32 launch = 0x14000;
        const Case cases[] = {
            {1, 0, 0, 0, 0, 15},
            {2, 5, 0, launch, launch, 0},
            {2, kPlayerProfile, 2, 50 * 65536 / 100, launch, 0},           // v 50 x 0.16
            {3, kPlayerProfile, 0, 100 * 32768 / 100, (8 + 32) * kWhole, 0},  // v 100: knock
            {4, 5, 0, 0xA000, 0x28000, 0},
            {6, kPlayerProfile, 1, 150 * 32768 / 100, (12 + 32) * kWhole, 0},
            {7, kPlayerProfile, 1, (150 * 65536 / 100) / 6, 0xA000, 8},
            {5, kPlayerProfile, 9, launch, launch, 0},  // no table entry: the plain speeds
        };
        for (const Case& c : cases) {
            dEnemyBase_c* e = enemy({10 * kWhole, 0, 0});
            dActor_c* a = figure(c.profile, c.param);
            a->rotation[1] = 0x1234;
            e->deathState = c.state;
            EXPECT_EQ(e->RunDeathState(a, 0), 1) << c.state;
            EXPECT_EQ(e->horzSpeed, c.speed) << c.state << " " << c.param;
            EXPECT_EQ(e->velocity.y, c.rise) << c.state;
            EXPECT_EQ(e->deathTimer, c.timer) << c.state;
            EXPECT_EQ(e->gravity, -0x2000);
            if (c.state == 2 || c.state == 3 || c.state == 4) EXPECT_EQ(e->motionAngle[1], 0x1234);
            if (c.state >= 5) EXPECT_EQ(e->motionAngle[1], 0x4000) << "away from the attacker, along +x";
        }
        dEnemyBase_c* alive = enemy();
        EXPECT_EQ(alive->RunDeathState(figure(5), 0), 0) << "alive";
        alive->deathState = 8;
        EXPECT_EQ(alive->RunDeathState(figure(5), 0), 0) << "state 8 enters nothing";
    });
}

TEST_F(EnemyBase, TheShrinkingStateSquashesTheEnemyThenBurstsAndDestroysIt) {
    enemy_world::on_low_stack([&] {
        dEnemyBase_c* e = enemy();
        e->classVector = {kWhole, kWhole, kWhole};
        e->coinKind = 2;
        e->deathState = 1;
        e->RunDeathState(figure(5), 0);
        int frames = 0;
        s32 r = 0;
        while ((r = e->RunStateAndMove(nullptr)) == 0 && frames < 100) {
            ++frames;
            EXPECT_GE(e->classVector.y, 1228);
            EXPECT_EQ(e->classVector.x, 8192 - e->classVector.y);
        }
        EXPECT_EQ(r, 1);
        EXPECT_EQ(frames, 14) << "the fifteenth frame ends it";
        EXPECT_EQ(e->classVector.y, 1228) << "squashed to 0.3";
        EXPECT_EQ(e->deathState, 0u);
        EXPECT_TRUE(e->shouldBeKilled);
        EXPECT_EQ(made_count(kCoinIds[1]), 1);
    });
}

}  // namespace
