// A synthetic scene of processes created by profile id: the step protocol's
// outcomes, the order of the phases, priorities, the tree pass (destruction,
// pause and hide inheritance, deferred joins), creation inside each phase, the
// hooks, the loader and the cleanup back to the heap's starting free bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "hosting/actors/actor_services.h"
#include "platform/fixed_memory.h"
#include "src/framework/framework.h"
#include "tests/support/game_heap.h"

namespace {

// Drives the process framework with scripted processes and checks the order of what happens to
// them. The fixture installs a fresh heap and fills the profile table; creating a process by id
// then runs the test factory, which binds a seat whose slots lead to the TestProcess methods.
// Those methods take their answers from the script for the profile id and append lines to a shared
// log, which tests compare with the framework's lists after stepping frames. Scripts and the next
// name must be set before a process is created, because its first init step runs inside the
// creation call.
constexpr u32 kHeapBytes = 1 << 20;

// Zeroed records in low memory (game data is reached through 32-bit words).
template <class T> T* low_array(int count) {
    void* block = low_map(sizeof(T) * count);
    std::memset(block, 0, sizeof(T) * count);
    return static_cast<T*>(block);
}

// What every test process does, by profile id.
struct Script {
    s32 init = 1;          // InitResources' answer
    s32 behavior = 1;
    s32 cleanup = 1;
    bool refuse_behavior = false;
    std::function<void(struct TestProcess*)> on_behavior;
    std::function<void(struct TestProcess*)> on_init;
};

std::vector<std::string> g_log;
Script g_scripts[16];

struct TestProcess : dBase_c {
    char name[8];

    // The mask keeps the index inside the 16 scripts; processes with the same profile id share one
    // script.
    Script& script() { return g_scripts[profileId & 15]; }
    // The value -100 means that no value was given. With an outcome the line reads like
    // a.AfterInit(2)@0: name, slot, outcome and the phase at the time of the call.
    void note(const char* what, s32 v = -100) {
        std::string line = std::string(name) + "." + what;
        if (v != -100) line += "(" + std::to_string(v) + ")";
        line += "@" + std::to_string(process_phase());
        g_log.push_back(line);
    }
    s32 InitResources() {
        note("Init");
        if (script().on_init) script().on_init(this);
        return script().init;
    }
    void AfterInitResources(s32 outcome) {
        note("AfterInit", outcome);
        // The base version must still run, since it acts on the outcome; the failed init test
        // depends on it to mark the process for killing.
        dBase_c::AfterInitResources(outcome);
    }
    s32 Behavior() {
        note("Behavior");
        if (script().on_behavior) script().on_behavior(this);
        return script().behavior;
    }
    // A scripted refusal skips the base check and logs nothing, so a refused step shows up as an
    // AfterBehavior line with outcome 0. Otherwise the base decides, which keeps pausing in force.
    bool BeforeBehavior() { return !script().refuse_behavior && fBase_c::BeforeBehavior(); }
    void AfterBehavior(s32 outcome) { note("AfterBehavior", outcome); }
    s32 Render() {
        note("Render");
        return 1;
    }
    void AfterRender(s32 outcome) { note("AfterRender", outcome); }
    s32 CleanupResources() {
        note("Cleanup");
        return script().cleanup;
    }
    bool OnPendingDestroy() {
        note("OnPendingDestroy");
        return true;
    }
    ~TestProcess() { g_log.push_back(std::string(name) + ".dtor"); }
};

// C++ gives no pointer to a destructor, so the two destructor slots need this plain function as
// their target.
void destroy_test_process(TestProcess* p) { p->~TestProcess(); }

const ProcessSeat& test_seat() {
    static const ProcessSeat seat = [] {
        using namespace slot;
        ProcessSeat s{};
        // The defaults go in first so that the entries below replace them. Slots not named below,
        // such as the check before rendering, keep the dBase_c behaviour.
        dbase_seat_defaults(s);
        s.put<InitResources>(entry<InitResources, &TestProcess::InitResources>);
        s.put<AfterInitResources>(entry<AfterInitResources, &TestProcess::AfterInitResources>);
        s.put<Behavior>(entry<Behavior, &TestProcess::Behavior>);
        s.put<BeforeBehavior>(entry<BeforeBehavior, &TestProcess::BeforeBehavior>);
        s.put<AfterBehavior>(entry<AfterBehavior, &TestProcess::AfterBehavior>);
        s.put<Render>(entry<Render, &TestProcess::Render>);
        s.put<AfterRender>(entry<AfterRender, &TestProcess::AfterRender>);
        s.put<CleanupResources>(entry<CleanupResources, &TestProcess::CleanupResources>);
        s.put<OnPendingDestroy>(entry<OnPendingDestroy, &TestProcess::OnPendingDestroy>);
        s.put<CompleteDestructor>(census_wrapper<&destroy_test_process>);
        s.put<DeletingDestructor>(deleting_destructor<&destroy_test_process>);
        return s;
    }();
    return seat;
}

int g_factory_calls = 0;
// The factory copies this into the new process. It can't be set on the process after creation,
// because the Init and AfterInit lines are logged before the creation call returns.
const char* g_next_name = "p";

fBase_c* test_factory() {
    ++g_factory_calls;
    void* block = Memory::operator_new(sizeof(TestProcess));
    if (!block) return nullptr;
    auto* p = new (block) TestProcess();
    // Binding has to follow the construction: TestProcess declares no constructor, so the empty
    // parentheses above zero the whole object first and would wipe an earlier binding.
    seat_bind(p, test_seat());
    // Copies at most 7 characters; the eighth byte is still zero from the construction, so the
    // name stays terminated.
    std::strncpy(p->name, g_next_name, sizeof p->name - 1);
    return p;
}
fBase_c* null_factory() {
    ++g_factory_calls;
    return nullptr;
}

SpawnInfo g_profiles[16];

struct ProcessTest : ::testing::Test {
    static u8* region() { return game_heap::region<kHeapBytes>(); }
    Heap* heap = nullptr;
    u32 start_free = 0;

