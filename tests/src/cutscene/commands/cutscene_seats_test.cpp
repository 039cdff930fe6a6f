// The cutscene code's start-up checks on synthetic game data: every word that
// differs from the cartridge's stops the program with its exact "FATAL:" line
// (death tests in a fresh process); good words are seated; the common
// module's pointer seat counts what it found; the scripts' parameters are
// relinked inside the records they name; the overlay-7 trap; the census and
// report lines the switches ask for.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hosting/static_init.h"
#include "src/cutscene/cutscene_seats.h"
#include "src/cutscene/cutscene_services.h"
#include "src/cutscene/ending_star_screen.h"
#include "src/cutscene/script_commands.h"
#include "src/cutscene/tarko_script.h"
#include "tests/src/cutscene/commands/cutscene_world.h"
#include "tests/support/game_data_fixture.h"

using namespace cutscene_world;

namespace {

// The game data the checks read, bound under its keys by each test that
// wants it (the common module's pointer rows are the build tables' and stand
// in here).
u32 g_simple[6], g_animated[7], g_simple_rom[6], g_animated_rom[7];
u32 g_pointer_words[3];
std::vector<PointerSeatRow> g_pointer_rows;
StateMemberFn g_cells[69];
u32 g_cell_words[69], g_cell_copies[69];
u32 g_dcc_words[97];
u32& g_trap_word = g_dcc_words[0x180 / 4];
u32 g_relinks[1][3];
std::vector<u8> g_record_bytes;

TestGameData& data() {
    static TestGameData d;
    return d;
}

void reset_data() {
    data().clear();
    g_pointer_rows.clear();
    cutscene_seats_reset_for_tests();
}

void model_tables_on() {
    data().bind("cutscene.simple_model_table", g_simple)
        .bind("cutscene.simple_model_relocs", g_simple_rom)
        .bind("cutscene.animated_model_table", g_animated)
        .bind("cutscene.animated_model_relocs", g_animated_rom);
}
// All 69 cells good: cell i holds its cartridge word 0x020c1000 + 4i and is
// copied to 0x02111000 + 8i.
void good_cells() {
    for (u32 i = 0; i < 69; ++i) {
        g_cell_words[i] = 0x020c1000 + 4 * i;
        g_cell_copies[i] = 0x02111000 + 8 * i;
        g_cells[i] = {g_cell_words[i], 0};
    }
    data()
        .bind("ending.state_cells", g_cells)
        .bind("ending.state_cell_words", g_cell_words)
        .bind("ending.state_cell_copies", g_cell_copies);
}
void trap_on() { data().bind("cutscene.intro_dcc_words", g_dcc_words); }

struct Seats : World {
    void SetUp() override {
        reset_data();
        World::SetUp();
        // The registration pass has run the cast's seat on no data: the
        // checks start again from their once flags.
        cutscene_seats_reset_for_tests();
    }
    // The tables bound here are this file's: the next test of the program
    // finds neither them nor the seats' once flags.
    void TearDown() override {
        World::TearDown();
        reset_data();
    }
};

// The cartridge's words of both command tables, and the image holding them.
void good_records() {
    image_records_on(true);
    for (ScriptTable t : {ScriptTable::Player, ScriptTable::Cast})
        for (u32 i = 0; i < script_command_count(t); ++i) {
            rom_words(t)[i] = 0x0210a000 + 8 * i;
            records(t)[i] = {rom_words(t)[i], 0};
        }
}

void seat_with_wrong_player_record() {
    good_records();
    records(ScriptTable::Player)[3].function = 0x0210a019;
    port_tarko_command_seat();
}
void seat_with_adjusted_cast_record() {
    good_records();
    records(ScriptTable::Cast)[5].adjustment = 4;
    port_tarko_command_seat();
}
void seat_twice() {
    good_records();
    port_tarko_command_seat();
    script_commands_reset_for_tests();  // as if the seat ran again in this process
    port_tarko_command_seat();
}

TEST_F(Seats, AWrongCommandRecordStopsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(seat_with_wrong_player_record(),
                 "FATAL: tarko command 3 \\(0210a0dc\\): the ov002 mount holds 0210a019/0, the ROM's own record says "
                 "0210a018/0 -- WRONG BYTES");
    EXPECT_DEATH(seat_with_adjusted_cast_record(),
                 "FATAL: cutscene-object command 5 \\(0210b628\\): the ov002 mount holds 0210a028/4, the ROM's own record "
                 "says 0210a028/0 -- WRONG BYTES");
    // A record that already holds its host thunk is a second seating.
    EXPECT_DEATH(seat_twice(), "FATAL: tarko command 0 \\(0210a14c\\): the ov002 mount holds [0-9a-f]{8}/0, the ROM's own "
                               "record says 0210a000/0 -- WRONG BYTES");
}

void seat_wrong_model_slot(bool animated) {
    model_tables_on();
    for (int i = 0; i < 7; ++i) g_animated[i] = g_animated_rom[i] = 0x020a0000 + 4 * i;
    for (int i = 0; i < 6; ++i) g_simple[i] = g_simple_rom[i] = 0x020b0000 + 4 * i;
    if (animated)
        g_animated[6] = 0x12345678;
    else
        g_simple[2] = 0x0badf00d;
    cutscene_object_tables_seat();
}
void seat_pointer(u32 value) {
    g_pointer_words[0] = value;
    g_pointer_rows = {{&g_pointer_words[0], 0x0210bcf0, 0x41000000, "data_ov002_0210bcf0+0x4"}};
    cutscene_object_tables_seat();
}
// Cell 17 is row 2 of the sixth source table (2 + 3 + 3 + 3 + 4 rows before it).
void seat_wrong_cell() {
    good_cells();
    g_cells[17].function = 0x020c1045;
    port_cutscene_state_seat();
}
void seat_wrong_trap() {
    trap_on();
    g_trap_word = 0x12345678;
    intro_dcc_trap_seat();
}
void call_trap() {
    trap_on();
    g_trap_word = 0x020c020c;
    intro_dcc_trap_seat();
    reinterpret_cast<void (*)()>(static_cast<uintptr_t>(g_trap_word))();
}

TEST_F(Seats, TheOtherSeatsStopOnAWrongWord) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(seat_wrong_model_slot(false),
                 "FATAL: CUTSCENE_OBJECT Model vtable slot \\+0x08 Model::DoSetFile: the mount holds 0badf00d, the ROM's "
                 "own reloc says 020b0008 -- WRONG BYTES");
    EXPECT_DEATH(seat_wrong_model_slot(true),
                 "FATAL: CUTSCENE_OBJECT ModelAnim vtable slot \\+0x18 ModelAnim::Virtual18: the mount holds 12345678, "
                 "the ROM's own reloc says 020a0018 -- WRONG BYTES");
    EXPECT_DEATH(seat_pointer(0x02001234),
                 "FATAL: ov002 mount data_ov002_0210bcf0\\+0x4: holds 02001234, the ROM's own reloc says 0210bcf0 -- "
                 "WRONG BYTES");
    EXPECT_DEATH(seat_wrong_cell(),
                 "FATAL: data_ov002_02111088 \\(the source record data_ov002_02110e9c\\[2\\] is copied from\\) holds "
                 "020c1045/0, the cartridge's own record says 020c1044/0 -- WRONG BYTES");
    EXPECT_DEATH(seat_wrong_trap(), "FATAL: data_02089dcc\\+0x180 holds 12345678, the ROM says 020c020c -- WRONG BYTES");
    EXPECT_DEATH(call_trap(),
                 "UNHOSTED: data_02089dcc\\+0x180 calls func_ov007_020c020c, which is not hosted. It is ov007 territory");
}

