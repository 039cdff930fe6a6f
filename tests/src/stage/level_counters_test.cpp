// The bring-up's reset of the per-level counters: every counter back to zero
// and the level's model scale word at the unit scale.
#include <gtest/gtest.h>

#include "src/game_services.h"
#include "src/player/player_model_probes.h"
#include "src/stage/stage_services.h"

namespace {

TEST(LevelCounters, TheBringUpResetsEveryCounterAndTheScaleWord) {
    for (int i = 0; i < 48; ++i) defeated_object_table()[i] = 0x100u + u32(i);
    red_coin_word() = 7;
    for (int p = 0; p < 16; ++p) {
        *player_coin_count(p) = 50 + p;
        *player_silver_stars(p) = 3;
        *player_red_coins(p) = 4;
    }
    level_model_scale_set(0x2000);
    level_counters_reset();
    for (int i = 0; i < 48; ++i) EXPECT_EQ(defeated_object_table()[i], 0u) << i;
    EXPECT_EQ(red_coin_word(), 0u);
    for (int p = 0; p < 16; ++p) {
        EXPECT_EQ(*player_coin_count(p), 0) << p;
        EXPECT_EQ(*player_silver_stars(p), 0) << p;
        EXPECT_EQ(*player_red_coins(p), 0) << p;
    }
    EXPECT_EQ(level_model_scale(), 4096);
}

}  // namespace