    void SetUp() override {
        heap = game_heap::install(region(), kHeapBytes);
        ASSERT_NE(heap, nullptr);
        for (int id = 0; id < 16; ++id) {
            g_scripts[id] = Script{};
            g_profiles[id] = SpawnInfo{};
            g_profiles[id].factory = &test_factory;
            g_profiles[id].behaviorPriority = static_cast<u16>(id);
            // Behaviour and render priorities run in opposite directions, so a mix-up of the two
            // lists shows. Id 3 gets behaviour priority 3 and render priority 12.
            g_profiles[id].renderPriority = static_cast<u16>(15 - id);
            // Written again for every test because one test clears an entry.
            profile_table().get()[id] = &g_profiles[id];
        }
        g_log.clear();
        g_factory_calls = 0;
        // Taken before any process exists, so a test that destroys all of its processes can
        // compare against it to find a leak.
        start_free = heap_total_free(heap);
    }
    void TearDown() override {
        game_heap::uninstall();
    }

    TestProcess* make(u16 id, const char* name, fBase_c* parent = nullptr, u32 param = 0) {
        g_next_name = name;
        return static_cast<TestProcess*>(CreateProcessById(id, parent ? &parent->treeNode : nullptr, param, 1));
    }
    // Valid only for lists whose owners are all TestProcess objects, because of the unchecked
    // cast.
    static std::vector<std::string> names(ProcessList* list) {
        std::vector<std::string> out;
        for (ProcessListNode* n = list->head; n; n = n->next) out.push_back(static_cast<TestProcess*>(n->owner.get())->name);
        return out;
    }
    // Empties the log as it returns it; tests also call it just to drop the lines logged so far.
    static std::vector<std::string> take_log() {
        std::vector<std::string> out;
        out.swap(g_log);
        return out;
    }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) ProcessManager::StepFrame();
    }
};

