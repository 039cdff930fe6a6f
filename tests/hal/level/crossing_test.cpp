// The level-to-scene crossing over the real process framework: the game marks
// the Stage for destruction with a hosted scene pending and no level; the
// Stage's own teardown destroys it, the scene's frames run until the scene
// hands a level back, or the session ends at the frame budget with code 0.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "hal/level/level_boot.h"
#include "hal/level/level_change.h"
#include "hal/level/level_crossing.h"
#include "hal/level/level_services.h"
#include "host/startup/session.h"
#include "src/framework/framework.h"
#include "tests/hal/level/fakes.h"
#include "tests/support/boot_fixture.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Ids into the profile table. All three are made by the same factory, so what sets the Stage apart
// is its place at the top of the tree and the pointer in fakes().
constexpr u16 kStageId = 3, kGameOverId = 8, kActorId = 12;

// The Stage goes away with its destructor, as the real one does.
struct CrossStage : dBase_c {};
// The actors are of this class too, so the shared pointer is cleared only when the object going
// away is the Stage itself; an actor's teardown must leave it alone. The destructor is called by
// hand because the object was built by placement new in a block from the game's memory.
void destroy_stage(CrossStage* s) {
    if (fakes().stage == s) fakes().stage = nullptr;
    s->~CrossStage();
}
// Built on first use and shared by all the objects. The defaults go in first and the two
// destructor entries after them, so that both ways of destroying an object pass through
// destroy_stage.
const ProcessSeat& stage_seat() {
    static const ProcessSeat seat = [] {
        using namespace slot;
        ProcessSeat s{};
        dbase_seat_defaults(s);
        s.put<CompleteDestructor>(census_wrapper<&destroy_stage>);
        s.put<DeletingDestructor>(deleting_destructor<&destroy_stage>);
        return s;
    }();
    return seat;
}
// Gives null when the block cannot be had. Otherwise the object is constructed in the block first
// and only then bound to its seat.
fBase_c* stage_factory() {
    void* block = Memory::operator_new(sizeof(CrossStage));
    if (!block) return nullptr;
    auto* s = new (block) CrossStage();
    seat_bind(s, stage_seat());
    return s;
}
// The profile table keeps pointers to these entries, so they must outlive the cases' setup code.
// The highest id used as an index is 12.
SpawnInfo g_profiles[16];

// The scene's frames: at frame `hand_back` the scene asks for the Stage with a
// level, at frame `title_at` for the title (-1: never).
int g_hand_back = -1;
// Like g_hand_back, set inside the child process before the crossing starts. Frames count from 0,
// so -1 never matches.
int g_title_at = -1;
int g_frames = 0;
// Plays the part of the hosted scene and counts its frames from 0: a hand-back at frame 3 means
// that four frames ran. Handing back takes both a pending scene 3, the Stage, and a level request;
// the title is asked for by scene 1 alone.
int crossing_frame(int frame) {
    ++g_frames;
    if (frame == g_hand_back) {
        scene_pending_id() = 3;
        game_level_words().pending_level = 5;
        game_level_words().pending_entrance = 2;
    }
    if (frame == g_title_at) scene_pending_id() = 1;
    return 0;
}

// Runs one crossing in a child process and brings the results back in the record. A crossing that
// ends the session never returns, so the values from index 3 on are then not written and the
// callers read them as 0.
ChildRun cross(const ChildEnv& env, int hand_back, Record& r, int title_at = -1, const char* program = nullptr) {
    return run_boot_child(env, r, [hand_back, title_at, program](Record& rec) {
        if (program) relaunch_program_override_for_test(program);
        g_title_at = title_at;
        game_heap_setup();
        for (u16 id : {kStageId, kGameOverId, kActorId}) {
            g_profiles[id].factory = &stage_factory;
            profile_table().get()[id] = &g_profiles[id];
        }
        // The Stage has no parent, while the four actors hang under its tree node. That is why
        // destroying the Stage has to take them along, which the live actor count at the end
        // confirms.
        fBase_c* stage = CreateProcessById(kStageId, nullptr, 0, 1);
        fakes().stage = stage;
        for (int i = 0; i < 4; ++i) CreateProcessById(kActorId, &stage->treeNode, 0, 2);
        g_hand_back = hand_back;
        level_crossing_frame_install(&crossing_frame);
        scene_pending_id() = kGameOverId;
        // Asked before and after the mark, with the game over scene pending both times, so the
        // change from 0 to 1 comes from the mark alone.
        rec.values[0] = static_cast<u64>(stage_marked_for_scene());
        stage->MarkForDestruction();
        rec.values[1] = static_cast<u64>(stage_marked_for_scene());
        rec.values[2] = static_cast<u64>(level_change_pending());
        rec.values[3] = static_cast<u64>(level_to_scene_crossing());
        rec.values[4] = fakes().stage == nullptr;
        rec.values[5] = static_cast<u64>(g_frames);
        rec.values[6] = crossing_mark();
        rec.values[7] = intro_gate_armed();
        rec.values[8] = static_cast<u64>(level_live_actor_count());
    });
}

