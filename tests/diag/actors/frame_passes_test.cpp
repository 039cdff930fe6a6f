// The host frame passes and their census over a synthetic level: the ROM
// frame and the split frame each walk every list once; a frame that walks
// twice, skips a list, or holds an actor on two lists at once is reported in
// that frame; the exit census counts the frames as run; the list heads are
// seated and checked before the first frame.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "diag/actors/frame_passes.h"
#include "host/frame/process_list_pass.h"
#include "platform/env.h"
#include "tests/support/fresh_process.h"
#include "tests/support/game_heap.h"

namespace {

// A process of the synthetic level: a dBase_c whose steps do nothing but
// the framework's own.
fBase_c* frame_test_actor() {
    // A null block is handed back before the placement new, which must not construct at a null
    // address. The table is bound last, once the object exists.
    void* block = Memory::operator_new(sizeof(dBase_c));
    if (!block) return nullptr;
    auto* p = new (block) dBase_c();
    seat_bind(p, dbase_seat());
    return p;
}

// The same class with a table whose create step always declines: an actor
// planted on the create list stays where it is.
const ProcessSeat& declining_seat() {
    // Only the one slot differs from the plain dBase_c table. The static is built once, so the
    // returned reference stays valid for as long as an actor is bound to it.
    static const ProcessSeat seat = [] {
        ProcessSeat s = dbase_seat();
        s.put<slot::BeforeInitResources>(returns<slot::BeforeInitResources, false>);
        return s;
    }();
    return seat;
}

// The frames the tests run, process-wide and far enough apart that a finding
// said in one is said again in the next (they repeat at most every 120).
int g_frame_number = 0;
// Returns the number held before the step is added: the first call gives 0, the second 200, the
// third 400. The step must stay above 120, or a finding expected in one test could be silenced by
// the same finding in an earlier one.
int next_frame() {
    const int n = g_frame_number;
    g_frame_number += 200;
    return n;
}

// Scene and actors share one create function, so both are plain dBase_c objects; the id under
// which each entry is put in the profile table tells them apart.
SpawnInfo g_frame_scene{&frame_test_actor, 0, 0, 0, 0, 0, 0, 0};
SpawnInfo g_frame_actor{&frame_test_actor, 10, 10, 0, 0, 0, 0, 0};
constexpr u16 kFrameSceneId = 1, kFrameActorId = 2;

// Each test starts with a scene and eight actors that one ROM frame has already put on the lists.
// The totals belong to the process and are not reset between tests, so tests compare them with a
// copy taken beforehand.
struct FramePassesTest : ::testing::Test {
    static constexpr u32 kHeapBytes = 1 << 20;
    Heap* heap = nullptr;
    fBase_c* actors[8] = {};
    int frame = 0;  // the last frame run

