// The list pass and the tree pass: the diagnostics first, then the lists in
// their order with the phase word of each, the phase word 0 afterwards, and
// the counters.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "child.h"
#include "fakes.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/process_list_pass.h"

namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

struct Seen {
    std::vector<std::pair<int, int>> events;  // (kind, value)
};

Seen events_of(const EventLog& log) {
    Seen seen;
    for (int i = 0; i < log.count; ++i) seen.events.emplace_back(log.kinds[i], log.values[i]);
    return seen;
}

constexpr int walk(int list, int phase) { return list * 16 + phase; }

// The passes read VORNAX_TRACE_LISTS once per process, so each case runs in a child.
struct PassRecord {
    EventLog log;
    K1PassCounters before, after;
    u32 phase_after;
    int result;
};

TEST(ListPass, DiagnosticsThenCleanupPendingAndBehaviourEachUnderItsPhase) {
    PassRecord r{};
    ChildRun run = run_child({}, r, [](PassRecord& out) {
        g_log = &out.log;
        process_phase() = 9;
        out.before = k1_pass_counters();
        k1_list_pass();
        out.after = k1_pass_counters();
        out.phase_after = process_phase();
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const EventLog& log = r.log;
    EXPECT_THAT(events_of(log).events,
                ElementsAre(Pair(kEvSpawnWatch, 0), Pair(kEvPoundProbe, 0), Pair(kEvPoundWatch, 0),
                            Pair(kEvVtAudit, 0), Pair(kEvListWalk, walk(1, 4)), Pair(kEvListWalk, walk(2, 2)),
                            Pair(kEvListWalk, walk(3, 3))));
    EXPECT_EQ(r.phase_after, 0u);
    EXPECT_EQ(r.after.list_passes, r.before.list_passes + 1);
    EXPECT_EQ(r.after.list_census, r.before.list_census + 1);
    EXPECT_EQ(r.after.tree_passes, r.before.tree_passes);
}

TEST(TreePass, WalksTheTreeUnderPhaseOneAndReturnsTheWalksResult) {
    PassRecord r{};
    ChildRun run = run_child({}, r, [](PassRecord& out) {
        g_log = &out.log;
        out.before = k1_pass_counters();
        out.result = k1_tree_pass();
        out.after = k1_pass_counters();
        out.phase_after = process_phase();
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.result, 1);
    EXPECT_THAT(events_of(r.log).events, ElementsAre(Pair(kEvTreeWalk, 1)));
    EXPECT_EQ(r.phase_after, 0u);
    EXPECT_EQ(r.after.tree_passes, r.before.tree_passes + 1);
    EXPECT_EQ(r.after.tree_census, r.before.tree_census + 1);
    EXPECT_EQ(r.after.list_passes, r.before.list_passes);
}

TEST(ListPass, EachPassOfBothKindsCountsOnce) {
    PassRecord r{};
    ChildRun run = run_child({}, r, [](PassRecord& out) {
        out.before = k1_pass_counters();
        for (int i = 0; i < 3; ++i) {
            k1_list_pass();
            k1_tree_pass();
        }
        out.after = k1_pass_counters();
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.after.list_passes - r.before.list_passes, 3u);
    EXPECT_EQ(r.after.tree_passes - r.before.tree_passes, 3u);
}

TEST(ListPass, TracesEachListUnderTraceLists) {
    PassRecord r{};
    ChildRun run = run_child({{"VORNAX_TRACE_LISTS", "1"}}, r, [](PassRecord& out) {
        g_log = &out.log;
        k1_list_pass();
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::vector<std::pair<int, int>> walks;
    for (auto [kind, value] : events_of(r.log).events)
        if (kind == kEvTraceLists || kind == kEvListWalk) walks.emplace_back(kind, value);
    EXPECT_THAT(walks, ElementsAre(Pair(kEvTraceLists, 1), Pair(kEvListWalk, walk(1, 4)), Pair(kEvTraceLists, 2),
                                   Pair(kEvListWalk, walk(2, 2)), Pair(kEvTraceLists, 3),
                                   Pair(kEvListWalk, walk(3, 3))));
}

TEST(ListPass, WithoutTraceListsNoListIsTraced) {
    PassRecord r{};
    ChildRun run = run_child({}, r, [](PassRecord& out) {
        g_log = &out.log;
        k1_list_pass();
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.log.count_of(kEvTraceLists), 0);
}

}  // namespace
