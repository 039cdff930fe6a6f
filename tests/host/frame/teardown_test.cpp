// The exit teardown: worker pools stopped through their condition variable and
// joined, a pool made on first use torn down before what was registered
// earlier, the widen probe's report, and a headless run of the empty loop that
// exits with code 0 and its reports in their order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "child.h"
#include "fakes.h"
#include "host/frame/exit_teardown.h"
#include "host/frame/frame_loop_empty.h"

namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// A worker as the raster pool and the lobby client write theirs: wait for new
// work or the stop, count the work, leave on the stop.
void worker(WorkerPool& pool, std::atomic<int>* jobs, std::atomic<int>* stopped) {
    std::unique_lock<std::mutex> lock(pool.mutex());
    u64 seen = pool.generation();
    for (;;) {
        pool.wake().wait(lock, [&] { return pool.stopping() || pool.generation() != seen; });
        if (pool.stopping()) break;
        seen = pool.generation();
        ++*jobs;
    }
    ++*stopped;
}

struct PoolCase {
    const char* name;
    WorkerPool::Stop stop;
    u64 generation_advance_at_stop;
};
void PrintTo(const PoolCase& c, std::ostream* os) { *os << c.name; }

class PoolShutdown : public ::testing::TestWithParam<PoolCase> {};

TEST_P(PoolShutdown, StopsEveryWaitingWorkerAndJoinsIt) {
    std::atomic<int> jobs{0}, stopped{0};
    WorkerPool pool(GetParam().stop);
    for (int i = 0; i < 3; ++i) pool.start([&](WorkerPool& p) { worker(p, &jobs, &stopped); });
    EXPECT_EQ(pool.workers(), 3u);
    pool.publish();
    u64 before = pool.generation();
    pool.shutdown();
    EXPECT_EQ(stopped.load(), 3) << "every worker left before shutdown returned";
    EXPECT_EQ(pool.workers(), 0u);
    EXPECT_EQ(pool.generation(), before + GetParam().generation_advance_at_stop);
    EXPECT_LE(jobs.load(), 3);
    pool.shutdown();  // a second shutdown has nothing to join
    EXPECT_EQ(pool.generation(), before + GetParam().generation_advance_at_stop);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PoolShutdown,
                         ::testing::Values(PoolCase{"lobby_worker", WorkerPool::Stop::plain, 0},
                                           PoolCase{"raster_pool", WorkerPool::Stop::advance_generation, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PoolShutdown, APoolThatNeverStartedJoinsNothing) {
    WorkerPool pool(WorkerPool::Stop::advance_generation);
    pool.shutdown();
    EXPECT_EQ(pool.generation(), 0u);
    EXPECT_FALSE(pool.stopping());
}

TEST(PoolShutdown, APoolMadeOnFirstUseIsTornDownBeforeEarlierExitFunctions) {
    struct Record {
        int unused;
    } record{};
    ChildRun run = run_child({}, record, [](Record&) {
        std::atexit([] { std::fprintf(stderr, "registered before the pool\n"); });
        static std::atomic<int> jobs{0}, stopped{0};
        static WorkerPool pool(WorkerPool::Stop::advance_generation);  // first use
        pool.start([](WorkerPool& p) {
            worker(p, &jobs, &stopped);
            std::fprintf(stderr, "worker joined\n");
        });
        std::exit(0);
    });
    EXPECT_EQ(run.exit_code, 0);
    int joined = line_index(run.err, "worker joined");
    int earlier = line_index(run.err, "registered before the pool");
    ASSERT_GE(joined, 0) << run.err;
    EXPECT_LT(joined, earlier);
}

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
