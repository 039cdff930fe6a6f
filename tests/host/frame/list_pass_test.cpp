// The list pass and the tree pass: the diagnostics first, then the lists in
// their order with the phase word of each, the phase word 0 afterwards, and
// the counters; a list without a step routine and a process that destroys
// itself during its step.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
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

// ---- Lists with real nodes ----

// A process as the lists hold it: its list node, then what the steps record.
struct Process {
    WalkNode node;
    int id;
    bool destroys_itself;
};

struct StepRecord {
    int count;
    int ids[16];
    u32 phases[16];
    bool walk_went_on;  // the step after a self-destruction ran
};
StepRecord* g_steps = nullptr;
WalkList* g_walking = nullptr;  // the list a self-destroying process leaves

void unlink(WalkList& list, WalkNode& node) {
    (node.previous ? node.previous->next : list.head) = node.next;
    (node.next ? node.next->previous : list.tail) = node.previous;
    node.previous = node.next = nullptr;
}

void record_step(void* process) {
    auto* p = static_cast<Process*>(process);
    StepRecord& r = *g_steps;
    if (r.count < 16) {
        r.ids[r.count] = p->id;
        r.phases[r.count] = process_phase();
    }
    ++r.count;
    if (p->destroys_itself) {
        unlink(*g_walking, p->node);
        delete p;  // AddressSanitizer reports any later read of it
    }
}

// Three processes A, B, C on a list, B destroying itself when asked.
WalkList* make_list(void (*step)(void*), int first_id, bool middle_destroys) {
    auto* list = new WalkList{nullptr, nullptr, step, 0};
    for (int i = 0; i < 3; ++i) {
        auto* p = new Process{{list->tail, nullptr, nullptr}, first_id + i, middle_destroys && i == 1};
        p->node.owner = p;
        (list->tail ? list->tail->next : list->head) = &p->node;
        list->tail = &p->node;
    }
    return list;
}

struct WalkRecord {
    EventLog log;
    StepRecord steps;
    u32 phase_after;
    int behaviour_left;  // processes still on the behaviour list
};

TEST(ListPass, AProcessThatDestroysItselfDuringItsStepDoesNotStopTheWalk) {
    WalkRecord r{};
    ChildRun run = run_child({}, r, [](WalkRecord& out) {
        g_log = &out.log;
        g_steps = &out.steps;
        g_walk_lists[1] = make_list(record_step, 10, false);                 // pending
        g_walk_lists[2] = g_walking = make_list(record_step, 20, true);      // behaviour: 21 destroys itself
        k1_list_pass();
        out.phase_after = process_phase();
        for (WalkNode* n = g_walk_lists[2]->head; n; n = n->next) ++out.behaviour_left;
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_EQ(r.steps.count, 6);
    std::vector<std::pair<int, u32>> steps;
    for (int i = 0; i < r.steps.count; ++i) steps.emplace_back(r.steps.ids[i], r.steps.phases[i]);
    EXPECT_THAT(steps, ElementsAre(Pair(10, 2u), Pair(11, 2u), Pair(12, 2u), Pair(20, 3u), Pair(21, 3u),
                                   Pair(22, 3u)));
    EXPECT_EQ(r.behaviour_left, 2);
    EXPECT_EQ(r.phase_after, 0u);
}

// The cleanup list has no step routine: none of its processes is stepped, yet
// the phase word is the cleanup list's (4) through its walk and its trace, and
// the next lists still get theirs.
TEST(ListPass, AListWithoutAStepRoutineStillSetsItsPhaseWord) {
    WalkRecord r{};
    ChildRun run = run_child({{"VORNAX_TRACE_LISTS", "1"}}, r, [](WalkRecord& out) {
        g_log = &out.log;
        g_steps = &out.steps;
        g_walk_lists[0] = make_list(nullptr, 1, false);  // cleanup, no step routine
        g_walk_lists[2] = make_list(record_step, 20, false);
        k1_list_pass();
        out.phase_after = process_phase();
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::vector<std::pair<int, int>> walks;
    for (auto [kind, value] : events_of(r.log).events)
        if (kind == kEvListWalk) walks.emplace_back(value / 16, value % 16);
    EXPECT_THAT(walks, ElementsAre(Pair(1, 4), Pair(2, 2), Pair(3, 3)));
    std::vector<int> stepped(r.steps.ids, r.steps.ids + std::min(r.steps.count, 16));
    EXPECT_THAT(stepped, ElementsAre(20, 21, 22));
    EXPECT_EQ(r.phase_after, 0u);
}

}  // namespace