TEST(Crossing, TheStageGoesAndTheScenesFramesRunUntilALevelComesBack) {
    Record r;
    ChildRun run = cross({}, 3, r);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.values[0], 0u) << "a Stage that is not marked is no crossing";
    EXPECT_EQ(r.values[1], 1u);
    EXPECT_EQ(r.values[2], 1u) << "the frame loop's poll sees it";
    EXPECT_EQ(r.values[3], 1u) << "a level came back";
    EXPECT_EQ(r.values[4], 1u) << "the Stage was destroyed by its own teardown";
    EXPECT_EQ(r.values[5], 4u) << "frames 0 to 3";
    EXPECT_EQ(r.values[6], 1u) << "the next level change builds a new Stage";
    EXPECT_EQ(r.values[7], 1u) << "the opening's gate is armed";
    EXPECT_EQ(r.values[8], 0u) << "the Stage's actors went with it";
    EXPECT_THAT(run.err, HasSubstr("[cross] the ROM marked the Stage 0x"));
    EXPECT_THAT(run.err, HasSubstr("with scene 8 pending and no level change (level -1, 4 live actor(s))"));
    EXPECT_THAT(run.err, HasSubstr("[cross] f3 pending scene 3, spawned latch 0, level request 5\n"));
    EXPECT_THAT(run.err, HasSubstr("[cross] the scene handed the game back at crossing frame 3: level 5, entrance 2"));
}

TEST(Crossing, ASceneThatNeverHandsALevelBackEndsTheSessionAtTheBudget) {
    Record r;
    // The scene never hands a level back, so only the budget of 6 can end it: frames 0 to 5 run
    // and the backstop reports frame 6.
    ChildRun run = cross({{"VORNAX_CROSSING_FRAMES", "6"}}, -1, r);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("[cross] BACKSTOP ARMED: a scripted run gives the scene 6 frames."));
    EXPECT_THAT(run.err, HasSubstr("[cross] the scripted-run backstop fired at crossing frame 6 (pending scene 8, latch 0, "
                                   "level request -1): no level to return to, so the session ends here\n"));
    EXPECT_EQ(r.values[3], 0u) << "the process ended inside the crossing";
}

// The game over's menu asks for the title: the crossing does not start it in
// this process but ends the session as the level loop does, once the fade
// covers (here it never does: the 90-frame ceiling), starting the program
// again at its front door; the process ends with code 0 and no level.
TEST(Crossing, TheTitleASceneAsksForEndsTheSessionAtTheFrontDoor) {
    struct Case {
        const char* what;
        ChildEnv env;
        const char* program;
        const char* successor_line;
    };
    const Case cases[] = {
        {"a window self-test", {{"VORNAX_WINDOW_SELFTEST", "1"}}, nullptr,
         "[quit] no successor: this run is a 1-frame selftest, which has no window to hand over\n"},
        {"a program that cannot start", {}, "/nonexistent/vornax",
         "[quit] could not start the front door (win32 2): quitting anyway, which lands the player back in the "
         "launcher\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Record r;
        // The title is asked for at frame 4 and the fade never covers, so the 90-frame ceiling
        // ends the session at frame 94. Both cases stop short of a running successor, each with
        // its own line: one has no window to hand over, the other names a program that does not
        // exist.
        ChildRun run = cross(c.env, -1, r, 4, c.program);
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_THAT(run.err, HasSubstr("[quit] f4 the ROM asked for scene 1 (the title)"));
        EXPECT_THAT(run.err, HasSubstr("[quit] f94 the fade has NOT covered, ceiling reached (evy 0 after 90 frames): "
                                       "ending this session\n"));
        EXPECT_THAT(run.err, HasSubstr(c.successor_line));
        // 391 is 0x187, the number that stands for no scene: the title request has been taken back
        // by the time the session ends.
        EXPECT_THAT(run.err, HasSubstr("[cross] the window was closed at crossing frame 94 (pending scene 391, "));
        EXPECT_THAT(run.err, Not(HasSubstr("the scene handed the game back")));
        EXPECT_EQ(r.values[3], 0u) << "the process ended inside the crossing";
    }
}

TEST(Crossing, AnUnhostedSceneIsNoCrossing) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& rec) {
        game_heap_setup();
        g_profiles[kStageId].factory = &stage_factory;
        profile_table().get()[kStageId] = &g_profiles[kStageId];
        fBase_c* stage = CreateProcessById(kStageId, nullptr, 0, 1);
        fakes().stage = stage;
        stage->MarkForDestruction();
        // No profile is entered for 77, which is what makes the scene unhosted. The question is
        // asked twice because the frame loop repeats it, and the line must still appear only once.
        scene_pending_id() = 77;
        rec.values[0] = static_cast<u64>(stage_marked_for_scene());
        rec.values[1] = static_cast<u64>(stage_marked_for_scene());
        // These ids are given a profile first, so they cannot be refused for lack of one. The
        // answers are added up, and a sum of 0 means that none of the four counted as a crossing.
        for (u16 scene : {1, 3, 4, 391}) {
            profile_table().get()[scene] = &g_profiles[kStageId];
            scene_pending_id() = scene;
            rec.values[2] += static_cast<u64>(stage_marked_for_scene());
        }
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.values[0], 0u);
    EXPECT_EQ(r.values[2], 0u) << "the title, the Stage, the star select and none are no crossing";
    const std::string line = "[cross] the ROM marked the Stage for scene 77, which this build does not host: NOT crossing";
    // The first and last match are the same when the line appears once, but also when it is
    // absent, so the check below is needed to show that it is there.
    EXPECT_EQ(run.err.find(line), run.err.rfind(line)) << "reported once";
    EXPECT_NE(run.err.find(line), std::string::npos) << run.err;
}

}  // namespace

