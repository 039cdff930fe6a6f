// The Stage table: every word against the Stage's slots, the named traps, the
// guarded slot-3 teardown, the destructor slots and the seat probe.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "hal/level/level_mount.h"
#include "hosting/init/init_services.h"
#include "hosting/seats/hosted_scene_seats.h"
#include "hosting/seats/stage_seat.h"
#include "src/stage/stage_row.h"
#include "hosting/seats/stage_services.h"
#include "src/framework/fbase.h"
#include "src/framework/scene.h"
#include "src/stage/stage.h"
#include "tests/hosting/seats/seat_test_support.h"
#include "tests/support/fresh_process.h"
#include "tests/support/thread_child.h"
#include "test_wraps.h"

// The Stage's frame and render entries, each counting its runs on its way to
// its own body, so a test can tell them from the host bodies that do nothing.
// Their bodies want a booted level: the tests that run them do so while the
// star-select interlude runs, when both answer 1 and leave the level alone.
namespace {
// A test zeroes the counter just before a dispatch, so a 1 afterwards means exactly one run and a
// 0 means another body answered.
int g_stage_renders;
int g_stage_frames;
}  // namespace
extern "C" {
s32 REAL_Stage_Render(Stage* stage);
s32 WRAP_Stage_Render(Stage* stage) { return ++g_stage_renders, REAL_Stage_Render(stage); }
s32 REAL_Stage_Frame(Stage* stage);
s32 WRAP_Stage_Frame(Stage* stage) { return ++g_stage_frames, REAL_Stage_Frame(stage); }
}