using Lines = std::vector<std::string>;

TEST_F(ProcessTest, TheMainSlotsAnswerReachTheAfterSlot) {
    struct Case {
        s32 behavior;
        bool refuse;
        s32 outcome;  // what AfterBehavior receives
        s32 step;     // what the step returns
    };
    // The step returns the behaviour's own answer, while AfterBehavior gets a code: 1 becomes 2,
    // -1 becomes 3, and other answers such as 0 or 5 become 1. A refusal gives code 0 and a step
    // result of 0. The same process serves all cases, since a direct step doesn't remove it, and
    // the phase reads 0 because no frame is running.
    const Case cases[] = {{1, false, 2, 1}, {-1, false, 3, -1}, {0, false, 1, 0}, {5, false, 1, 5}, {1, true, 0, 0}};
    TestProcess* p = make(1, "a");
    ASSERT_NE(p, nullptr);
    for (const Case& c : cases) {
        g_scripts[1].behavior = c.behavior;
        g_scripts[1].refuse_behavior = c.refuse;
        take_log();
        EXPECT_EQ(ProcessList::StepBehavior(p), c.step);
        const Lines log = take_log();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), "a.AfterBehavior(" + std::to_string(c.outcome) + ")@0") << c.behavior;
        EXPECT_EQ(log.size(), c.refuse ? 1u : 2u);
    }
}

TEST_F(ProcessTest, AFrameRunsThePhasesInOrderAndByPriority) {
    TestProcess* scene = make(9, "s");
    make(3, "x", scene);
    make(2, "y", scene);
    EXPECT_EQ(take_log(), (Lines{"s.Init@0", "s.AfterInit(2)@0", "x.Init@0", "x.AfterInit(2)@0", "y.Init@0",
                                 "y.AfterInit(2)@0"}));
    // Lower numbers come first. The ids 9, 3 and 2 are also the behaviour priorities, giving y, x,
    // s; the render priorities are 6, 12 and 13, giving s, x, y.
    EXPECT_EQ(names(ProcessManager::BehaviorList()), (Lines{"y", "x", "s"}));
    EXPECT_EQ(names(ProcessManager::RenderList()), (Lines{"s", "x", "y"}));
    run(2);
    const Lines frame = {"y.Behavior@3", "y.AfterBehavior(2)@3", "x.Behavior@3", "x.AfterBehavior(2)@3",
                         "s.Behavior@3", "s.AfterBehavior(2)@3", "s.Render@5",          "s.AfterRender(2)@5",
                         "x.Render@5",   "x.AfterRender(2)@5",   "y.Render@5",          "y.AfterRender(2)@5"};
    Lines both = frame;
    both.insert(both.end(), frame.begin(), frame.end());
    EXPECT_EQ(take_log(), both);
    EXPECT_EQ(process_phase(), kPhaseIdle);
    EXPECT_EQ(ProcessList::CurrentNode(), nullptr);
}

// What the crash reports and the quarantine read: the node of the process
// whose step runs, null between walks.
TEST_F(ProcessTest, TheWalkersCurrentNodeIsTheNodeOfTheProcessItSteps) {
    // Static so that the lambda, which captures nothing, can reach it. That is also why it is
    // cleared before use.
    static std::vector<const fBase_c*> seen;
    seen.clear();
    TestProcess* scene = make(0, "s");
    make(1, "a", scene);
    make(2, "b", scene);
    for (int id : {0, 1, 2})
        g_scripts[id].on_behavior = [](TestProcess* p) {
            const auto* node = static_cast<const ProcessListNode*>(process_walker_current_node());
            seen.push_back(node ? node->owner.get() : nullptr);
            // A wrong owner adds an extra null entry, which fails both the size check and the null
            // check below.
            if (node && node->owner.get() != p) seen.push_back(nullptr);
        };
    run(1);
    EXPECT_EQ(seen.size(), 3u);
    for (const fBase_c* owner : seen) EXPECT_NE(owner, nullptr);
    EXPECT_EQ(process_walker_current_node(), nullptr);
}

