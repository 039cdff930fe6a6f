// A class of several ids with its seating id skipped, on the real program
// (vornax_synthetic on the demo cartridge, a child in a folder of its own):
// the demo course places five coins and a red coin, one class (Coin) whose
// table the COIN row seats. Run as it is, the red coin spawns on the seated
// table; with VORNAX_SKIP_CLASS=COIN the red coin's factory makes nothing and
// says so once, and the run plays its frames to the end with no call through
// an empty table.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "tests/support/demo_road.h"
#include "tests/support/level_road.h"
#include "tests/support/run_vornax.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr int kFrames = 60;
constexpr const char* kRefusal =
    "  [spawn] the class of COIN has no seated table (its seat builder never ran): none is made\n";

VornaxRun run_course(const std::map<std::string, std::string>& env) { return run_demo_course(kFrames, env); }

// The processes on the behaviour list at the end of the course's start-up
// ("[lists] behaviour N"), or -1.
int behaviour_list(const VornaxRun& run) {
    const std::size_t at = run.out.find("[lists] behaviour ");
    int n = -1;
    if (at == std::string::npos || std::sscanf(run.out.c_str() + at, "[lists] behaviour %d", &n) != 1) return -1;
    return n;
}

void expect_clean(const VornaxRun& run) {
    EXPECT_TRUE(ended_at_level_road_end(run)) << run.exit_code << " signal " << run.signal << "\n" << run.err;
    EXPECT_THAT(run.err, HasSubstr(level_frames_line(kFrames)));
    EXPECT_THAT(run.err, Not(HasSubstr("AddressSanitizer")));
    EXPECT_THAT(run.err, Not(HasSubstr("SEGV")));
    EXPECT_THAT(run.err, Not(HasSubstr("[crash] fatal signal")));
    EXPECT_THAT(run.err, Not(HasSubstr("FATAL:")));
}

TEST(SkipClassProgram, TheRedCoinSpawnsOnTheCoinsSeatedTable) {
    const VornaxRun run = run_course({});
    expect_clean(run);
    EXPECT_THAT(run.out, HasSubstr("+ 289 x1   RED_COIN\n"));
    EXPECT_THAT(run.out, HasSubstr("+ 288 x5   COIN\n"));
    EXPECT_THAT(run.err, Not(HasSubstr("has no seated table")));
}

TEST(SkipClassProgram, WithTheCoinSkippedTheRedCoinIsRefusedWithOneLine) {
    const VornaxRun plain = run_course({});
    const VornaxRun skipped = run_course({{"VORNAX_SKIP_CLASS", "COIN"}});
    expect_clean(skipped);
    EXPECT_THAT(skipped.out, HasSubstr("  [reg] COIN skipped by VORNAX_SKIP_CLASS\n"));
    EXPECT_THAT(skipped.out, HasSubstr("- 288 x5"));
    EXPECT_EQ(occurrences(skipped.err, kRefusal), 1) << skipped.err;
    EXPECT_EQ(occurrences(skipped.err, "has no seated table"), 1) << skipped.err;
    // Neither the five coins nor the red coin stand in the level.
    ASSERT_GT(behaviour_list(plain), 0) << plain.out;
    EXPECT_EQ(behaviour_list(skipped), behaviour_list(plain) - 6) << skipped.out;
}

}  // namespace
