// The rabbit key through the registry's rows and the frame: its rise before
// any homing, the homing and the collection with its save effect by kind and
// by the collector's character number (a parameter word with high bits sets
// only its own bit), and the question that leads to the minigame menu or
// ends the talk.
#include <gtest/gtest.h>

#include "src/actors/castle/rabbit_key.h"
#include "src/player/player.h"
#include "tests/src/actors/castle/castle_world.h"

namespace {

using castle_world::kWhole;
using castle_world::player;
using castle_world::save_word;

struct RabbitKeys : castle_world::World {
    static RabbitKey* key(u32 kind, Vec3 at) {
        return static_cast<RabbitKey*>(castle_world::spawn(kProfileRabbitKey, kind, at));
    }
    // Runs frames until the key is collected (at most `most`).
    static int until_collect(RabbitKey* k, int most) {
        int n = 0;
        while (k->StateId() != kRabbitKeyCollect && n < most) {
            castle_world::frames(1);
            ++n;
        }
        return n;
    }
};

TEST_F(RabbitKeys, TheKeyRisesTenFramesBeforeItHomesIn) {
    // The whole case on one low stack (spawns keep the addresses of locals).
    castle_world::on_low_stack([&] {
        player()->position = {400 * kWhole, 0, 0};
        RabbitKey* k = key(3, {0, 200 * kWhole, 0});
        ASSERT_NE(k, nullptr);
        const fx32 x0 = k->position.x;
        castle_world::frames(7);  // with the spawn's frames: within the rise
        EXPECT_EQ(k->velocity.x, 0) << "no homing during the rise";
        EXPECT_EQ(k->position.x, x0);
        EXPECT_GT(k->position.y, 200 * kWhole) << "rising";
        castle_world::frames(5);
        EXPECT_GT(k->velocity.x, 0) << "homing toward the player";
        EXPECT_LT(until_collect(k, 600), 600);
        EXPECT_EQ(k->target.get(), player());
    });
}

TEST_F(RabbitKeys, ACollectedKeyGrantsItsBitOnce) {
    // The whole case on one low stack (spawns keep the addresses of locals).
    castle_world::on_low_stack([&] {
        struct Case {
            const char* name;
            u32 kind;
            u32 player_param;
            u32 word1, word3;
        };
        const Case cases[] = {
            {"kind 3 by character 2", 3, 2, 0, 1u << 14},
            {"a parameter word with high bits", 3, 0x2A02, 0, 1u << 14},
            {"kind 0 by character 0", 0, 0, 0, 1u << 0},
            {"kind 6 by character 3", 6, 3, 0, 1u << 27},
            {"a character number past 3", 2, 5, 0, 0},
            {"the kind-7 key", 7, 1, 0x40, 0},
            {"a star key", kStarKeyKind, 1, 0x80, 0},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            save_word(1) = save_word(3) = 0;
            player()->param = c.player_param;
            player()->position = {0, 0, 0};
            castle_world::player_state(player(), ST_WAIT);
            RabbitKey* k = key(c.kind, {0, 150 * kWhole, 0});
            ASSERT_NE(k, nullptr);
            ASSERT_LT(until_collect(k, 600), 600);
            EXPECT_EQ(save_word(1), c.word1);
            EXPECT_EQ(save_word(3), c.word3);
            EXPECT_EQ(player()->mSpecialKind, 2) << "the pick-up pose";
            EXPECT_EQ(player()->mEventMessage, c.kind == kStarKeyKind ? 329 : c.kind == 7 ? 396 : 393);
            castle_world::frames(3);
            EXPECT_EQ(save_word(1), c.word1) << "once";
            EXPECT_EQ(save_word(3), c.word3) << "once";
            k->MarkForDestruction();
            castle_world::frames(1);
        }
    });
}

TEST_F(RabbitKeys, TheQuestionLeadsToTheMinigameMenuOrEndsTheTalk) {
    // The whole case on one low stack (spawns keep the addresses of locals).
    castle_world::on_low_stack([&] {
        for (u8 answer : {2, 3}) {
            SCOPED_TRACE(answer);
            castle_world::menu_mode() = castle_world::kNoMenu;
            RabbitKey* k = key(1, {0, 150 * kWhole, 0});
            ASSERT_NE(k, nullptr);
            ASSERT_LT(until_collect(k, 600), 600);
            const u32 serial = k->serialId;
            castle_world::set_text_box({1, 7, 0});  // the pick-up message shows
            castle_world::frames(3);
            EXPECT_EQ(k->step, 1);
            castle_world::set_text_box({0, 0, answer});
            castle_world::frames(1);
            if (answer == 2) {
                EXPECT_EQ(k->step, 3) << "the menu's message box";
                castle_world::set_text_box({1, 0, 0});
                castle_world::frames(1);
                castle_world::set_text_box({0, 0, 0});
                castle_world::frames(1);
                EXPECT_EQ(castle_world::menu_mode(), 1u) << "the menu, opened from a level";
            } else {
                EXPECT_EQ(castle_world::menu_mode(), castle_world::kNoMenu) << "no menu";
            }
            castle_world::frames(1);
            EXPECT_EQ(dActor_c::FindWithUniqueId(serial), nullptr) << "the key went";
        }
    });
}

}  // namespace