TEST_F(ProcessTest, EqualPrioritiesKeepArrivalOrder) {
    // Game data lies below 4 GiB: the nodes come from low memory.
    auto* list = low_array<ProcessList>(1);
    ProcessListNode* n = low_array<ProcessListNode>(5);
    const u16 prio[5] = {5, 5, 5, 4, 5};
    for (int i = 0; i < 5; ++i) {
        n[i].priority = prio[i];
        ProcessList::InsertByPriority(list, &n[i]);
    }
    std::vector<int> order;
    for (ProcessListNode* p = list->head; p; p = p->next) order.push_back(static_cast<int>(p - n));
    // Node 3, with priority 4, goes ahead of the nodes already there; node 4 arrives last with
    // priority 5 and lands behind its equals.
    EXPECT_EQ(order, (std::vector<int>{3, 0, 1, 2, 4}));
    EXPECT_EQ(list->tail.get(), &n[4]);
    EXPECT_FALSE(ProcessList::Append(list, nullptr));
    EXPECT_TRUE(ProcessList::Remove(list, &n[3]));
    EXPECT_EQ(list->head.get(), &n[0]);
}

TEST_F(ProcessTest, AWantedPriorityIsAppliedAtTheTreePass) {
    TestProcess* scene = make(0, "s");
    TestProcess* a = make(5, "a", scene);
    // Profile 5 has render priority 10 and profile 10 has 5, so b starts ahead of a. Wanting 5
    // moves a next to b but behind it, which leaves the order as it was, so the priority field is
    // checked too. Wanting 0 then puts a in front.
    make(10, "b", scene);  // render priority 5, like a's 10 -> wanted 5 below
    EXPECT_EQ(names(ProcessManager::RenderList()), (Lines{"b", "a", "s"}));
    a->nodeB.wantedPriority = 5;
    run(1);
    EXPECT_EQ(a->nodeB.priority, 5);
    EXPECT_EQ(names(ProcessManager::RenderList()), (Lines{"b", "a", "s"}));  // behind the equal one
    a->nodeB.wantedPriority = 0;
    run(1);
    EXPECT_EQ(names(ProcessManager::RenderList()), (Lines{"a", "b", "s"}));
}

TEST_F(ProcessTest, SelfDestructionMidStepLeavesThroughTheCleanupList) {
    TestProcess* scene = make(0, "s");
    TestProcess* a = make(1, "a", scene);
    make(2, "b", scene);
    g_scripts[1].on_behavior = [](TestProcess* p) { p->MarkForDestruction(); };
    take_log();
    run(1);
    Lines log = take_log();
    // a marks itself in its behaviour: its render is refused the same frame.
    EXPECT_NE(std::find(log.begin(), log.end(), "a.OnPendingDestroy@3"), log.end());
    // Outcome 0 means the render was refused. That the line exists at all shows a was still on the
    // render list, so the move to the cleanup list comes after the render walk.
    EXPECT_NE(std::find(log.begin(), log.end(), "a.AfterRender(0)@5"), log.end());
    EXPECT_EQ(a->state, kProcessDying);
    EXPECT_EQ(names(ProcessManager::CleanupList()), (Lines{"a"}));
    EXPECT_EQ(names(ProcessManager::BehaviorList()), (Lines{"s", "b"}));
    run(1);
    log = take_log();
    // The cleanup walk is the first to log in a frame, ahead of the behaviour walk, although its
    // phase number 4 is higher than 3. The process marked in one frame is therefore destroyed
    // early in the next, and a must not be read after that.
    EXPECT_EQ(log[0], "a.Cleanup@4");
    EXPECT_EQ(log[1], "a.dtor");
    EXPECT_EQ(ProcessManager::CleanupList()->head.get(), nullptr);
    EXPECT_EQ(scene->treeNode.firstChild->owner->profileId, 2);
}

