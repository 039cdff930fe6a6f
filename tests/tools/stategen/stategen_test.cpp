// The state table's generator run as a child: a good table gives the
// numbering, the cell table, the sorted wrappers and the dispatcher's cases;
// every kind of bad row stops it with the table's line and writes nothing.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/build_paths.h"
#include "tests/support/run_vornax.h"

namespace {

const std::string kGood =
    "0\tST_A\tinit\t0x02000100\tAInit\n"
    "0\tST_A\tmain\t0x02000200\t-\n"
    "1\tST_B\tinit\t0x02000300\t-\n"
    "1\tST_B\tmain\t0x02000200\t-\n"
    "1\tST_B\tcleanup\t0x02000050\tBCleanup\n"
    "-\tentry\tsubstep\t0x02000400\tEntry0\n";

// Writes the table into the caller's folder and names that folder as the output argument too, so
// the caller reads the generated files back through the same TempDir, which has to outlive those
// reads.
VornaxRun generate(TempDir& dir, const std::string& table) {
    dir.write("states.tsv", table);
    VornaxRunOptions options;
    options.program = build_paths::stategen;
    options.args = {dir.file("states.tsv"), dir.path()};
    options.folder = dir.path();
    return run_vornax(options);
}

TEST(StateGenerator, AGoodTableGivesTheNumberingTheCellsAndTheDispatch) {
    TempDir dir;
    // The comment and the blank line put in front show that the generator skips both.
    VornaxRun run = generate(dir, "# a comment\n\n" + kGood);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::string h = dir.read("player_state_table.h");
    const std::string c = dir.read("player_state_table.cpp");
    // Five cells but four functions, because the two main cells hold one address: 0x02000100,
    // 0x02000200, 0x02000300 and 0x02000050 remain. The sub-step is counted apart. ST_A's absent
    // cleanup becomes a 0 in its row.
    for (const char* want : {"kPlayerStateObjects = 2;", "kPlayerStateCells = 5;", "kPlayerStateFunctions = 4;",
                             "kPlayerSubSteps = 1;", "ST_A = 0,", "ST_B = 1,", "s32 AInit(Player* player);",
                             "s32 BCleanup(Player* player);", "s32 Entry0(Player* player);",
                             "kPlayerSubStepCount_entry = 1;",
                             // The cell table is the header's, for the demo cartridge's state objects.
                             "{0x02000100, 0x02000200, 0},  // 0 ST_A", "{0x02000300, 0x02000200, 0x02000050},  // 1 ST_B"})
        EXPECT_NE(h.find(want), std::string::npos) << want;
    for (const char* want : {"case 0x02000100: return &player_states::AInit;",
                             "case 0x02000400: return &player_states::Entry0;"})
        EXPECT_NE(c.find(want), std::string::npos) << want;
    EXPECT_EQ(c.find("case 0x02000200"), std::string::npos) << "an address without a body has no case";
    // The map is sorted by address, one wrapper per distinct cell address.
    const size_t a = c.find("{0x02000050, &player_state_wrapper<0x02000050>}");
    const size_t b = c.find("{0x02000100, &player_state_wrapper<0x02000100>}");
    const size_t d = c.find("{0x02000200, &player_state_wrapper<0x02000200>}");
    ASSERT_NE(a, std::string::npos);
    EXPECT_LT(a, b);
    EXPECT_LT(b, d);
    // Searching from one character past the first entry skips that entry, so a hit would be a
    // second wrapper for the address ST_A and ST_B share.
    EXPECT_EQ(c.find("{0x02000200", d + 1), std::string::npos) << "a shared address has one wrapper";
    // The same address does have a dispatcher case above, so a sub-step is reachable by address
    // without being in the wrapper map.
    EXPECT_EQ(c.find("player_state_wrapper<0x02000400>"), std::string::npos) << "a sub-step has no wrapper";
}

TEST(StateGenerator, ABadRowStopsItWithItsLine) {
    struct Case {
        const char* what;
        std::string row;
        const char* error;
    };
    // Each row is meant to break one rule against the good table. The repeated main cell uses the
    // unused address 0x02000500, so just the cell clashes; the rows that reuse 0x02000400 keep the
    // body Entry0, so the refusal can't come from differing bodies.
    const Case cases[] = {
        {"four columns", "2\tST_C\tinit\t0x02000500\n", "expected 5 tab-separated columns"},
        {"index not a number", "x\tST_C\tinit\t0x02000500\t-\n", "is not 0..255 or -"},
        {"state not a name", "2\tST-C\tinit\t0x02000500\t-\n", "is not a C identifier"},
        {"unknown cell", "2\tST_C\tenter\t0x02000500\t-\n", "is not init, main or cleanup"},
        {"sub-step with a cell", "-\tentry\tmain\t0x02000500\t-\n", "is a 'substep' row"},
        {"address not hex", "2\tST_C\tinit\t2000500\t-\n", "is not a non-zero 32-bit hex word"},
        {"address zero", "2\tST_C\tinit\t0x0\t-\n", "is not a non-zero 32-bit hex word"},
        {"address too wide", "2\tST_C\tinit\t0x1020005000\t-\n", "is not a non-zero 32-bit hex word"},
        {"body not a name", "2\tST_C\tinit\t0x02000500\tC::Init\n", "is not - or a C identifier"},
        {"two bodies for one address", "2\tST_C\tinit\t0x02000100\tOther\n", "has body 'Other' here and 'AInit'"},
        {"a number named twice", "1\tST_C\tcleanup\t0x02000500\t-\n", "is named ST_B already"},
        {"a name numbered twice", "2\tST_A\tcleanup\t0x02000500\t-\n", "is state 0 already"},
        {"a cell twice", "0\tST_A\tmain\t0x02000500\t-\n", "has its main cell twice"},
        {"a sub-step address twice", "-\tspecial\tsubstep\t0x02000400\tEntry0\n", "is given on line"},
        {"a cell at a sub-step's address", "2\tST_C\tinit\t0x02000400\tEntry0\n", "is a sub-step address"},
    };
    for (const Case& c : cases) {
        // A new folder for each case keeps one case's output from being mistaken for another's in
        // the check that no header exists.
        TempDir dir;
        VornaxRun run = generate(dir, kGood + c.row);
        EXPECT_EQ(run.exit_code, 1) << c.what;
        EXPECT_NE(run.err.find("states.tsv:7: "), std::string::npos) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << c.what << ": " << run.err;
        EXPECT_FALSE(dir.exists("player_state_table.h")) << c.what << ": wrote output for a refused table";
    }
}

// These faults belong to the table as a whole, not to one row, so each case carries a full table
// and no line number is expected in the message.
TEST(StateGenerator, EveryStateNeedsItsNumberItsInitAndItsMain) {
    struct Case {
        const char* what;
        std::string table;
        const char* error;
    };
    // The gap comes from numbering 0, 1, 3, with ST_D otherwise complete, so state 2 is what gets
    // reported. ST_C has an init alone; a missing cleanup would be accepted, as ST_A shows.
    const Case cases[] = {
        {"a gap in the numbering", kGood + "3\tST_D\tinit\t0x02000600\t-\n3\tST_D\tmain\t0x02000700\t-\n",
         "state 2 has no rows"},
        {"no main", kGood + "2\tST_C\tinit\t0x02000600\t-\n", "ST_C needs an init and a main cell"},
        {"no states", "-\tentry\tsubstep\t0x02000400\t-\n", "no state rows"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        VornaxRun run = generate(dir, c.table);
        EXPECT_EQ(run.exit_code, 1) << c.what;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << c.what << ": " << run.err;
        EXPECT_FALSE(dir.exists("player_state_table.cpp")) << c.what;
    }
}

}  // namespace
