// The list pass and the tree pass over the game's lists and tree, walked by
// the game's own walkers: the diagnostics first, then the lists in their order
// with the phase word of each, the phase word 0 afterwards, and the counters;
// a list without a step routine and a process that destroys itself during its
// step.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "child.h"
#include "fakes.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/process_list_pass.h"
#include "platform/low_arena.h"
#include "src/framework/process_list.h"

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

// ---- The game's lists with nodes of their own ----

// A process as the lists hold it: its list node, then what the steps record;
// a record of a process's size in the console's address range.
struct Process {
    ProcessListNode node;
    int id;
    bool destroys_itself;
};
constexpr std::size_t kProcessBytes = sizeof(fBase_c) > sizeof(Process) ? sizeof(fBase_c) : sizeof(Process);

struct StepRecord {
    int count;
    int ids[16];
    u32 phases[16];
};
StepRecord* g_steps = nullptr;
ProcessList* g_walking = nullptr;  // the list a self-destroying process leaves

s32 record_step(void* process) {
    auto* p = static_cast<Process*>(process);
    StepRecord& r = *g_steps;
    if (r.count < 16) {
        r.ids[r.count] = p->id;
        r.phases[r.count] = process_phase();
    }
    ++r.count;
    if (p->destroys_itself) {
        ProcessList::Remove(g_walking, &p->node);
        // Given back poisoned: a walker that read its node afterwards would
        // follow a wild next node.
        std::memset(static_cast<void*>(p), 0xFF, kProcessBytes);
        low_free(p);
    }
    return 1;
}

// Three processes A, B, C on one of the game's lists, B destroying itself when
// asked; the list walked with `step`, or not at all.
ProcessList* fill_list(ProcessList* list, ProcessStepRoutine* step, int first_id, bool middle_destroys) {
    list->head = nullptr;
    list->tail = nullptr;
    list->step = step ? Fn32<ProcessStepRoutine>(step) : Fn32<ProcessStepRoutine>(nullptr);
    list->ownerOffset = 0;
    for (int i = 0; i < 3; ++i) {
        void* block = low_alloc(kProcessBytes, 16, "a test process");
        std::memset(block, 0, kProcessBytes);
        auto* p = new (block) Process{};
        p->id = first_id + i;
        p->destroys_itself = middle_destroys && i == 1;
        p->node.owner = reinterpret_cast<fBase_c*>(p);
        ProcessList::Append(list, &p->node);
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
        fill_list(ProcessManager::CreateList(), record_step, 10, false);                      // pending
        g_walking = fill_list(ProcessManager::BehaviorList(), record_step, 20, true);        // 21 destroys itself
        k1_list_pass();
        out.phase_after = process_phase();
        for (ProcessListNode* n = g_walking->head; n; n = n->next) ++out.behaviour_left;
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
        fill_list(ProcessManager::CleanupList(), nullptr, 1, false);  // no step routine
        fill_list(ProcessManager::BehaviorList(), record_step, 20, false);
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