// The statistics' actor count: the behaviour list's live processes, a marked
// one not among them, and never more nodes walked than the limit.
TEST_F(ProcessTest, TheLiveCountTakesTheBehaviourListsLiveProcessesWithinItsLimit) {
    TestProcess* scene = make(0, "s");
    TestProcess* a = make(1, "a", scene);
    make(2, "b", scene);
    make(3, "c", scene);
    run(1);
    EXPECT_EQ(process_list_live_count(4096), 4);
    EXPECT_EQ(process_list_live_count(2), 2);
    EXPECT_EQ(process_list_live_count(0), 0);
    a->MarkForDestruction();
    // No frame has run since the marking, so a is still linked in the behaviour list; the count
    // goes by the process's own condition, not by list membership.
    EXPECT_EQ(process_list_live_count(4096), 3);
}

TEST_F(ProcessTest, DestroyingTheParentMidStepTakesTheSubtreeChildrenFirst) {
    TestProcess* scene = make(0, "s");
    make(1, "a", scene);
    TestProcess* b = make(2, "b", scene);
    make(3, "c", b);
    g_scripts[1].on_behavior = [](TestProcess* p) { p->GetParent()->MarkForDestruction(); };
    run(1);
    // Children come before their parents, and the later sibling b with its child c comes before a.
    // The cleanup walk follows this order, so a parent finds its children gone when its turn
    // comes.
    EXPECT_EQ(names(ProcessManager::CleanupList()), (Lines{"c", "b", "a", "s"}));
    EXPECT_EQ(ProcessManager::BehaviorList()->head.get(), nullptr);
    EXPECT_EQ(ProcessManager::RenderList()->head.get(), nullptr);
    take_log();
    for (int frame = 0; frame < 4 && ProcessManager::CleanupList()->head; ++frame) run(1);
    const Lines log = take_log();
    Lines dtors;
    for (const auto& l : log)
        if (l.find(".dtor") != std::string::npos) dtors.push_back(l);
    EXPECT_EQ(dtors, (Lines{"c.dtor", "b.dtor", "a.dtor", "s.dtor"}));
    EXPECT_EQ(ProcessManager::SceneTree()->root.get(), nullptr);
    EXPECT_EQ(heap_total_free(heap), start_free);
}

TEST_F(ProcessTest, AParentWithAChildCannotFinishCleanup) {
    TestProcess* scene = make(0, "s");
    TestProcess* a = make(1, "a", scene);
    g_scripts[1].cleanup = -1;  // a takes a frame longer
    scene->MarkForDestruction();
    run(1);  // tree pass: both to cleanup, a ahead
    EXPECT_EQ(names(ProcessManager::CleanupList()), (Lines{"a", "s"}));
    // a answers -1 and stays on the list; s stays as well, because it still has a child in the
    // tree.
    run(1);
    EXPECT_EQ(names(ProcessManager::CleanupList()), (Lines{"a", "s"}));
    // a finishes; s, read as the next node before a's step, then finds no child
    // left and finishes in the same walk.
    g_scripts[1].cleanup = 1;
    take_log();
    run(1);
    const Lines log = take_log();
    EXPECT_EQ(log, (Lines{"a.Cleanup@4", "a.dtor", "s.Cleanup@4", "s.dtor"}));
    EXPECT_EQ(ProcessManager::CleanupList()->head.get(), nullptr);
    (void)a;
    EXPECT_EQ(heap_total_free(heap), start_free);
}

