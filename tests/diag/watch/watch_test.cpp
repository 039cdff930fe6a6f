// Write watchpoints: a write to a watched word is reported and the program goes
// on; where the hardware watchpoints cannot be had, one line says so and
// nothing is watched.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "diag/watch/watch.h"
#include "tests/support/thread_child.h"

namespace {

const std::string kUnavailable = "[watch] hardware write watchpoints are not available here (";
const std::string kReport = "[watch] write near watched words, eip=+0x";

std::size_t count_of(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

volatile std::uint32_t g_words[8];

TEST(Watch, WithoutHardwareWatchpointsOneLineSaysSoAndWritesGoOn) {
    int unused = 0;
    const ChildRun run = run_in_child({}, unused, [](int&) {
        watch_force_unavailable();
        watch_arm(const_cast<std::uint32_t*>(g_words), 2);
        watch_arm(const_cast<std::uint32_t*>(g_words), 1);
        for (int i = 0; i < 4; ++i) g_words[0] = g_words[0] + 1;
        std::fputs("went on\n", stderr);
    });
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(count_of(run.err, kUnavailable), 1u) << run.err;
    EXPECT_NE(run.err.find("switched off"), std::string::npos) << run.err;
    EXPECT_EQ(count_of(run.err, kReport), 0u) << run.err;
    EXPECT_NE(run.err.find("went on\n"), std::string::npos);
}

// Here the machine decides which path runs: either every write to a watched
// word is reported (four words at most, 300 reports at most) or the one line
// says why none are.
TEST(Watch, WritesToWatchedWordsAreReportedUpToTheLimitOrTheFallbackIsNamed) {
    int unused = 0;
    const ChildRun run = run_in_child({}, unused, [](int&) {
        watch_arm(const_cast<std::uint32_t*>(g_words), 6);
        g_words[0] = 0x11;
        g_words[3] = 0x44;
        g_words[4] = 0x55;  // beyond the four slots
        for (int i = 0; i < 400; ++i) g_words[1] = static_cast<std::uint32_t>(i);
        std::fputs("went on\n", stderr);
    });
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.err.find("went on\n"), std::string::npos);
    const std::size_t unavailable = count_of(run.err, kUnavailable);
    const std::size_t reports = count_of(run.err, kReport);
    if (unavailable == 1) {
        EXPECT_EQ(reports, 0u) << run.err;
    } else {
        EXPECT_EQ(unavailable, 0u) << run.err;
        EXPECT_EQ(reports, 300u) << run.err;
        EXPECT_NE(run.err.find("  now={00000011 00000000}"), std::string::npos) << run.err;
    }
}

}  // namespace