    void SetUp() override {
        heap = game_heap::install(game_heap::region<kHeapBytes>(), kHeapBytes);
        // A fatal failure in SetUp makes gtest skip the test body, so the tests may use the heap
        // and the actors without checking them again.
        ASSERT_NE(heap, nullptr);
        // Both entries must be in the table before the first CreateProcessById, which is given
        // nothing but the id to find the create function.
        profile_table().get()[kFrameSceneId] = &g_frame_scene;
        profile_table().get()[kFrameActorId] = &g_frame_actor;
        fBase_c* scene = CreateProcessById(kFrameSceneId, nullptr, 0, 1);
        ASSERT_NE(scene, nullptr);
        for (fBase_c*& a : actors) {
            // The scene was created without a parent; each actor is handed the scene's tree node
            // as its own.
            a = CreateProcessById(kFrameActorId, &scene->treeNode, 0, 2);
            ASSERT_NE(a, nullptr);
        }
        // The first frame creates them; its counts go with the set-up.
        rom_frame();
        k1_teardown_roll();
    }
    void TearDown() override {
        profile_table().get()[kFrameSceneId] = nullptr;
        profile_table().get()[kFrameActorId] = nullptr;
        game_heap::uninstall();
    }
    // The order matters: the roll moves walks made before the frame into the teardown totals, the
    // pass does the walking, and the census judges what was walked since the roll.
    void rom_frame() {
        frame = next_frame();
        k1_teardown_roll();
        k1_host_pass(1);
        k1_frame_census(frame, "level");
    }
    // The host's own version of a frame, in three passes. Each flag set to false leaves out one
    // pass, which is how a test makes a frame with a skipped list or with no walk at all.
    void split_frame(bool tick, bool render, bool tree) {
        frame = next_frame();
        k1_teardown_roll();
        if (tick) k1_list_pass();
        if (render) host_render_pass();
        if (tree) k1_tree_pass();
        k1_frame_census(frame, "level");
    }
    // The spaces on both sides keep one frame number from matching inside another: " f2 " is not
    // found in " f200 ".
    std::string f(int n) const { return " f" + std::to_string(n) + " "; }
};

TEST_F(FramePassesTest, ARomFrameWalksEveryListOnceAndCountsAsRom) {
    ASSERT_EQ(process_list_behaviour()->head.get() != nullptr, true) << "the actors are created";
    // A copy and not a reference: the totals go on counting during the frame, and a reference
    // would compare them with themselves.
    const K1Totals before = k1_totals();
    StderrCapture err;
    rom_frame();
    // A frame in order prints nothing, so any text here is a finding.
    EXPECT_EQ(err.text(), "");
    EXPECT_EQ(k1_totals().frames_rom, before.frames_rom + 1);
    EXPECT_EQ(k1_totals().rom_level, before.rom_level + 1);
    EXPECT_EQ(k1_totals().frames_split, before.frames_split);
    EXPECT_EQ(k1_totals().dispatches[kWalkBehavior], before.dispatches[kWalkBehavior] + 9)
        << "the scene and its eight actors";
    EXPECT_EQ(k1_totals().dispatches[kWalkRender], before.dispatches[kWalkRender] + 9);
}

TEST_F(FramePassesTest, ASplitFrameWalksEveryListOnceAndCountsAsSplit) {
    const K1Totals before = k1_totals();
    StderrCapture err;
    split_frame(true, true, true);
    EXPECT_EQ(err.text(), "");
    EXPECT_EQ(k1_totals().frames_split, before.frames_split + 1);
    EXPECT_EQ(k1_totals().frames_rom, before.frames_rom);
    EXPECT_EQ(k1_totals().ticks, before.ticks + 1);
    EXPECT_EQ(k1_totals().renders, before.renders + 1);
    EXPECT_EQ(k1_totals().scene_passes, before.scene_passes + 1);
}

TEST_F(FramePassesTest, AFrameWithNoWalkIsNone) {
    const K1Totals before = k1_totals();
    StderrCapture err;
    // Only the roll and the census run. Every list was walked 0 times, yet that is no finding: the
    // skipped-list report is for a frame that walked some lists and missed others.
    split_frame(false, false, false);
    EXPECT_EQ(err.text(), "");
    EXPECT_EQ(k1_totals().frames_none, before.frames_none + 1);
}

TEST_F(FramePassesTest, ARomFrameWithAHostTickWalksTwice) {
    const K1Totals before = k1_totals();
    StderrCapture err;
    const int n = next_frame();
    k1_teardown_roll();
    k1_host_pass(1);
    // The extra pass: the ROM frame has already walked the lists, and this tick walks them again.
    // Hence one ROM call and one tick in the expected line, with the other two passes at 0.
    k1_list_pass();
    k1_frame_census(n, "level");
    const std::string text = err.text();
    // The line is searched for and not compared with the whole text, which leaves room for other
    // findings about the same frame.
    EXPECT_NE(text.find("[k1loop] level" + f(n) + "WALKED TWICE: func_02044120 1, tick 1, render 0, scene pass 0\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(k1_totals().double_walk_frames, before.double_walk_frames + 1);
    EXPECT_EQ(k1_totals().frames_rom, before.frames_rom + 1) << "a frame with the ROM frame is a ROM frame";
}

TEST_F(FramePassesTest, ASkippedListIsReportedInItsFrame) {
    const K1Totals before = k1_totals();
    StderrCapture err;
    split_frame(true, false, true);
    EXPECT_EQ(err.text(), "[k1loop] level" + f(frame) + "the render list was walked 0 times, not once\n");
    EXPECT_EQ(k1_totals().list_walk_frames, before.list_walk_frames + 1);
    // A list missed is counted apart from a list walked twice.
    EXPECT_EQ(k1_totals().double_walk_frames, before.double_walk_frames);
}

TEST_F(FramePassesTest, AnActorPlantedInTwoListsIsReportedInItsFrame) {
    fBase_c* a = actors[3];
    // Without this table the create step could take the actor off the create list during the
    // frame, and there would be nothing to find when the lists are checked.
    seat_bind(a, declining_seat());
    static ProcessListNode planted;
    // The node is static and may still hold links from an earlier use, so it is emptied before it
    // is linked.
    planted = {};
    planted.owner = a;
    ProcessList::Append(process_list_pending(), &planted);
    const K1Totals before = k1_totals();
    StderrCapture err;
    rom_frame();
    const int n = frame;
    // The planted node is unlinked before anything else happens to the actor; the list would
    // otherwise keep it into later frames and tests.
    ProcessList::Remove(process_list_pending(), &planted);
    char want[160];
    std::snprintf(want, sizeof want, "[k1loop] level f%d actor %p id %u sits on the init and the behaviour list at once\n",
                  n, static_cast<void*>(a), unsigned(kFrameActorId));
    EXPECT_EQ(err.text(), want);
    EXPECT_EQ(k1_totals().actor_twice_frames, before.actor_twice_frames + 1);
    seat_bind(a, dbase_seat());
}

TEST_F(FramePassesTest, AnActorPlantedTwiceInOneListIsReportedInItsFrame) {
    fBase_c* a = actors[5];
    static ProcessListNode planted;
    planted = {};
    planted.owner = a;
    // The actor's own node has been on this list since the set-up frame, so the second node gives
    // the list the same owner twice. The exact comparison below also shows that this is the only
    // finding.
    ProcessList::Append(process_list_render(), &planted);
    StderrCapture err;
    rom_frame();
    const int n = frame;
    ProcessList::Remove(process_list_render(), &planted);
    char want[160];
    std::snprintf(want, sizeof want, "[k1loop] level f%d actor %p id %u sits twice on the render list\n", n,
                  static_cast<void*>(a), unsigned(kFrameActorId));
    EXPECT_EQ(err.text(), want);
}

TEST_F(FramePassesTest, ReportsOfOneKindRepeatAtMostEveryTwoSeconds) {
    StderrCapture err;
    const int n = next_frame();
    k1_teardown_roll();
    // The tick alone leaves the render list unwalked, the same fault in both frames. They are
    // numbered n and n + 1, well inside the 120 frames in which a finding is not repeated.
    k1_list_pass();
    k1_frame_census(n, "level");
    k1_teardown_roll();
    k1_list_pass();
    k1_frame_census(n + 1, "level");
    const std::string text = err.text();
    EXPECT_NE(text.find(f(n) + "the render list"), std::string::npos) << text;
    EXPECT_EQ(text.find(f(n + 1)), std::string::npos) << text;
}

TEST_F(FramePassesTest, TeardownPassesAreNotChargedToAFrame) {
    const K1Totals before = k1_totals();
    // No census follows these passes, so they wait until the roll at the start of rom_frame moves
    // them to the teardown totals: one tick and two scene passes. Left in the frame, they would
    // make it a double walk.
    k1_list_pass();
    k1_tree_pass();
    k1_tree_pass();
    StderrCapture err;
    rom_frame();
    EXPECT_EQ(err.text(), "") << "the passes before the frame's pass section are rolled away";
    EXPECT_EQ(k1_totals().teardown_ticks, before.teardown_ticks + 1);
    EXPECT_EQ(k1_totals().teardown_scene_passes, before.teardown_scene_passes + 2);
    EXPECT_EQ(k1_totals().double_walk_frames, before.double_walk_frames);
}

TEST_F(FramePassesTest, TheInPassFlagIsRaisedOnlyInsideTheRomFrame) {
    EXPECT_EQ(k1_in_pass(), 0);
    k1_teardown_roll();
    // The argument 0 goes with a "scene" frame, as 1 goes with a "level" frame in the other tests.
    k1_host_pass(0);
    EXPECT_EQ(k1_in_pass(), 0);
    k1_frame_census(next_frame(), "scene");
    EXPECT_EQ(k1_totals().rom_scene > 0, true);
}

TEST(FrameCensus, TheExitCensusCountsTheFramesAsRun) {
    // In a fresh process the totals start at zero, so the whole line can be compared. The four
    // frames are a level ROM frame, a split frame, a scene ROM frame and one without a walk, which
    // gives ROM 2, split 1, no walk 1. No process exists, so every dispatch count is 0.
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        k1_teardown_roll();
        k1_host_pass(1);
        k1_frame_census(0, "level");
        k1_teardown_roll();
        k1_list_pass();
        host_render_pass();
        k1_tree_pass();
        k1_frame_census(1, "level");
        k1_teardown_roll();
        k1_host_pass(0);
        k1_frame_census(2, "scene");
        k1_teardown_roll();
        k1_frame_census(3, "level");
        StderrCapture err;
        k1_census_print();
        c.eq(err.text(),
             std::string("[k1loop] actor frame: func_02044120 2 call(s) (level 1, scene 1); frames ROM 2 / host split "
                         "1 / no walk 1; double-walk frames 0; host split calls tick 1 render 1 scene pass 1 "
                         "(teardown convergence tick 0 scene pass 0); dispatches tree 0 init 0 behaviour 0 render 0 "
                         "cleanup 0\n"),
             "the census line");
    });
}

TEST(FrameCensus, CensusLinesUnderTheSwitch) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_K1_CENSUS", "1");
        StderrCapture err;
        k1_teardown_roll();
        k1_host_pass(1);
        // The line carries the frame's number, its kind and a count for each list; all are 0
        // because this process has created no actors.
        k1_frame_census(7, "level");
        c.eq(err.text(), std::string("[k1c] level f7 rom tree 0 init 0 beh 0 ren 0 cln 0\n"), "the line");
    });
}