TEST_F(ProcessTest, CreationInsideEachPhase) {
    TestProcess* scene = make(0, "s");
    // Created in the behaviour phase, done at once: pending with the latch until
    // the tree pass of the same frame.
    static TestProcess* child;
    child = nullptr;
    g_scripts[0].on_behavior = [](TestProcess* s) {
        // Creates the child once, since this behaviour runs again in later frames.
        if (child) return;
        g_next_name = "k";
        child = static_cast<TestProcess*>(CreateProcessById(1, &s->treeNode, 0, 2));
        EXPECT_EQ(child->state, kProcessPending);
        EXPECT_EQ(child->deferredAdd, 1);
    };
    run(1);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->state, kProcessCreated);
    EXPECT_EQ(child->deferredAdd, 0);
    EXPECT_EQ(child->kind, 2);

    // Created in the create phase and not ready: appended at the tree pass, stepped
    // again the next frame.
    static TestProcess* late;
    late = nullptr;
    g_scripts[3].init = -1;
    g_scripts[4].init = -1;
    g_scripts[4].on_init = [](TestProcess* p) {
        // Init first runs inside make(), outside the create phase, and must do nothing there. The
        // answer -1 keeps w on the create list, so Init runs again in the frame's create walk and
        // creates l at that point.
        if (late || process_phase() != kPhaseCreate) return;
        g_next_name = "l";
        late = static_cast<TestProcess*>(CreateProcessById(3, &p->treeNode, 0, 1));
        EXPECT_EQ(late->recreateRequest, 1);
        // l is absent from the list while the walk is running; its recreateRequest holds the join
        // until the tree pass, which then clears it.
        EXPECT_EQ(ProcessTest::names(ProcessManager::CreateList()), (Lines{"w"}));
    };
    make(4, "w", scene);
    EXPECT_EQ(names(ProcessManager::CreateList()), (Lines{"w"}));
    run(1);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(names(ProcessManager::CreateList()), (Lines{"w", "l"}));
    EXPECT_EQ(late->recreateRequest, 0);
    take_log();
    run(1);
    const Lines log = take_log();
    EXPECT_EQ(Lines(log.begin(), log.begin() + 4), (Lines{"w.Init@2", "w.AfterInit(3)@2", "l.Init@2", "l.AfterInit(3)@2"}));
}

TEST_F(ProcessTest, AFailedInitUnderDBaseIsDestroyed) {
    TestProcess* scene = make(0, "s");
    g_scripts[1].init = 0;
    TestProcess* a = make(1, "a", scene);
    ASSERT_NE(a, nullptr);
    // An init answer of 0 still returns the process to the caller, but flagged and on neither the
    // create nor the behaviour list. The first frame's tree pass moves it to cleanup and the
    // second frame destroys it.
    EXPECT_EQ(a->shouldBeKilled, 1);
    EXPECT_EQ(a->state, kProcessPending);
    EXPECT_EQ(names(ProcessManager::CreateList()), Lines{});
    EXPECT_EQ(names(ProcessManager::BehaviorList()), (Lines{"s"}));
    run(1);
    EXPECT_EQ(a->state, kProcessDying);
    run(1);
    EXPECT_EQ(scene->treeNode.firstChild.get(), nullptr);
}

TEST_F(ProcessTest, RefusalsAndFactoryFailuresLeaveNothingBehind) {
    // A nonzero answer refuses the profile before the factory is called, hence the factory count
    // of 0. The spawn step and profile word must read as idle again after the refusal.
    pre_create_hook() = +[](u16 id) -> u32 { return id == 7 ? 3u : 0u; };
    EXPECT_EQ(make(7, "r"), nullptr);
    EXPECT_EQ(g_factory_calls, 0);
    EXPECT_EQ(spawn_step(), 0);
    EXPECT_EQ(spawn_profile_word(), 0xFFFF);
    g_profiles[6].factory = &null_factory;
    EXPECT_EQ(make(6, "n"), nullptr);
    EXPECT_EQ(g_factory_calls, 1);
    EXPECT_EQ(spawn_profile_word(), 0xFFFF);
    profile_table().get()[12] = nullptr;  // no record: no process, no call through null
    EXPECT_EQ(make(12, "z"), nullptr);
    EXPECT_EQ(heap_total_free(heap), start_free);
    EXPECT_EQ(Actor::Spawn(1, 0, nullptr, nullptr, -1, 0xFFFF), nullptr);  // no current scene
    // The count is still 1 from the null factory, so neither the empty table entry nor the spawn
    // without a scene reached a factory.
    EXPECT_EQ(g_factory_calls, 1);
    EXPECT_EQ(actor_spawn_globals().area, -1);
}

