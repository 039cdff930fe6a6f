// The seat lists' walks and the framework's list: a word takes the seat of
// the first row with its console word; a raw word is one in console main
// memory; each of the framework list's 28 seats counts its entry in the
// shared counters at its slot and answers as the framework's body does.
#include <gtest/gtest.h>

#include <set>

#include "hosting/p32.h"
#include "src/minigames/framework/mg_base.h"
#include "src/minigames/hosting/mg_seat_lists.h"

namespace {

TEST(MgSeatWords, AWordTakesTheSeatOfTheFirstRowWithItsConsoleWord) {
    const MgSeatRow rows[] = {{0x02000010, 0x10000001}, {0x02000010, 0x10000002}, {0x02000020, 0x10000003}};
    u32 table[] = {0x02000010, 0x02000020, 0x02000030, 0x02000010, 0x10000004};
    EXPECT_EQ(mg_seat_words(table, 5, rows), 3u);
    const u32 seated[] = {0x10000001, 0x10000003, 0x02000030, 0x10000001, 0x10000004};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(table[k], seated[k]) << k;
    EXPECT_EQ(mg_count_raw_words(table, 5), 1u);
}

TEST(MgSeatWords, ARawWordIsOneInConsoleMainMemory) {
    const struct {
        u32 word;
        bool raw;
    } cases[] = {{0x01FFFFFF, false}, {0x02000000, true}, {0x020B0930, true}, {0x023FFFFF, true},
                 {0x02400000, false}, {0, false},         {0x10400000, false}};
    for (auto c : cases) {
        EXPECT_EQ(mg_word_is_raw(c.word), c.raw) << std::hex << c.word;
        EXPECT_EQ(mg_count_raw_words(&c.word, 1), c.raw ? 1u : 0u);
    }
}

// The framework list's slots by console word, and what the seats of the
// framework's constant bodies answer.
TEST(MgFrameworkSeatList, EachSeatCountsAtItsSlotAndAnswersAsTheFrameworksBody) {
    const MgSeatList list = mg_framework_seat_list();
    ASSERT_EQ(list.size(), 28u);
    std::set<u32> consoles;
    for (const MgSeatRow& r : list) {
        EXPECT_TRUE(mg_word_is_raw(r.console)) << std::hex << r.console;
        EXPECT_TRUE(seat_word_is_host_entry(r.seat));
        consoles.insert(r.console);
    }
    EXPECT_EQ(consoles.size(), 28u) << "no console word twice";
    const struct {
        int slot;
        u32 console;
        s32 answer;
    } constants[] = {{6, 0x020B0618, 1},  {9, 0x020B04EC, 1},  {22, 0x020AE198, 1}, {23, 0x020AE1A0, 1},
                     {20, 0x020B2990, 0}, {21, 0x020B298C, 0}, {26, 0x020B04E0, 0}};
    // A scene record; the constant bodies read nothing of it.
    alignas(8) static u8 scene[sizeof(dScMgBase_c)];
    for (auto c : constants) {
        SCOPED_TRACE(c.slot);
        u32 word = c.console;
        ASSERT_TRUE(mg_seat_word(word, list));
        const u32 before = mg_shared_hits().hit[c.slot];
        auto* seat = reinterpret_cast<s32 (*)(void*)>(static_cast<uintptr_t>(word));
        EXPECT_EQ(seat(scene), c.answer);
        EXPECT_EQ(mg_shared_hits().hit[c.slot], before + 1);
    }
    // The base restart (slot 18) does nothing and the pending-destroy slot
    // (12) answers no.
    u32 restart = 0x020B299C, pending = 0x020B04E8;
    ASSERT_TRUE(mg_seat_word(restart, list));
    ASSERT_TRUE(mg_seat_word(pending, list));
    reinterpret_cast<void (*)(void*, s32)>(static_cast<uintptr_t>(restart))(scene, 3);
    EXPECT_FALSE(reinterpret_cast<bool (*)(void*)>(static_cast<uintptr_t>(pending))(scene));
    EXPECT_EQ(mg_shared_hits().hit[18], 1u);
    EXPECT_EQ(mg_shared_hits().hit[12], 1u);
}

}  // namespace