namespace {

// The star select between two levels: its frames until the cartridge is done
// with it, a backstop for one that never finishes, and the switch that turns
// the interlude off.
int g_ask_at = -1, g_done_at = -1;
// Asking and finishing are separate steps. At the ask the scene requests the Stage and leaves the
// chosen act; the interlude goes on until the spawned latch is cleared at the later frame.
int starsel_frame(int frame) {
    if (frame == g_ask_at) {
        scene_pending_id() = 3;
        game_level_words().pending_act = 3;
    }
    if (frame == g_done_at) scene_spawned_latch() = 0;
    return 0;
}

// Starts as the level change would meet it, with scene 4 pending and its latch set, and the Stage
// alive at the tree's root. The interlude gives up that root to the scene, so the record checks
// that the Stage's node is back there afterwards.
ChildRun interlude(const ChildEnv& env, int ask, int done, Record& r) {
    return run_boot_child(env, r, [ask, done](Record& rec) {
        game_heap_setup();
        g_profiles[kStageId].factory = &stage_factory;
        profile_table().get()[kStageId] = &g_profiles[kStageId];
        fBase_c* stage = CreateProcessById(kStageId, nullptr, 0, 1);
        fakes().stage = stage;
        g_ask_at = ask;
        g_done_at = done;
        level_crossing_frame_install(&starsel_frame);
        scene_pending_id() = 4;
        scene_spawned_latch() = 1;
        starsel_interlude(kNoScene);
        rec.values[0] = scene_pending_id();
        rec.values[1] = ProcessManager::SceneTree()->root.get() == &stage->treeNode;
        rec.values[2] = starsel_interlude_running();
    });
}

TEST(StarSelectInterlude, RunsUntilTheCartridgeIsDoneWithIt) {
    Record r;
    // Asked at frame 2 and finished at frame 5, which the log reports as 3 frames after the ask.
    // The pending scene 3 is then released to 391, so the request is not left standing for the
    // level that follows.
    ChildRun run = interlude({}, 2, 5, r);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("[starsel] at the seam: pending scene 4, spawned latch 1, level request -1 -- running "
                                   "the star select in this process until it is done\n"));
    EXPECT_THAT(run.err, HasSubstr("[starsel] tree root released for the scene (was the Stage node 0x"));
    EXPECT_THAT(run.err, HasSubstr("[starsel] the star select asked for SCENE 3 at frame 2; the act it chose is "
                                   "data_0209f1f0 = 3"));
    EXPECT_THAT(run.err, HasSubstr("[starsel] the cartridge is finished with the star select at frame 5, 3 frames after "
                                   "the ask"));
    EXPECT_THAT(run.err, HasSubstr("[starsel] scene reap pump: 0 round(s), tree root now (nil), live actors 0\n"));
    EXPECT_THAT(run.err, HasSubstr("  [scene] pending scene 3 released to the 0x187 sentinel (the star-select interlude is over)"));
    EXPECT_EQ(r.values[0], 391u);
    EXPECT_EQ(r.values[1], 1u) << "the Stage is the tree's root again";
    EXPECT_EQ(r.values[2], 0u);
}

TEST(StarSelectInterlude, OneThatNeverFinishesStopsAtTheBackstop) {
    Record r;
    // Neither step ever happens, so the latch stays 1 and the ask is reported as -1. Unlike the
    // crossing's backstop this one does not end the session: the call returns, and the Stage must
    // be the root again.
    ChildRun run = interlude({{"VORNAX_STARSEL_FRAMES", "5"}}, -1, -1, r);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("[starsel] BACKSTOP ARMED: this run gives the star select 5 frames"));
    EXPECT_THAT(run.err, HasSubstr("[starsel] the star select did not finish inside 5 frames (asked at -1, pending 4, "
                                   "latch 1, shouldBeKilled 0); the level boots with the act as it stands"));
    EXPECT_EQ(r.values[1], 1u);
}

TEST(StarSelectInterlude, TheSwitchTurnsItOff) {
    Record r;
    // The same ask and finish frames as in the full run, so the switch alone accounts for the
    // silence. Since no frame runs, the pending scene is still the 4 that was set up.
    ChildRun run = interlude({{"VORNAX_STARSEL_PAINTING", "0"}}, 2, 5, r);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, Not(HasSubstr("[starsel]")));
    EXPECT_EQ(r.values[0], 4u) << "the pending scene is left to the change";
}

}  // namespace