namespace {

using namespace slot;

// A Stage record on the Stage's table with its members constructed (its
// process base is not linked: no scene tree here).
struct StageObject {
    alignas(8) u8 bytes[sizeof(Stage)] = {};
    StageObject() {
        // The table's address is a 32-bit word here, so only the record's first four bytes are
        // written, whatever the size of a host pointer.
        const u32 a = ProcessUnit<Stage_row>::table().address();
        std::memcpy(bytes, &a, 4);
        auto* stage = reinterpret_cast<Stage*>(bytes);
        stage->mLevelModel.Model::Construct();
        // Both members are built in place inside the byte array, and StageObject has no destructor
        // of its own, so they are not destroyed when the object goes out of scope.
        new (&stage->mCollision) dBgW_Kc();
    }
    fBase_c* process() { return reinterpret_cast<fBase_c*>(bytes); }
};

// Slots are checked in two ways: some are dispatched on a live record, others have their word
// compared with the table or entry it should come from. A final sweep covers the full range.
TEST(StageTable, EveryWordHoldsItsBodyOrItsNamedTrap) {
    ProcessUnit<Stage_row>::seat();
    const StageSeat& t = ProcessUnit<Stage_row>::table();
    // The scene base's slot 1 makes it the current scene: static storage, below 4 GiB.
    static StageObject stage;
    EXPECT_TRUE(slot_call<BeforeInitResources>(stage.process()));
    // Set only around the frame and render dispatches, which need the interlude's answer of 1; it
    // is cleared again because the registry outlives this test.
    level_mount_registry().interlude_running = 1;
    g_stage_frames = 0;
    EXPECT_EQ(slot_call<Behavior>(stage.process()), 1);
    EXPECT_EQ(g_stage_frames, 1) << "the Stage's own frame";
    g_stage_renders = 0;
    EXPECT_EQ(slot_call<Render>(stage.process()), 1);
    EXPECT_EQ(g_stage_renders, 1) << "the Stage's own render";
    level_mount_registry().interlude_running = 0;
    EXPECT_FALSE(slot_call<OnPendingDestroy>(stage.process()));
    EXPECT_TRUE(slot_call<OnHeapCreated>(stage.process()));
    // No answer is checked for these two: they pass by returning, where a trap would abort the
    // program.
    slot_call<AfterBehavior>(stage.process(), 2);
    slot_call<AfterRender>(stage.process(), 2);
    ProcessSeat shared{};
    scene_base_slots_into(shared);
    for (int k : {2, 13, 14}) EXPECT_EQ(t.word[k], shared.word[k]) << "slot " << k << " is the scenes' shared body";
    for (int k : {4, 5}) EXPECT_EQ(t.word[k], dscene_seat().word[k]) << "slot " << k << " is dScene_c's";
    EXPECT_EQ(t.word[10], entry_word(entry<BeforeRender, &dScene_c::BeforeRender>));
    // The start word is the trap a slot holds until it is seated. Slots 0 to 17 must have replaced
    // it, while 18 and 19 lie past the table and must still hold it.
    for (int k = 0; k < 18; ++k) EXPECT_FALSE(ProcessUnit<Stage_row>::holds_start_word(k)) << "slot " << k;
    EXPECT_TRUE(ProcessUnit<Stage_row>::holds_start_word(18));
    EXPECT_TRUE(ProcessUnit<Stage_row>::holds_start_word(19));
}

TEST(StageTable, AWordPastTheTableAbortsWithItsName) {
    ProcessUnit<Stage_row>::seat();
    StageObject stage;
    // The word is called directly: widened from 32 bits to pointer size, then cast to a function
    // that takes the object.
    auto* past = reinterpret_cast<u32 (*)(void*)>(static_cast<std::uintptr_t>(ProcessUnit<Stage_row>::table().word[19]));
    EXPECT_EXIT(past(stage.process()), ::testing::KilledBySignal(SIGABRT),
                literal("FATAL: Stage vtable slot 19 ((past the table)) is not hosted\n"));
}

TEST(StageTable, SlotThreeOutsideTheCrossingAborts) {
    ProcessUnit<Stage_row>::seat();
    StageObject stage;
    // The guard explains itself first and then ends in the slot's named trap line, so the pattern
    // wants both texts in that order.
    EXPECT_EXIT(slot_call<CleanupResources>(stage.process()), ::testing::KilledBySignal(SIGABRT),
                literal("[stage] slot 3 was dispatched outside the level-to-scene crossing") + ".*" +
                    literal("FATAL: Stage vtable slot 3 (CleanupResources) is not hosted\n"));
}

// The switches are read once per process: each test sets its switch in a
// freshly started copy of the program.
TEST(StageTable, TheSlot3TrapSwitchAbortsEvenTheSanctionedDispatchWithTheNamedTrap) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        setenv("VORNAX_STAGE_SLOT3_TRAP", "1", 1);
        int unused = 0;
        // The dispatch aborts, so it runs in a child of the fresh process, and the signal and
        // error text come back for the checks.
        const ChildRun run = run_in_child({}, unused, [](int&) {
            ProcessUnit<Stage_row>::seat();
            static StageObject stage;
            // stage_slot3_at_exit dispatches on the Stage in this slot; with null there it only
            // reports that there is none, and no trap would be reached.
            stage_current_slot() = reinterpret_cast<Stage*>(stage.bytes);
            stage_slot3_at_exit();
        });
        c.eq(run.signal, SIGABRT, "the dispatch aborts");
        c.contains(run.err, "(VORNAX_STAGE_SLOT3_TRAP: the named abort)\n", "the dispatch line");
        c.contains(run.err, "FATAL: Stage vtable slot 3 (CleanupResources) is not hosted\n", "the named trap");
        // The guard's own abort prints the same FATAL line, so only the absence of its explanation
        // shows that the switch caused this one.
        c.expect(run.err.find("outside the level-to-scene crossing") == std::string::npos,
                 "no outside-the-crossing line under the switch: " + run.err);
        c.expect(run.err.find("Stage::CleanupResources is tearing") == std::string::npos,
                 "no teardown ran: " + run.err);
    });
}

TEST(StageTable, TheSlot9HostSwitchAnswersOneWithoutTheStagesRender) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        setenv("VORNAX_STAGE_SLOT9_HOST", "1", 1);
        ProcessUnit<Stage_row>::seat();
        StageObject stage;
        // The answer alone proves little, since the Stage's own render also answers 1 during the
        // interlude; the count staying at 0 is what shows the switch at work.
        g_stage_renders = 0;
        c.eq(slot_call<Render>(stage.process()), 1, "slot 9 answers 1");
        c.eq(g_stage_renders, 0, "the Stage's render did not run");
    });
}