TEST_F(Seats, GoodWordsAreSeated) {
    model_tables_on();
    for (int i = 0; i < 7; ++i) g_animated[i] = g_animated_rom[i] = 0x020a0000 + 4 * i;
    for (int i = 0; i < 6; ++i) g_simple[i] = g_simple_rom[i] = 0x020b0000 + 4 * i;
    // One word to seat, one the emitter relocated, one null.
    g_pointer_words[0] = 0x0210bcf0;
    g_pointer_words[1] = 0x41000010;
    g_pointer_words[2] = 0;
    g_pointer_rows = {{&g_pointer_words[0], 0x0210bcf0, 0x41000000, "g_profile_DEMO+0x0"},
                      {&g_pointer_words[1], 0x0210bd00, 0x41000010, "data_ov002_0210bd00+0x0"},
                      {&g_pointer_words[2], 0x0210bd10, 0x41000020, "data_ov002_0210bd10+0x0"}};
    // The switch is read once a process: the seat's line is read from a
    // process of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("VORNAX_INTRO_WATCH", "1", 1);  // the child starts with it
    EXPECT_EXIT(
        {
            cutscene_object_tables_seat();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "  \\[intro\\] ov002 pointer seat: 1 seated, 1 already relocated by the emitter, 1 foreign\n");
    unsetenv("VORNAX_INTRO_WATCH");
    cutscene_object_tables_seat();
    cutscene_object_tables_seat();  // acts once
    EXPECT_EQ(g_pointer_words[0], 0x41000000u);
    EXPECT_EQ(g_pointer_words[1], 0x41000010u);
    EXPECT_EQ(g_pointer_words[2], 0u);
    for (int i = 2; i < 6; ++i) EXPECT_NE(g_simple[i], g_simple_rom[i]) << i;  // filled from Model's table
    for (int i = 0; i < 7; ++i) EXPECT_NE(g_animated[i], g_animated_rom[i]) << i;

    // The cells are the source tables' rows, table by table: the first is row
    // 0 of the first table, the last row 21 of the tenth.
    good_cells();
    port_cutscene_state_seat();
    struct Cell {
        u32 index, table, row;
    } cells[] = {{0, 0x02110e24, 0}, {1, 0x02110e24, 1}, {2, 0x02110e34, 0}, {17, 0x02110e9c, 2},
                 {47, 0x02110f9c, 0}, {68, 0x02110f9c, 21}};
    for (const Cell& c : cells)
        EXPECT_EQ(g_cells[c.index].function, p32_narrow(reinterpret_cast<const void*>(ending_state_function(c.table, c.row))))
            << c.index;
    EXPECT_EQ(ending_state_function(0x02110f9c, 22), nullptr);  // past the table's 22 rows
}

// The relink rows name the parameter and the record by console address.
void relink_outside() {
    cutscene_seats_reset_for_tests();
    // The parameter's four bytes run past the end of the object it lies in.
    g_record_bytes.assign(16, 0);
    data().object("data_02150000", g_record_bytes.data(), 8);
    g_relinks[0][0] = 0x02150006;
    g_relinks[0][1] = 0x02200000;
    g_relinks[0][2] = 8;
    data().bind("cutscene.script_relinks", g_relinks);
    cutscene_script_relink();
}

TEST_F(Seats, TheRelinkWritesHostAddressesInsideTheRecordsTheyName) {
    // A script with a chain parameter at an odd offset, and its target.
    Script s;
    s.record(6, 0, 0, w(0x0215000a)).record(1, 0, 0, {});
    u8* script = s.place();
    // The script as the object at console 0x02150000: its parameter lies 6
    // bytes in, the record it names 10.
    data().object("data_02150000", script, s.bytes.size());
    g_relinks[0][0] = 0x02150006;
    g_relinks[0][1] = 0x0215000a;
    g_relinks[0][2] = 6;
    data().bind("cutscene.script_relinks", g_relinks);
    cutscene_script_relink();
    const u32 host = script[6] | (script[7] << 8) | (script[8] << 16) | (u32(script[9]) << 24);
    EXPECT_EQ(host, p32_narrow(script + 10));
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(relink_outside(), "FATAL: cutscene script parameter 0 at 0x[0-9a-f]+ lies outside the game data");
}

// The exit lines of the command census, as the program writes them.
void run_and_exit(World* world, const std::string& log) {
    setenv("VORNAX_TARKO_LOG", log.c_str(), 1);
    setenv("VORNAX_LEVEL", "7", 1);
    unsetenv("VORNAX_SCENE");
    port_tarko_command_seat();
    Script s;
    s.command(0, 0, 1, 0, cat({h(1), h(2), h(3), h(4)})).command(60, 0, 0, 13, {4});
    world->start(s.place());
    world->frames(1);
    std::exit(0);
}

void report_seats() {
    setenv("VORNAX_TARKO_SEAT_REPORT", "1", 1);
    dup2(2, 1);
    port_tarko_command_seat();
    std::fflush(stdout);
    std::exit(0);
}

TEST_F(Seats, TheSeatReportNamesTheFirstAndLastSeatedWords) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(report_seats(), testing::ExitedWithCode(0),
                "\\[tarko\\] twenty-four cutscene-object command records seated, index 0 [0-9a-f]{8} \\.\\. index 23 "
                "[0-9a-f]{8}\n\\[tarko\\] fourteen command records seated, index 0 [0-9a-f]{8} \\.\\. index 13 [0-9a-f]{8}\n");
}

