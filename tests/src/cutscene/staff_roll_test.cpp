// The native staff roll's start: the credits script the game data names is
// queued as the pending script, and the seven-byte entry that names it holds
// 6, 0, 1 and the script's address, unaligned; game data without a credits
// script queues nothing and leaves both alone.
#include <gtest/gtest.h>

#include <cstring>

#include "hosting/p32.h"
#include "src/cutscene/tarko_script.h"
#include "src/game_services.h"
#include "tests/support/game_data_fixture.h"

namespace {

u8 g_credits[16] = {1, 2, 3, 4};
u8 g_entry[7];

TEST(StaffRoll, TheCreditsScriptIsQueuedAndItsEntryWritten) {
    tarko_reset_for_tests();
    std::memset(g_entry, 0xEE, sizeof g_entry);
    TestGameData data;
    data.bind("cutscene.script.credits", g_credits).bind("cutscene.staff_roll_entry", g_entry);
    EXPECT_EQ(staff_roll_queue(), static_cast<void*>(g_credits));
    const u32 address = p32_narrow(g_credits);
    EXPECT_EQ(cutscene_pending_word(), address);
    const u8 want[7] = {6, 0, 1, u8(address), u8(address >> 8), u8(address >> 16), u8(address >> 24)};
    EXPECT_EQ(std::memcmp(g_entry, want, sizeof want), 0);
    tarko_reset_for_tests();
}

TEST(StaffRoll, WithoutACreditsScriptNothingIsQueued) {
    tarko_reset_for_tests();
    cutscene_pending_word() = 0x1234;
    std::memset(g_entry, 0xEE, sizeof g_entry);
    TestGameData data;
    data.bind("cutscene.staff_roll_entry", g_entry);
    EXPECT_EQ(staff_roll_queue(), nullptr);
    EXPECT_EQ(cutscene_pending_word(), 0x1234u);
    for (u8 b : g_entry) EXPECT_EQ(b, 0xEE);
    tarko_reset_for_tests();
}

}  // namespace