// The steps build on each other: an empty slot is only reported, then one object is torn down
// through slot 3 and destroyed through slot 16.
TEST(StageTable, TheAtExitDispatchTearsDownAndTheDestructorForgetsTheStage) {
    ProcessUnit<Stage_row>::seat();
    static StageObject stage;
    testing::internal::CaptureStderr();
    stage_current_slot() = nullptr;
    stage_slot3_at_exit();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[stage-slot3] no Stage to dispatch on\n");

    stage_current_slot() = reinterpret_cast<Stage*>(stage.bytes);
    __sinit_02074edc();  // the teardown puts the default fader back in place
    // Any nonzero value serves: the zero expected later shows that the teardown withdrew the word.
    game_fader_wipe_pool_word() = 0x1234;
    testing::internal::CaptureStderr();
    stage_slot3_at_exit();
    const std::string err = testing::internal::GetCapturedStderr();
    // The record has no skybox, area transformers or collision image, so the summary gives absent,
    // 0 and a null pointer, printed as (nil).
    EXPECT_NE(err.find("(skybox absent; 0 area transformer(s) given the ROM's D0 at slot 1; fader-wipe pool withdrawn "
                       "(the port's, not the Stage's); level KCL (nil))\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("[stage-slot3] Stage::CleanupResources returned 1\n"), std::string::npos) << err;
    char tearing[128];
    std::snprintf(tearing, sizeof tearing, "[stage] slot 3: the ROM's Stage::CleanupResources is tearing the Stage %p down (",
                  static_cast<void*>(stage.bytes));
    EXPECT_NE(err.find(tearing), std::string::npos) << err;
    EXPECT_NE(err.find("[stage] slot 3: Stage::CleanupResources returned 1; the KCL image went back through the ROM's own "
                       "Deallocate\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(game_fader_wipe_pool_word(), 0u) << "the pool went to the host's holder";

    testing::internal::CaptureStderr();
    slot_call<CompleteDestructor>(stage.process(), 0u);
    const std::string d1 = testing::internal::GetCapturedStderr();
    EXPECT_NE(d1.find("is destroyed; the port holds no Stage until the next level boot builds one\n"), std::string::npos)
        << d1;
    char running[128];
    std::snprintf(running, sizeof running,
                  "[stage] slot 16: ~Stage (D1) is running on %p -- the ROM's own teardown is destroying the Stage\n",
                  static_cast<void*>(stage.bytes));
    EXPECT_NE(d1.find(running), std::string::npos) << d1;
    EXPECT_EQ(stage_current_slot(), nullptr);
}

TEST(StageTable, TheProbesNegativeControlPutsThreeSlotsBackOnTheirTraps) {
    ProcessUnit<Stage_row>::seat();
    testing::internal::CaptureStdout();
    stage_seat_probe(2);
    const std::string out = testing::internal::GetCapturedStdout();
    const size_t control = out.find("[stage-seat] NEGATIVE CONTROL: slots 3/16/17 put back on the trap\n");
    ASSERT_NE(control, std::string::npos) << out;
    // Slot 3 is listed on both sides of the control line, so the output is split there: SEATED
    // must come before it and TRAP after.
    const std::string before = out.substr(0, control), after = out.substr(control);
    EXPECT_NE(before.find("[stage-seat] slot  3 CleanupResources       SEATED\n"), std::string::npos) << out;
    EXPECT_NE(after.find("[stage-seat] slot  3 CleanupResources       TRAP\n"), std::string::npos) << out;
    EXPECT_NE(after.find("[stage-seat] slot 16 ~Stage (D1)            TRAP\n"), std::string::npos) << out;
    EXPECT_NE(after.find("[stage-seat] slot 18 (past the table)       TRAP\n"), std::string::npos) << out;
    EXPECT_NE(after.find("[stage-seat] slot 3 gate: VORNAX_STAGE_SLOT3_TRAP unset, so a dispatch from the "
                         "level-to-scene crossing reaches the ROM's Stage::CleanupResources\n"),
              std::string::npos)
        << out;
    // The probe leaves the three traps in the table, so a test that needs the real bodies must
    // seat the table again first.
    EXPECT_TRUE(ProcessUnit<Stage_row>::holds_start_word(3) && ProcessUnit<Stage_row>::holds_start_word(16) && ProcessUnit<Stage_row>::holds_start_word(17));
}

}  // namespace