TEST_F(ProcessTest, MarkingTwiceCallsOnPendingDestroyOnce) {
    TestProcess* a = make(1, "a");
    take_log();
    EXPECT_TRUE(a->MarkForDestruction());
    // The first call leaves a mark that makes later ones return false, so the hook runs once even
    // before the tree pass has acted.
    EXPECT_FALSE(a->MarkForDestruction());
    EXPECT_EQ(take_log(), (Lines{"a.OnPendingDestroy@0"}));
    run(1);
    EXPECT_FALSE(a->MarkForDestruction());  // dying
}

TEST_F(ProcessTest, PauseAndHideAreHandedDown) {
    TestProcess* scene = make(0, "s");
    TestProcess* a = make(1, "a", scene);
    TestProcess* c = make(2, "c", a);
    scene->flags |= kPauseDescendants;
    run(1);
    EXPECT_EQ(a->flags & kPaused, kPaused);
    EXPECT_EQ(c->flags & kPaused, kPaused);
    take_log();
    run(1);
    // A refused step logs a.AfterBehavior, which doesn't contain the text searched for, so this
    // catches just the behaviour itself. The frame before is dropped from the log because its
    // behaviour walk ran before the tree pass set the flag.
    for (const auto& l : take_log()) EXPECT_EQ(l.find("a.Behavior"), std::string::npos) << l;
    scene->flags &= ~kPauseDescendants;
    scene->flags |= kHideDescendants;
    run(1);
    // Masking both bits also proves that the pause was lifted in the same pass that handed down
    // the hiding.
    EXPECT_EQ(a->flags & (kPaused | kHidden), kHidden);
    // A child created under a hidden parent starts hidden.
    TestProcess* d = make(3, "d", a);
    EXPECT_EQ(d->flags & kHidden, kHidden);
}

TEST_F(ProcessTest, TheReleaseHookRunsAfterTheMemoryIsFreed) {
    static u32 free_at_release;
    static std::vector<u16> released;
    released.clear();
    static Heap* h;
    h = heap;
    // The hook is a plain function pointer and can't capture, so the heap and the results go
    // through statics. Free bytes equal to the starting count inside the hook prove the block was
    // already returned.
    profile_release_hook() = +[](u16 id) {
        released.push_back(id);
        free_at_release = heap_total_free(h);
    };
    TestProcess* a = make(5, "a");
    a->MarkForDestruction();
    run(2);
    EXPECT_EQ(released, (std::vector<u16>{5}));
    EXPECT_EQ(free_at_release, start_free);
}

TEST_F(ProcessTest, ASecondTopLevelProcessIsCountedAndKeptOutOfTheTree) {
    // The counter isn't reset by this fixture, so the test compares with a reading taken first.
    const u32 failed = process_failed_links();
    TestProcess* s = make(0, "s");
    TestProcess* t = make(1, "t");
    // Creation still succeeds and uses the next serial id; just the link into the tree fails,
    // since s already holds the root.
    EXPECT_EQ(process_failed_links(), failed + 1);
    EXPECT_EQ(ProcessManager::SceneTree()->root.get(), &s->treeNode);
    EXPECT_EQ(t->treeNode.parent.get(), nullptr);
    EXPECT_EQ(t->serialId, s->serialId + 1);
}

