// The traps of the words a fill left raw: each raw word takes its slot's
// trap and is kept beside it; a table trapped again keeps its words; the
// unseated count takes in the trapped words as the raw ones.
#include <gtest/gtest.h>

#include "src/minigames/hosting/mg_raw_traps.h"
#include "src/minigames/hosting/mg_seat_lists.h"

namespace {

TEST(MgRawTraps, EachRawWordTakesItsSlotsTrapAndIsKept) {
    static u32 table[4] = {0x020B0000, 0x10000000, 0x02100004, 0};
    EXPECT_EQ(mg_count_unseated(table, 4), 2u);
    EXPECT_EQ(mg_trap_raw_words(table, 4, "dScMgTest_c"), 2u);
    EXPECT_EQ(table[0], mg_raw_trap_word(0));
    EXPECT_EQ(table[1], 0x10000000u);
    EXPECT_EQ(table[2], mg_raw_trap_word(2));
    EXPECT_EQ(table[3], 0u);
    EXPECT_EQ(mg_trapped_word(table, 0), 0x020B0000u);
    EXPECT_EQ(mg_trapped_word(table, 2), 0x02100004u);
    EXPECT_EQ(mg_trapped_word(table, 1), 0u);
    EXPECT_EQ(mg_count_raw_words(table, 4), 0u);
    EXPECT_EQ(mg_count_unseated(table, 4), 2u) << "a trap is no seat";
    // Trapped again: nothing raw is left, and the kept words stay.
    EXPECT_EQ(mg_trap_raw_words(table, 4, "dScMgTest_c"), 0u);
    EXPECT_EQ(mg_trapped_word(table, 2), 0x02100004u);
    EXPECT_EQ(mg_count_unseated(table, 4), 2u);
}

}  // namespace