TEST(ListHeads, UnseatedHeadsAreSeatedAndThenPass) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        *ProcessManager::CleanupList() = {};
        *ProcessManager::CreateList() = {};
        *ProcessManager::BehaviorList() = {};
        *ProcessManager::RenderList() = {};
        *ProcessManager::SceneTree() = {};
        StderrCapture err;
        // Emptied heads are not fatal: the check seats them itself and says so. The step word read
        // afterwards shows that the seating was really done.
        list_heads_check();
        c.contains(err.text(), "[k1loop] the five list heads are unseated at the a2 seat", "the seating is said");
        c.eq(ProcessManager::RenderList()->step.raw, process_seated_step(kWalkRender), "seated");
    });
}

TEST(ListHeads, AHeadWithAnotherStepIsFatal) {
    // The statement runs in a child process, so the wrong step never reaches the other tests. The
    // pattern is a regular expression: the brackets are escaped, and the step word may be any
    // eight hex digits.
    EXPECT_DEATH(
        {
            ProcessManager::SeatLists();
            ProcessManager::BehaviorList()->step = ProcessManager::RenderList()->step;
            list_heads_check();
        },
        "FATAL: \\[k1loop\\] list head behaviour data_020a4b78 holds \\{[0-9a-f]{8}, 0\\}, not the pair "
        "__sinit_02075154 copies");
}