// A loader whose items finish on the second call each.
struct TestLoader : ResourceLoader {
    u32 calls;
    std::vector<u32>* released;
};
// Odd calls report loading and even calls report finished, so one item takes two calls.
u16 load_item(TestLoader* l, u32) { return (++l->calls % 2) == 0 ? kLoaderFinished : kLoaderLoading; }
void release_item(TestLoader* l, u32 item) { l->released->push_back(item); }

TEST_F(ProcessTest, TheLoaderHoldsTheCleanupAndReleasesLastFirst) {
    static ResourceLoaderSeat seat = [] {
        ResourceLoaderSeat s{};
        s.put<loader_slot::LoadItem>(entry<loader_slot::LoadItem, &load_item>);
        s.put<loader_slot::ReleaseItem>(entry<loader_slot::ReleaseItem, &release_item>);
        return s;
    }();
    static u32 items[] = {11, 22, 33, 0};
    std::vector<u32> released;
    auto* loader = static_cast<TestLoader*>(low_map(4096));
    ASSERT_NE(loader, nullptr);
    *loader = {};
    seat_bind(loader, seat);
    loader->items = items;
    loader->released = &released;

    // Never started: nothing to release.
    TestProcess* a = make(1, "a");
    a->loader = loader;
    a->ReleaseResources();
    EXPECT_TRUE(released.empty());

    // Loaded items are released last first; the count ends at -1.
    loader->loadState = kLoaderFinished;
    // With a count of 3 the items at indexes 2, 1 and 0 are released.
    loader->loadedCount = 3;
    a->ReleaseResources();
    EXPECT_EQ(released, (std::vector<u32>{33, 22, 11}));
    EXPECT_EQ(loader->loadedCount, -1);

    // A loading loader holds the cleanup: one item advances per frame (two calls
    // each here), and a finished item leaves the loader idle.
    released.clear();
    loader->loadState = kLoaderLoading;
    loader->loadedCount = 0;
    loader->calls = 0;
    a->MarkForDestruction();
    run(1);  // to the cleanup list
    int frames = 0;
    // The limit of 20 stops the test from hanging if the loader never lets go. In the first frame
    // call 1 reports loading and a stays; in the second, call 2 finishes item 11, which is
    // released as a is destroyed. The loader has its own memory, so it can still be read
    // afterwards.
    while (ProcessManager::CleanupList()->head && frames < 20) {
        run(1);
        ++frames;
    }
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(loader->calls, 2u);
    EXPECT_EQ(released, (std::vector<u32>{11}));
    EXPECT_EQ(loader->loadedCount, -1);
}

TEST(ProcessTreeTest, PreOrderWalk) {
    auto* tree = low_array<ProcessTree>(1);
    ProcessTreeNode* n = low_array<ProcessTreeNode>(5);
    ASSERT_TRUE(ProcessTree::Insert(tree, &n[0], nullptr));
    // A second node without a parent is refused while the root is taken.
    EXPECT_FALSE(ProcessTree::Insert(tree, &n[4], nullptr));
    ProcessTree::Insert(tree, &n[1], &n[0]);
    ProcessTree::Insert(tree, &n[2], &n[1]);
    ProcessTree::Insert(tree, &n[3], &n[0]);
    std::vector<int> order;
    for (ProcessTreeNode* p = tree->root; p; p = ProcessTree::Next(p)) order.push_back(static_cast<int>(p - n));
    // Nodes 1 and 3 are children of 0, and 2 is a child of 1, so the walk goes down to 2 before
    // moving across to 3.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_FALSE(ProcessTree::Remove(tree, &n[1]));  // has a child
    EXPECT_TRUE(ProcessTree::Remove(tree, &n[2]));
    EXPECT_TRUE(ProcessTree::Remove(tree, &n[1]));
    EXPECT_EQ(n[0].firstChild.get(), &n[3]);
    EXPECT_FALSE(ProcessTree::Remove(tree, nullptr));
}

}  // namespace
