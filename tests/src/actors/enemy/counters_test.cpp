// The game-wide counters the enemy base feeds: a player's coins stay within
// 0..255 (players 0-3 only), the hundred-coin star comes once per level, lives
// stay within 0..100, a defeated object's level flag bit and the event mask's
// bits go by number, and a reward pays coins and spawns its actor above the
// player.
#include <gtest/gtest.h>

#include <cstring>

#include "src/actors/enemy/enemy_base.h"
#include "src/framework/scene.h"
#include "src/game_services.h"
#include "src/player/player.h"
#include "src/save/save_data.h"
#include "src/stage/stage_services.h"
#include "tests/src/actors/enemy/enemy_world.h"

namespace {

using enemy_world::kWhole;

using enemy_world::kRewardIds;
using enemy_world::made;
using enemy_world::made_count;


// Seats 0 and 1 get separate static blocks, picked by the low bit of the number, so a player 2
// would share player 0's block. Each call zeroes the block and runs no constructor, which wipes
// what an earlier call for the same block had set.
Player* fake_player(int number) {
    alignas(16) static u8 blocks[2][sizeof(Player)];
    auto* p = reinterpret_cast<Player*>(blocks[number & 1]);
    std::memset(static_cast<void*>(p), 0, sizeof(Player));
    p->profileId = kPlayerProfile;
    p->mPlayerNo = u8(number);
    return p;
}

using Counters = enemy_world::World;

TEST_F(Counters, ACoinCounterStaysWithin0And255AndOnlyPlayers0To3HaveOne) {
    enemy_world::on_low_stack([&] {
        struct Case {
            int player;
            s32 start, add, stored;
        };
        // Each row starts from its own value, so the rows don't depend on their order. 10 + 300 =
        // 310 is held at 255, 10 - 20 = -10 is held at 0, and 250 + 5 lands exactly on the upper
        // bound.
        const Case cases[] = {
            {0, 10, 300, 255}, {1, 10, -20, 0}, {2, 5, 3, 8}, {3, 250, 5, 255}, {0, 0, -1, 0}, {1, 254, 1, 255},
        };
        for (const Case& c : cases) {
            *player_coin_count(c.player) = c.start;
            AddPlayerCoins(c.player, c.add);
            EXPECT_EQ(*player_coin_count(c.player), c.stored) << c.start << " + " << c.add;
        }
        // The numbers mask to seats 4, 15 and 15. If AddPlayerCoins merely masked its player
        // number, the 50 coins would show up in exactly the counter read here.
        for (int outside : {4, 15, -1}) {
            *player_coin_count(outside & 15) = 7;
            AddPlayerCoins(outside, 50);
            EXPECT_EQ(*player_coin_count(outside & 15), 7) << "player " << outside;
        }
    });
}

TEST_F(Counters, TheHundredCoinStarComesOncePerLevel) {
    enemy_world::on_low_stack([&] {
        // Event 31 has to be clear before the first award, because a set bit blocks the star.
        ClearEventBit(31);
        Player* p = fake_player(0);
        p->position = {0, 20 * kWhole, 0};
        enemy_world::player_seat(0) = p;
        *player_coin_count(0) = 95;
        // 95 + 4 = 99 stops one short of the star; the next 10 coins bring the count to 109 and
        // cross 100.
        AddPlayerCoins(0, 4);
        EXPECT_EQ(made_count(178), 0) << "below 100";
        AddPlayerCoins(0, 10);
        ASSERT_EQ(made_count(178), 1);
        EXPECT_EQ(made()[0].actor->param, 32u);
        EXPECT_EQ(made()[0].actor->position.y, 20 * kWhole + 0x12C000);
        EXPECT_TRUE(TestGlobalFlagBit(31));
        *player_coin_count(0) = 95;
        // The count went back to 95 so that the same crossing happens again, this time with the
        // event bit set by the first star.
        AddPlayerCoins(0, 10);
        EXPECT_EQ(made_count(178), 1) << "event 31 blocks a second star";
        // Cleared again so that the event bit can't be what holds the star back in the next case.
        ClearEventBit(31);
        // Without a player there is no star, whatever the count.
        enemy_world::player_seat(0) = nullptr;
        AddPlayerCoins(0, 10);
        EXPECT_EQ(made_count(178), 1);
    });
}

TEST_F(Counters, LivesStayWithin0And100) {
    enemy_world::on_low_stack([&] {
        struct Case {
            u8 start;
            s32 add;
            u8 stored;
            s32 result;
        };
        // The result parts from the stored count when the sum falls below 0: 3 - 10 stores 0 but
        // returns -7. At the top both are held, so 99 + 5 = 104 stores and returns 100.
        const Case cases[] = {
            {0, -1, 0, -1}, {3, -10, 0, -7}, {99, 5, 100, 100}, {50, 10, 60, 60}, {100, 1, 100, 100}, {0, 0, 0, 0},
        };
        for (const Case& c : cases) {
            pending_level().lives = c.start;
            EXPECT_EQ(AddLives(c.add), c.result) << int(c.start) << " + " << c.add;
            EXPECT_EQ(pending_level().lives, c.stored) << int(c.start) << " + " << c.add;
        }
    });
}

TEST_F(Counters, LevelFlagBitsAndEventBitsGoByNumber) {
    enemy_world::on_low_stack([&] {
        u32* flags = defeated_object_table();
        std::memset(flags, 0, 16 * 4);
        // Bit 37 is in word 37 / 32 = 1 at position 37 % 32 = 5. The table has 16 words, or 512
        // bits, so 512 is the first number past its end.
        LevelPart_SetFlagBit(37);
        EXPECT_EQ(flags[1], 1u << 5);
        LevelPart_SetFlagBit(-1);
        LevelPart_SetFlagBit(512);
        EXPECT_EQ(flags[0] | flags[2] | flags[15], 0u) << "a negative or too large bit sets nothing";
        LevelPart_ClearFlagBit(37);
        EXPECT_EQ(flags[1], 0u);

        for (int n : {0, 7, 31}) {
            SetEventBit(n);
            EXPECT_TRUE(TestGlobalFlagBit(n)) << n;
            ClearEventBit(n);
            EXPECT_FALSE(TestGlobalFlagBit(n)) << n;
        }
        SetEventBit(32);
        SetEventBit(-1);
        // All 32 bits are read back, since a shift count taken modulo 32 would turn 32 into bit 0
        // and -1 into bit 31.
        for (int n = 0; n < 32; ++n) EXPECT_FALSE(TestGlobalFlagBit(n)) << "bit 32 or -1 set bit " << n;
    });
}

TEST_F(Counters, ARewardPaysItsCoinsAndSpawnsItsActorAboveThePlayer) {
    enemy_world::on_low_stack([&] {
        Player* p = fake_player(1);
        p->position = {kWhole, 2 * kWhole, 3 * kWhole};
        alignas(16) static u8 actor_block[sizeof(dActor_c)];
        auto* giver = reinterpret_cast<dActor_c*>(actor_block);
        *player_coin_count(1) = 0;
        // The arguments are a count of 2 and kind 1. The coins are paid twice over, to the counter
        // of the player's own number, yet one actor is made.
        dActor_c::SpawnRewardAbove(giver, p, 2, 1);
        EXPECT_EQ(*player_coin_count(1), 2 * enemy_world::kRewardValues[1]);
        ASSERT_EQ(made_count(kRewardIds[1]), 1);
        EXPECT_EQ(made()[0].actor->param, 8u);
        EXPECT_EQ(made()[0].actor->position.y, 2 * kWhole + 0x96000);
        dActor_c::SpawnRewardAbove(giver, p, 0, 0);
        dActor_c::SpawnRewardAbove(giver, p, 1, 3);
        dActor_c::SpawnRewardAbove(giver, nullptr, 1, 0);
        EXPECT_EQ(made().size(), 1u) << "no count, kind 3 or no player: nothing";
    });
}

}  // namespace
