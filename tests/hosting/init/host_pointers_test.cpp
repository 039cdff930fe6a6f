// The host-pointer check of the level bring-up: what passes, and the line of
// the first word of each table that is not a host pointer.
#include <csignal>
#include <cstdio>
#include <string>

#include "hal/cartridge/fs_requests.h"
#include "hosting/init/init_services.h"
#include "hosting/init/static_inits.h"
#include "hosting/p32.h"
#include "tests/support/fresh_process.h"
#include "tests/support/game_data_fixture.h"

// The card command table as these tests fill it; the camera script's command
// table is the camera's own (its handlers' host addresses); the script table
// and the shared-model table are the game data's, bound under their keys for
// the whole program (their slots are their words).
u32 g_words[4][12];
HostPointerSlot g_slots[4][12];
int g_counts[4] = {9, 39 > 12 ? 12 : 39, 6, 12};
HostPointerSlots slots_of(int t) {
    for (int i = 0; i < g_counts[t]; ++i) g_slots[t][i] = {0x02086758u + 4u * i + 0x100000u * t, &g_words[t][i]};
    return {g_slots[t], g_counts[t]};
}
namespace {
struct Bound {
    Bound() {
        tables().bind("cutscene.scripts", g_words[2], 6 * sizeof(u32));
        tables().bind("level.shared_model_table", g_words[3], 12 * sizeof(u32));
    }
    static TestGameData& tables() {
        static TestGameData data;
        return data;
    }
} g_bound;
std::string script_slot_line() {
    char line[128];
    std::snprintf(line, sizeof line,
                  "^FATAL: tarko script table slot 5 \\(ROM %08x\\) holds 023fffff, not a host pointer\n$",
                  p32_narrow(&g_words[2][5]));
    return line;
}
std::string camera_slot_line(int command) {
    char line[128];
    std::snprintf(line, sizeof line,
                  "^FATAL: camera script record %08x \\(command %d\\) holds 01ff0000, not a host pointer\n$",
                  camera_script_record_slots().slots[command].console_address, command);
    return line;
}
// The camera's command word of a command, as the game's table holds it.
u32& camera_command_word(int command) { return *const_cast<u32*>(camera_script_record_slots().slots[command].word); }
std::string model_slot_line() {
    char line[128];
    std::snprintf(line, sizeof line,
                  "^FATAL: shared-model table slot 3 \\(ov002 %08x\\) holds 02140000, not a host pointer\n$",
                  p32_narrow(&g_words[3][3]));
    return line;
}
}  // namespace

namespace {

// The card command table is the file system's own default command table: its
// words are the handlers the program was built with.
void fill_good() {
    const u32 good[] = {0x10001000, 0x02400000, 0x01FEFFFC, 0x30000000};
    for (auto& table : g_words)
        for (int i = 0; i < 12; ++i) table[i] = good[i % 4];
}
void plant(int table, int slot, u32 value) {
    if (table == 0)
        fs_default_commands[slot] = Fn32<FsCommandFn>::from_raw(value);
    else if (table == 1)
        camera_command_word(slot) = value;
    else
        g_words[table][slot] = value;
}

TEST(HostPointerCheck, HostPointersAboveAndBelowTheConsoleWindowPass) {
    fill_good();
    host_pointer_table_check();
    SUCCEED();
}

// The card command table's nine slots are the default command table's words,
// at their cartridge addresses.
TEST(HostPointerCheck, TheCardCommandTableIsTheFileSystemsCommandTable) {
    const HostPointerSlots card = card_command_table_slots();
    ASSERT_EQ(card.count, 9);
    for (int i = 0; i < card.count; ++i) {
        EXPECT_EQ(card.slots[i].console_address, 0x02086758u + 4u * u32(i)) << i;
        EXPECT_EQ(card.slots[i].word, &fs_default_commands[i].raw) << i;
        EXPECT_NE(*card.slots[i].word, 0u) << i;
    }
}

TEST(HostPointerCheck, TheFirstWordThatIsNoHostPointerIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        int table, slot;
        u32 value;
        const char* line;
    } cases[] = {
        {0, 4, 0, "^FATAL: card command table word 02086768 holds 00000000, not a host pointer\n$"},
        {1, 2, 0x01FF0000, nullptr},
        {2, 5, 0x023FFFFF, nullptr},
        {3, 3, 0x02140000, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                fill_good();
                plant(c.table, c.slot, c.value);
                g_words[3][11] = 0;  // a later table's bad word is not reached first
                if (c.table == 3) g_words[3][11] = 0x10000000;
                host_pointer_table_check();
                std::_Exit(0);
            },
            testing::KilledBySignal(SIGABRT),
            c.line         ? std::string(c.line)
            : c.table == 1 ? camera_slot_line(c.slot)
            : c.table == 2 ? script_slot_line()
                           : model_slot_line());
    }
}

}  // namespace
