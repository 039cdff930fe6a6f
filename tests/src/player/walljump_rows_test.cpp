// The wall-jump self-test (VORNAX_FORCE_STATE=walljump) on the real program
// built from the synthetic tables, on the demo course, as a child in a folder
// of its own: at its first frame it prints the per-character rows of the
// Player's jumps from the demo's tables, the character VORNAX_FORCE_CHAR
// chose marked, and the self-test ends with code 0.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/support/build_paths.h"
#include "tests/support/demo_road.h"
#include "tests/support/run_vornax.h"

namespace {

using ::testing::HasSubstr;

VornaxRun walljump_run(const char* character) {
    TempDir dir;
    place_demo_cartridge(dir);
    VornaxRunOptions o;
    o.program = build_paths::synthetic_program;
    o.folder = dir.path();
    o.env = {{"VORNAX_ASSET_ROOT", dir.path()}, {"VORNAX_LEVEL", "1"},        {"VORNAX_WINDOW_SELFTEST", "20"},
             {"VORNAX_FORCE_STATE", "walljump"}, {"VORNAX_FORCE_CHAR", character}};
    o.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
    o.timeout_seconds = 120;
    return run_vornax(o);
}

TEST(WallJumpSelfTest, PrintsThePerCharacterRowsWithTheChosenCharacterMarked) {
    struct Case {
        const char* force_char;
        const char* heading;  // after the player's address
        const char* marked;   // the marked row's start
    };
    const Case cases[] = {
        {"3", ", character 3 (Dinnet)\n", "[walljump]   3 Dinnet column 3"},
        {"1", ", character 1 (Garro)\n", "[walljump]   1 Garro  column 1"},
    };
    // The demo's per-character tables (tests/support/demo/player.cpp).
    const char* const rows[] = {
        "[walljump]   0 Pello  column 0 char  4096 jump  4096 swim  4096 sink    8192 body 020e1c20/00000000",
        "[walljump]   1 Garro  column 1 char  3890 jump  3690 swim  3480 sink   12288 body 020e1e70/00000000",
        "[walljump]   2 Brusk  column 2 char  4096 jump  4096 swim  4096 sink    8192 body 020e1c20/00000000",
        "[walljump]   3 Dinnet column 3 char  4300 jump  4500 swim  4710 sink    6144 body 020e200c/00000000",
    };
    for (const Case& c : cases) {
        const VornaxRun run = walljump_run(c.force_char);
        ASSERT_FALSE(run.timed_out) << run.err;
        EXPECT_EQ(run.exit_code, 0) << c.force_char << "\n" << run.err;
        EXPECT_THAT(run.out, HasSubstr("selftest: 20 frames, pos=("));
        const std::size_t head = run.err.find("[walljump] per-character rows, player 0x");
        ASSERT_NE(head, std::string::npos) << run.err;
        EXPECT_EQ(run.err.substr(run.err.find(", character", head), std::string(c.heading).size()), c.heading);
        for (const char* row : rows) {
            const std::size_t at = run.err.find(row, head);
            ASSERT_NE(at, std::string::npos) << row << "\n" << run.err;
            const std::string line = run.err.substr(at, run.err.find('\n', at) - at);
            const bool marked = line.rfind(c.marked, 0) == 0;
            EXPECT_EQ(line.size() > std::string(row).size(), marked) << line;
            if (marked) EXPECT_THAT(line, ::testing::EndsWith("  <- this run"));
        }
    }
}

}  // namespace
