// The castle rabbit through the registry's rows and the frame: the entry
// conditions (the rabbits out, the basement's rabbits, the character, the
// recreation room's wait, the kind-7 key), the gold rabbits capped at eight,
// and the flight radius with the kinds that stay below a player above them.
#include <gtest/gtest.h>

#include "src/actors/castle/castle_keys.h"
#include "src/actors/castle/rabbit.h"
#include "src/actors/castle/rabbit_key.h"
#include "src/actors/enemy/enemy_services.h"
#include "src/game_services.h"
#include "src/player/player.h"
#include "tests/src/actors/castle/castle_world.h"

namespace {

using castle_world::kWhole;
using castle_world::player;
using castle_world::save_word;

u32 param(u32 kind, u32 character) { return (character << 12) | (kind << 8); }

struct Rabbits : castle_world::World {
    static daHopsel_c* rabbit(u32 kind, u32 character) {
        return static_cast<daHopsel_c*>(castle_world::spawn(kProfileRabbit, param(kind, character)));
    }
    void TearDown() override {
        game_level_words().current_level = 0;
        World::TearDown();
    }
};

TEST_F(Rabbits, ARabbitIsCreatedOnlyWhenItsEntryConditionsHold) {
    // The whole case on one low stack (spawns keep the addresses of locals).
    castle_world::on_low_stack([&] {
        struct Case {
            const char* name;
            u32 kind, character;
            u8 player_character;
            u32 word1, word2;
            s8 level;
            bool created, waiting;
        };
        const Case cases[] = {
            {"the rabbits not out yet", 2, 0, 0, 0, 0, 0, false, false},
            {"out, its own character", 2, 0, 0, kRabbitsOutBit, 0, 0, true, false},
            {"another character's", 2, 1, 0, kRabbitsOutBit, 0, 0, false, false},
            {"the basement's, flooded", 5, 0, 0, kRabbitsOutBit, 0, 0, false, false},
            {"the basement's, drained", 5, 0, 0, kRabbitsOutBit, 0x80000, 0, true, false},
            {"a basement pair of another kind", 1, 1, 1, kRabbitsOutBit, 0, 0, false, false},
            {"the recreation room: another character waits", 2, 1, 0, kRabbitsOutBit, 0x20000, 50, true, true},
            {"the recreation room: its character", 2, 1, 1, kRabbitsOutBit, 0x20000, 50, true, false},
            {"kind 7 before its key", 7, 0, 2, 0, 0, 0, true, true},
            {"kind 7 after its key", 7, 0, 2, kKindSevenKeyBit, 0, 0, false, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            save_word(1) = c.word1;
            save_word(2) = c.word2;
            game_level_words().current_level = c.level;
            player()->mCharacter = c.player_character;
            player()->position = {0, 0, 5000 * kWhole};
            daHopsel_c* r = rabbit(c.kind, c.character);
            ASSERT_EQ(r != nullptr, c.created);
            if (!r) continue;
            castle_world::frames(2);
            EXPECT_EQ(r->waiting, c.waiting ? 1 : 0);
            EXPECT_EQ(r->position.x, 300 * kWhole) << "on path node 1";
            EXPECT_EQ(r->position.z, -300 * kWhole);
            r->MarkForDestruction();
            castle_world::frames(1);
        }
    });
}

TEST_F(Rabbits, NoMoreThanEightRabbitsAreEverGold) {
    // The whole case on one low stack (spawns keep the addresses of locals).
    castle_world::on_low_stack([&] {
        save_word(1) = kRabbitsOutBit;
        castle_world::give_stars(90);
        SetRabbitKeyBit(2, 0);  // the key is owned: the rabbit may be gold
        for (u32 held : {0u, 6u, 8u}) {
            SCOPED_TRACE(held);
            save_word(2) = 0;
            for (u32 n = 0; n < held; ++n) AddStarKey();
            castle_world::registration_pass();  // the next level's module start
            game_random_word() = 0x1234567;
            int gold = 0;
            for (int n = 0; n < 60; ++n) {
                daHopsel_c* r = rabbit(2, 0);
                ASSERT_NE(r, nullptr);
                gold += r->gold;
                EXPECT_EQ(r->skin, r->gold ? 5 : 1);
                r->MarkForDestruction();
                castle_world::frames(1);
            }
            // The module start took the held star keys as the counter.
            EXPECT_LE(gold, int(8 - held));
            if (held == 0) EXPECT_GT(gold, 0) << "one in eight becomes gold from 81 stars";
            if (held == 6) EXPECT_EQ(gold, 2);
            EXPECT_LE(rabbit_gold_counter(), 8);
        }
    });
}

TEST_F(Rabbits, TheFlightRadiusAndTheKindsThatStayBelow) {
    // The whole case on one low stack (spawns keep the addresses of locals).
    castle_world::on_low_stack([&] {
        struct Case {
            const char* name;
            u32 kind, character;
            fx32 distance, above;
            bool flees;
        };
        const Case cases[] = {
            {"900 from a rabbit", 2, 0, 900, 0, true},
            {"1100 from a rabbit", 2, 0, 1100, 0, false},
            {"900 from kind 7", 7, 0, 900, 0, false},
            {"700 from kind 7", 7, 0, 700, 0, true},
            {"kind 1, the player 150 above", 1, 0, 500, 150, false},
            {"kind 1, the player 50 above", 1, 0, 500, 50, true},
            {"kind 4 of character 1, 150 above", 4, 1, 500, 150, false},
            {"kind 4 of character 0, 150 above", 4, 0, 500, 150, true},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            save_word(1) = kRabbitsOutBit;
            save_word(2) = 0x20000;  // the briefing begun: kind 7 does not wait
            player()->mCharacter = u8(c.character);
            player()->position = {0, 0, 5000 * kWhole};
            daHopsel_c* r = rabbit(c.kind, c.character);
            ASSERT_NE(r, nullptr);
            castle_world::frames(2);
            ASSERT_EQ(r->StateId(), kRabbitIdle);
            player()->position = {r->position.x + c.distance * kWhole, r->position.y + c.above * kWhole, r->position.z};
            castle_world::frames(1);
            EXPECT_EQ(r->StateId() != kRabbitIdle, c.flees) << int(r->StateId());
            r->MarkForDestruction();
            castle_world::frames(1);
        }
    });
}

// The player taking up the talk the rabbit asks for (its interaction state
// with the rabbit as partner, at the talk's start), then leaving it.
void partner_talk(Player* p, dActor_c* partner) {
    castle_world::player_state(p, ST_TALK);
    p->mTalkActor = partner;
    p->mTalkActorId = Player::LinkId(partner);
    p->mStep = 0;
}

TEST_F(Rabbits, ACaughtRabbitHandsOverItsKeyOnceThenOnlyTalks) {
    // The whole case on one low stack (spawns keep the addresses of locals).
    castle_world::on_low_stack([&] {
        save_word(1) = kRabbitsOutBit;
        Player* p = player();
        p->position = {0, 0, 5000 * kWhole};
        daHopsel_c* r = rabbit(2, 0);
        ASSERT_NE(r, nullptr);
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            const int keys_before = int(castle_world::all(kProfileRabbitKey).size());
            // Picked up and put down again: held, then caught.
            r->actorFlags |= kEnemyGrabbed;
            castle_world::frames(1);
            EXPECT_EQ(r->StateId(), kRabbitCaught);
            EXPECT_EQ(r->mode, 2);
            EXPECT_EQ(r->catcher.get(), p);
            r->actorFlags &= ~kEnemyGrabbed;
            partner_talk(p, r);
            castle_world::frames(40);  // it turns toward the player and talks
            ASSERT_EQ(r->StateId(), kRabbitCaught);
            EXPECT_EQ(r->step, 1) << "the caught talk";
            EXPECT_TRUE(p->IsInState(ST_TALK));
            EXPECT_EQ(p->mEventMessage, round == 0 ? 283 : 287) << "the key not owned, then owned";
            castle_world::player_state(p, ST_WAIT);  // the talk ends
            castle_world::frames(2);
            EXPECT_EQ(r->StateId(), kRabbitFree);
            const int keys = int(castle_world::all(kProfileRabbitKey).size()) - keys_before;
            EXPECT_EQ(keys, round == 0 ? 1 : 0) << "the key once";
            if (round == 0) {
                ASSERT_FALSE(castle_world::all(kProfileRabbitKey).empty());
                dActor_c* key = castle_world::all(kProfileRabbitKey).back();
                EXPECT_EQ(key->param, 2u) << "its kind";
                EXPECT_EQ(static_cast<RabbitKey*>(key)->source, s32(r->serialId));
                key->MarkForDestruction();
                SetRabbitKeyBit(2, 0);  // what collecting the key records
                castle_world::frames(1);
            }
            p->mStateFlags = 0;
        }
    });
}

}  // namespace
