// The level half of start-up without a Stage, the check of the level to boot,
// the steps before the frame loop, and the front-door relaunch routine the
// program installs. The steps are noted on their way to their own bodies
// (tests/host/startup/step_notes.h), the Stage's build makes none where a case
// asks, and the relaunch's spawn answers as a case says. The boots on the demo
// cartridge are tests/host/startup/level_road's.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hal/level/level_boot.h"
#include "hal/level/scene_boot.h"
#include "host/frame/frame_loop_services.h"
#include "host/startup/front_door.h"
#include "host/startup/startup_level.h"
#include "host/startup/startup_services.h"
#include "platform/env.h"
#include "platform/spawn.h"
#include "src/game_services.h"
#include "tests/host/startup/step_notes.h"

namespace {
int g_relaunch_result = 0;
}  // namespace

// The relaunch's spawn of a fresh copy: noted with the scene and level it
// was given (its environment's choice words), answered as the case says.
namespace {
bool note_spawn(const char*, char* const* envp, unsigned long* error) {
    std::string scene = "-1", level = "-1";
    for (char* const* e = envp; e && *e; ++e) {
        const std::string entry(*e);
        if (entry.rfind("VORNAX_SCENE=", 0) == 0) scene = entry.substr(13);
        if (entry.rfind("VORNAX_LEVEL=", 0) == 0) level = entry.substr(13);
    }
    call("spawn scene " + scene + " level " + level);
    if (error) *error = g_relaunch_result ? 0 : 2;
    return g_relaunch_result != 0;
}
}  // namespace

namespace {

using ::testing::ElementsAreArray;

const char* const kSwitches[] = {"VORNAX_LEGACY_BOOT", "VORNAX_BOOT_NOSPAWN", "VORNAX_CHARACTER", "PORT_WATCH_FADER",
                                 "VORNAX_MENU", "VORNAX_MENU_AT"};

// Without a Stage there is nothing to boot the level in: the road ends with its
// line and code 2 before the level boot, which would otherwise stop the
// process on its fatal line. (The Stage's build here makes none.)
TEST(LevelSteps, WithoutAStageTheRoadEndsWithItsLine) {
    for (const char* name : kSwitches) env_unset(name);
    g_calls.clear();
    g_no_stage = true;
    StartupState state;
    startup_level_head(state);
    testing::internal::CaptureStderr();
    const int code = startup_stage_and_spawn(state);
    const std::string err = testing::internal::GetCapturedStderr();
    g_no_stage = false;
    EXPECT_EQ(code, 2);
    EXPECT_THAT(err, ::testing::HasSubstr(" cannot be booted: the Stage is not built yet in this program"));
    EXPECT_THAT(g_calls, ElementsAreArray({"level_dump", "lvl_perf_add 3", "stage_build"}));
}

// The level the road is to boot is checked before any of it runs: a level the
// game asked for (a scene run's hand-over) that no overlay row hosts is refused
// with its line and code 2, where the mount would stop the process on its
// fatal list; so is a level whose row's overlay the data holds no image of
// (this program's tables carry none, so level 6 is such a level here, and no
// level is listed as hosted). A level the data holds goes on: the program's
// own runs (tests/hal/level/boot_choice_test.cpp) boot level 1 of the demo.
TEST(LevelCheck, ALevelTheGameAskedForThatIsNotHostedIsRefused) {
    struct Case {
        int level;
        int code;
        const char* line;
    };
    for (const Case& k : {Case{41, 2, "[boot] the game asked for level 41, which is not a hosted level. Hosted: -- "},
                          Case{99, 2, "[boot] the game asked for level 99, which is not a hosted level. Hosted: -- "},
                          Case{6, 2, "[boot] level 6 (ov014) is not in this game's data: it holds no image of the "
                                     "level's overlay. Hosted: -- "}}) {
        SCOPED_TRACE(k.level);
        level_current_record(k.level);
        testing::internal::CaptureStderr();
        const int code = startup_level_check();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, k.code);
        if (k.line[0]) {
            EXPECT_THAT(err, ::testing::HasSubstr(k.line));
            EXPECT_THAT(err, ::testing::HasSubstr(" -- not booting\n"));
        } else {
            EXPECT_EQ(err, "");
        }
    }
    level_current_record(-1);
}

TEST(LoopEntry, InstallsTheCrossingFrameThenStartsTheEditorChannel) {
    g_calls.clear();
    startup_loop_entry();
    EXPECT_THAT(g_calls, ElementsAreArray({"crossing_frame_install", "editor_channel_start"}));
}

// The program's static initialiser (host/entry, linked into this test program
// as into the program) gave the scene harness the routine, which relaunches at
// the front door with neither a scene nor a level and answers the result.
TEST(FrontDoorRelaunch, IsInstalledBeforeMainAndRelaunchesWithNeitherSceneNorLevel) {
    ASSERT_EQ(front_door_relaunch_routine(), &front_door_relaunch);
    env_set("VORNAX_SCENE", "5");  // this run's own choice is not handed on
    spawn_hook_for_test(note_spawn);
    for (int result : {1, 0}) {
        g_calls.clear();
        g_relaunch_result = result;
        EXPECT_EQ(front_door_relaunch_routine()(), result);
        EXPECT_THAT(g_calls, ElementsAreArray({"spawn scene -1 level -1"}));
    }
    EXPECT_EQ(relaunch_last_error(), 2u) << "the failed spawn's error";
    spawn_hook_for_test(nullptr);
    env_unset("VORNAX_SCENE");
}

}  // namespace