TEST(ListHeads, SeatedHeadsPass) {
    ProcessManager::SeatLists();
    StderrCapture err;
    list_heads_check();
    EXPECT_EQ(err.text(), "");
}

}  // namespace

namespace {

// The trace's pass numbers: one counter for the behaviour list, one shared by
// the others; at level 2 each node also shows its table's step entries.
TEST(ListTrace, CountsPassesPerKindAndShowsTheEntriesAtLevelTwo) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_TRACE_LISTS", "2");
        static ProcessList list;
        static ProcessListNode node;
        alignas(8) static u8 block[sizeof(dBase_c)];
        dBase_c* owner = new (block) dBase_c();
        node = {};
        node.owner = owner;
        list = {};
        ProcessList::Append(&list, &node);
        StdoutCapture out;
        // One counter for all lists would number these three calls 1, 2, 3. With the behaviour
        // list counted apart they are 1, 1, 2, so its second call is pass 2 and the cleanup list
        // is still at pass 1.
        list_trace("behaviour", &list);
        list_trace("cleanup", &list);
        list_trace("behaviour", &list);
        const std::string text = out.text();
        c.contains(text, "  [list] behaviour head ", "the behaviour list");
        c.contains(text, " pass 2: {node ", "its second pass");
        c.contains(text, "  [list] cleanup head ", "the cleanup list");
        c.contains(text, " cb 00000000 pass 1: {node ", "counted apart, with its step word");
        c.contains(text, " beh 0x", "the behaviour entry at level 2");
    });
}

TEST(ListTrace, SaysNothingWithoutTheSwitch) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        static ProcessList list;
        list = {};
        StdoutCapture out;
        list_trace("behaviour", &list);
        c.eq(out.text(), std::string(), "nothing");
    });
}

}  // namespace