// The common actors' first static initialiser seats nothing; their second
// seats the command records and reports them.
void run_common_actor_initialisers() {
    setenv("VORNAX_TARKO_SEAT_REPORT", "1", 1);
    dup2(2, 1);
    common_actor_static_init(0);
    std::printf("after the first\n");
    common_actor_static_init(1);
    std::fflush(stdout);
    std::exit(0);
}

TEST_F(Seats, TheCommonActorsSecondInitialiserSeatsTheCommandRecords) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(run_common_actor_initialisers(), testing::ExitedWithCode(0),
                "after the first\n\\[tarko\\] twenty-four cutscene-object command records seated, index 0 "
                "[0-9a-f]{8} \\.\\. index 23 [0-9a-f]{8}\n\\[tarko\\] fourteen command records seated");
}

TEST_F(Seats, TheCensusLinesAreAppendedAtExit) {
    const std::string log = testing::TempDir() + "cutscene_census.log";
    std::remove(log.c_str());
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(run_and_exit(this, log), testing::ExitedWithCode(0), "");
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    std::string expect_player = "tarko level=7 scene=- total=2 0210a14c=2";
    for (const char* n : {"0210a124", "0210a054", "0210a0dc", "0210a534", "0210a0b4", "0210a094", "0210a40c", "0210a474",
                          "0210a44c", "0210a3fc", "0210a3c4", "0210a064", "0210a36c"})
        expect_player += std::string(" ") + n + "=0";
    const std::string all = text.str();
    const size_t player_at = all.find(expect_player + "\n");
    const size_t cast_at = all.find("tarkoobj level=7 scene=- total=1 0210b708=0 ");
    EXPECT_NE(player_at, std::string::npos) << all;
    EXPECT_NE(cast_at, std::string::npos) << all;
    EXPECT_LT(player_at, cast_at) << all;  // the player line runs first
    EXPECT_NE(all.find(" 0210b918=1 "), std::string::npos) << all;
}

