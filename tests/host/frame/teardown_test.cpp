// The exit teardown: the raster pool made on first use joined before what was
// registered earlier, the static objects and reports of the static
// initialisers torn down in their order, the widen probe's report, and a
// headless run of the empty loop that exits with code 0 and its reports in
// their order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "child.h"
#include "fakes.h"
#include "host/frame/exit_teardown.h"
#include "host/frame/frame_loop_empty.h"
#include "hosting/static_init.h"
#include "render/raster/raster_pool.h"
#include "src/files/shared_file.h"
#include "test_wraps.h"

namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// The threads of this process, as the system counts them.
int thread_count() {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

// The raster pool is made on first use (the first multi-lane frame), so its
// workers are joined before the exit functions that start-up registered before
// it (the flush of standard output, the frame table): when those run, no worker
// is left. A run that never drew with several lanes has no pool to join.
struct RasterExitCase {
    const char* name;
    int lanes;  // 0: the pool is never made
};
void PrintTo(const RasterExitCase& c, std::ostream* os) { *os << c.name; }

class RasterPoolAtExit : public ::testing::TestWithParam<RasterExitCase> {};

TEST_P(RasterPoolAtExit, IsJoinedBeforeTheExitFunctionsRegisteredEarlier) {
    struct Record {
        int lanes;
        int threads_with_pool;
        int pool_lanes;
    } record{GetParam().lanes, 0, 0};
    ChildRun run = run_child({}, record, [](Record& r) {
        std::atexit([] { std::fprintf(stderr, "threads when the earlier exit function ran: %d\n", thread_count()); });
        if (r.lanes > 0) {
            RasterPool* pool = raster_pool_get(r.lanes);
            pool->run([](void*, int, int) {}, nullptr);
            r.pool_lanes = pool->lanes();
        }
        r.threads_with_pool = thread_count();
        std::exit(0);
    });
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(record.threads_with_pool, 1 + (GetParam().lanes > 0 ? record.pool_lanes - 1 : 0));
    if (GetParam().lanes > 0) {
        EXPECT_EQ(record.pool_lanes, GetParam().lanes);
    }
    EXPECT_THAT(run.err, HasSubstr("threads when the earlier exit function ran: 1\n"));
}

INSTANTIATE_TEST_SUITE_P(Runs, RasterPoolAtExit,
                         ::testing::Values(RasterExitCase{"NeverMade", 0}, RasterExitCase{"FourLanes", 4}),
                         [](const auto& info) { return std::string(info.param.name); });

struct WidenCase {
    const char* name;
    const char* value;  // null: unset
    bool prints;
};
void PrintTo(const WidenCase& c, std::ostream* os) { *os << c.name; }

class WidenReport : public ::testing::TestWithParam<WidenCase> {};

TEST_P(WidenReport, PrintsWhenTheProbeIsOn) {
    ChildEnv env;
    if (GetParam().value) env["VORNAX_WIDEN_PROBE"] = GetParam().value;
    struct Record {
        int unused;
    } record{};
    ChildRun run = run_child(env, record, [](Record&) { widen_probe_report(); });
    EXPECT_EQ(run.exit_code, 0);
    if (GetParam().prints)
        EXPECT_EQ(run.err, "[widen] total calls 0, scene frames declined 0\n");
    else
        EXPECT_THAT(run.err, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Values, WidenReport,
                         ::testing::Values(WidenCase{"unset", nullptr, false}, WidenCase{"empty", "", false},
                                           WidenCase{"zero", "0", false}, WidenCase{"leading_zero", "07", false},
                                           WidenCase{"one", "1", true}, WidenCase{"word", "yes", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The static initialisers' objects ----

// The game's static file handles and the host fader wipes are the game's own;
// their exit destructors' calls say when they run, in a child that asks, on
// their way to the bodies (the linker routes them here).
bool g_tell_static_exits = false;

}  // namespace

extern "C" {
void REAL_shared_file_static_exit(u16 file_id);
// The line names the game's last-file word as the body left it.
void WRAP_shared_file_static_exit(u16 file_id) {
    REAL_shared_file_static_exit(file_id);
    if (g_tell_static_exits)
        std::fprintf(stderr, "file handle 0x%x: last-file word written\n", unsigned{SharedFilePtr::lastFileID});
}
void REAL_hal_fader_wipe_destroy(int index);
void WRAP_hal_fader_wipe_destroy(int index) {
    if (g_tell_static_exits) std::fprintf(stderr, "fader wipe %d destroyed\n", index);
    REAL_hal_fader_wipe_destroy(index);
}
}

namespace {

TEST(StaticTeardown, RunsFromTheLastMadeToTheFirst) {
    struct Record {
        int unused;
    } record{};
    ChildRun run = run_child({{"VORNAX_THREAD_TRACE", "1"}, {"VORNAX_WIDEN_PROBE", "1"}}, record, [](Record&) {
        g_tell_static_exits = true;
        std::exit(0);
    });
    EXPECT_EQ(run.exit_code, 0) << run.err;
    std::vector<std::string> order;
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("file handle", 0) == 0 || line.rfind("fader wipe", 0) == 0 || line.rfind("[widen]", 0) == 0)
            order.push_back(line);
        else if (line.find("EXIT-STATS") != std::string::npos)
            order.push_back("EXIT-STATS");
    }
    EXPECT_THAT(order, ::testing::ElementsAre(
                           "file handle 0x622: last-file word written", "fader wipe 6 destroyed",
                           "fader wipe 5 destroyed", "fader wipe 4 destroyed", "fader wipe 3 destroyed",
                           "fader wipe 2 destroyed", "fader wipe 1 destroyed", "fader wipe 0 destroyed", "EXIT-STATS",
                           "file handle 0x617: last-file word written", "file handle 0x616: last-file word written",
                           "file handle 0x4a1: last-file word written",
                           "[widen] total calls 0, scene frames declined 0"))
        << run.err;
}

// ---- The headless empty loop and its exit ----

TEST(EmptyLoopExit, EndsWithCode0AndTheExitReportsInTheirOrder) {
    struct Record {
        bool console;
    } record{};
    ChildRun run = run_child({{"VORNAX_THREAD_TRACE", "1"}, {"VORNAX_WIDEN_PROBE", "1"}}, record, [](Record& r) {
        r.console = child_console_ready();
        if (!r.console) return;
        static FakeClock clock;
        install_pump(clock);
        std::exit(frame_loop_run_empty(5));
    });
    EXPECT_EQ(run.exit_code, 0) << run.err;
    ASSERT_TRUE(record.console) << "no console ranges here";
    // Exit functions run latest registration first: the thread statistics of a
    // static initialiser before the widen report registered ahead of those.
    int stats = line_index(run.err, "EXIT-STATS");
    int hblank = line_index(run.err, "[det4] hblank: ");
    int widen = line_index(run.err, "[widen] total calls 0, scene frames declined 0");
    ASSERT_GE(stats, 0) << run.err;
    ASSERT_GE(hblank, 0);
    ASSERT_GE(widen, 0);
    EXPECT_LT(stats, widen);
    EXPECT_LT(hblank, widen);
    EXPECT_EQ(widen, line_index(run.err, "[widen]")) << "printed once";
    EXPECT_THAT(run.err, Not(HasSubstr("FATAL")));
}

}  // namespace
