// The counted state-table seats over small tables of the test's making bound
// under the census's keys: the check seats a matching pair with its cell's
// wrapper and stops at the first pair that differs (a wrong word, or the
// right word with adjustment 1) with the exact line, the rows before it
// seated; a registration runs once; the wrappers count; and the census file
// is written at the report as VORNAX_SEAT4_LOG says.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/env.h"
#include "src/minigames/hosting/seat4.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/run_vornax.h"

namespace {

// Coin's two tables (cells 5-8 and 9-13) as the static constructors leave
// them, and the cartridge's words of all 80 cells (only Coin's matter here).
struct CoinTables {
    Seat4Pair first[4] = {{0x020DC294, 0}, {0x020DC1C4, 0}, {0x020DC154, 0}, {0x020DBF7C, 0}};
    Seat4Pair second[5] = {{0x020DC6D0, 0}, {0x020DC5C4, 0}, {0x020DC4C8, 0}, {0x020DC4B0, 0}, {0x020DC414, 0}};
    u32 words[kSeat4Cells] = {};
    TestGameData data;
    CoinTables() {
        for (u32 c = 0; c < 4; ++c) words[5 + c] = first[c].function;
        for (u32 c = 0; c < 5; ++c) words[9 + c] = second[c].function;
        data.bind("mg.seat4.table_021417c8", first).bind("mg.seat4.table_021417e8", second).bind("mg.seat4.words", words);
    }
};

TEST(Seat4Check, TheRegistrationSeatsEachCellWithItsWrapperOnce) {
    CoinTables t;
    seat4_register_dScMgCoin_c();
    for (u32 c = 0; c < 4; ++c) {
        EXPECT_EQ(t.first[c].function, seat4_cell_entry(5 + c)) << c;
        EXPECT_EQ(t.first[c].adjustment, 0);
    }
    for (u32 c = 0; c < 5; ++c) EXPECT_EQ(t.second[c].function, seat4_cell_entry(9 + c)) << c;
    // A second registration looks at nothing: a pair put back to the
    // cartridge's word stays so.
    t.first[1].function = 0x020DC1C4;
    seat4_register_dScMgCoin_c();
    EXPECT_EQ(t.first[1].function, 0x020DC1C4u);
}

// The wrapper of a seated cell counts each call; the cells of one table are
// counted apart.
TEST(Seat4Check, AWrapperCountsItsCell) {
    CoinTables t;
    seat4_register_dScMgCoin_c();
    auto call = [](u32 word) { reinterpret_cast<void (*)(void*, s32)>(static_cast<uintptr_t>(word))(nullptr, 0); };
    for (int i = 0; i < 3; ++i) call(t.second[2].function);
    call(t.second[0].function);
    EXPECT_EQ(seat4_cell_count(11), 3u);
    EXPECT_EQ(seat4_cell_count(9), 1u);
    EXPECT_EQ(seat4_cell_count(10), 0u);
}

// The handler that shows, as the check aborts, what row 0 holds.
Seat4Pair* g_row0;
void show_row0(int) {
    char line[64];
    const int n = std::snprintf(line, sizeof line, "row0=%08x\n", g_row0->function);
    (void)!write(2, line, static_cast<size_t>(n));
    _exit(1);
}

TEST(Seat4CheckDeathTest, APairThatDiffersStopsTheProcessWithItsLineTheRowsBeforeItSeated) {
    struct Case {
        const char* what;
        u32 function;
        s32 adjustment;
        const char* line;
    };
    const Case cases[] = {
        {"the right word, adjustment 1", 0x020DC1C4, 1,
         "FATAL: dScMgCoin_c state table 021417c8 slot 1: the sinit left 020dc1c4/1, the ROM's own pairs say "
         "020dc1c4/0 -- WRONG BYTES"},
        {"another word", 0x020DC1C0, 0,
         "FATAL: dScMgCoin_c state table 021417c8 slot 1: the sinit left 020dc1c0/0, the ROM's own pairs say "
         "020dc1c4/0 -- WRONG BYTES"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CoinTables t;
        t.first[1] = {c.function, c.adjustment};
        g_row0 = &t.first[0];
        char seated[16];
        std::snprintf(seated, sizeof seated, "%08x", seat4_cell_entry(5));
        EXPECT_DEATH(
            {
                std::signal(SIGABRT, &show_row0);
                seat4_register_dScMgCoin_c();
            },
            std::string(c.line) + "\n(.|\n)*row0=" + seated);
    }
}

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Seat4Census, TheFileHoldsNineteenLinesInTableOrderAndACellsHits) {
    TempDir dir;
    const std::string path = dir.path() + "/seat4.log";
    env_unset("VORNAX_SCENE");
    // Curling's one table: its first two cells called 370 times, the third never.
    for (int i = 0; i < 370; ++i) {
        reinterpret_cast<void (*)(void*, s32)>(static_cast<uintptr_t>(seat4_cell_entry(14)))(nullptr, 0);
        reinterpret_cast<void (*)(void*, s32)>(static_cast<uintptr_t>(seat4_cell_entry(15)))(nullptr, 0);
    }
    env_set("VORNAX_SEAT4_LOG", path.c_str());
    seat4_census_report();
    seat4_census_report();  // appended: two exits, two sets of lines
    const std::string text = read_file(path);
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 2 * kSeat4Tables) << text;
    const Seat4CensusRow* rows = seat4_census_rows();
    for (u32 i = 0; i < 2 * kSeat4Tables; ++i) {
        const Seat4CensusRow& r = rows[i % kSeat4Tables];
        const std::string head = std::string("seat4 scene=? table=") + r.table_name + " class=" + r.class_name +
                                 " cells=" + std::to_string(r.cells) + " live=";
        EXPECT_EQ(lines[i].rfind(head, 0), 0u) << lines[i];
    }
    EXPECT_EQ(lines[3], "seat4 scene=? table=021418c0 class=dScMgCurling_c cells=3 live=2 routed=740 hits=370,370,0");
    EXPECT_EQ(lines[0], "seat4 scene=? table=02141708 class=dScMgBomroom_c cells=5 live=0 routed=0 hits=0,0,0,0,0");
    EXPECT_EQ(lines[15],
              "seat4 scene=? table=02142440 class=dScMgMemory2_c cells=10 live=0 routed=0 hits=0,0,0,0,0,0,0,0,0,0");
}

TEST(Seat4Census, TheSceneFieldIsTheSceneRunsAndNothingIsWrittenUnsetEmptyOrUnopenable) {
    TempDir dir;
    const std::string path = dir.path() + "/seat4.log";
    env_set("VORNAX_SCENE", "378");
    env_set("VORNAX_SEAT4_LOG", path.c_str());
    seat4_census_report();
    EXPECT_EQ(read_file(path).rfind("seat4 scene=378 table=02141708 class=dScMgBomroom_c cells=5 ", 0), 0u);
    const std::string other = dir.path() + "/other.log";
    env_unset("VORNAX_SEAT4_LOG");
    seat4_census_report();
    env_set("VORNAX_SEAT4_LOG", "");
    seat4_census_report();
    EXPECT_NE(access(other.c_str(), F_OK), 0);
    env_set("VORNAX_SEAT4_LOG", (dir.path() + "/no/such/folder/seat4.log").c_str());
    seat4_census_report();  // silent, no crash
    env_unset("VORNAX_SEAT4_LOG");
    env_unset("VORNAX_SCENE");
}

}  // namespace