void exit_with_unopenable_log() {
    setenv("VORNAX_TARKO_LOG", "/nonexistent-folder/x/census.log", 1);
    port_tarko_command_seat();
    std::exit(0);
}

TEST_F(Seats, AnUnopenableLogWritesNothingAndTheProcessExitsNormally) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exit_with_unopenable_log(), testing::ExitedWithCode(0), "");
}

void census_of_many_cells() {
    setenv("VORNAX_CUTSCENE_STATES", "1", 1);
    for (u32 i = 0; i < 129; ++i) cutscene_state_census(0x02110f9c, i);
    cutscene_state_census(0x02110f9c, 5);
    cutscene_state_census(0x02110f9c, 128);  // the 129th: never recorded
    std::exit(0);
}

TEST_F(Seats, TheStateCensusKeepsAtMost128Cells) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The report goes to standard output; the death test reads standard
    // error, so the child sends its output there.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            census_of_many_cells();
        },
        testing::ExitedWithCode(0),
        "  \\[cutscene-states\\] 128 distinct cells entered\n  \\[cutscene-states\\] 02110f9c\\[0\\] x1\n(.|\n)*"
        "  \\[cutscene-states\\] 02110f9c\\[5\\] x2\n(.|\n)*  \\[cutscene-states\\] 02110f9c\\[127\\] x1\n");
}

}  // namespace

// ---- The game's data the checks read ----

PointerSeatRows cutscene_pointer_seat_rows() { return {g_pointer_rows.data(), u32(g_pointer_rows.size())}; }

namespace {

// The intro trace, read once a process: the cast member's line after its
// InitResources, the opening's dump on the first Behavior, and the script
// lines (a new script at once, then at most one line per 120 frames).
TEST_F(Seats, TheIntroTraceNamesTheCastAndTheScript) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("VORNAX_INTRO_WATCH", "1", 1);  // the child starts with it
    EXPECT_EXIT(
        {
            Script s;
            s.command(60, 0, 300, 13, {1});
            start(s.place());
            frames(200);
            std::exit(0);
        },
        testing::ExitedWithCode(0),
        "  \\[cast\\] obj 0x[0-9a-f]+ unk8 0x3c -> InitResources 1 \\| no arm \\| model \\(nil\\) \\| ModelComponents "
        "\\(nil\\) \\| info \\(nil\\) \\| entries \\(nil\\)\n(.|\n)*"
        "  \\[script1\\] hosted at \\(nil\\), sublevel data_02092110 = -1\n(.|\n)*"
        "  \\[script\\] SCRIPT NOW 0x[0-9a-f]+ \\(was \\(nil\\)\\), cursor 1\n(.|\n)*"
        "  \\[script\\] script 0x[0-9a-f]+ cursor 122\n");
    unsetenv("VORNAX_INTRO_WATCH");
}

}  // namespace
