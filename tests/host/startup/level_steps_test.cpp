// The level half of start-up around the level boot: the level dump, the level
// boot and the file of its level model, the collision summary, the scene-tree
// report, the debug spawn, the spawn census and the area summary, each timed
// summary in its boot-timing bucket and the timing line last; the steps before
// the frame loop; and the front-door relaunch routine the program installs.
// The Stage, the level boot and the clock are doubles here that record the
// calls, and the relaunch's spawn answers as a case says; the other steps are
// noted on their way to their own bodies.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "hal/level/level_boot.h"
#include "hal/level/scene_boot.h"
#include "host/frame/frame_loop_services.h"
#include "host/startup/front_door.h"
#include "host/startup/startup_level.h"
#include "host/startup/startup_services.h"
#include "platform/env.h"
#include "platform/fixed_memory.h"
#include "platform/spawn.h"
#include "src/collision/bgw.h"
#include "src/collision/kcl.h"
#include "src/game_services.h"
#include "src/player/player_table.h"
#include "tests/support/kcl_builder.h"

namespace {

std::vector<std::string> g_calls;
char g_stage, g_level, g_player;

// The Stage's collision mesh: one floor, as the level's mesh is made.
void* collider() {
    static void* mesh = [] {
        std::vector<kcl_fixture::Tri> tris;
        const double a[3] = {0, 0, 0}, b[3] = {0, 0, 16}, c[3] = {16, 0, 16}, d[3] = {16, 0, 0};
        kcl_fixture::quad(&tris, a, b, c, d);
        const std::vector<uint8_t> bytes = kcl_fixture::build(tris);
        void* file = low_map(bytes.size());
        std::memcpy(file, bytes.data(), bytes.size());
        kcl_relocate(file);
        auto* m = new (low_map(sizeof(dBgW_Kc))) dBgW_Kc();
        dBgW_Kc::SetFile(m, static_cast<const KclFile*>(file), nullptr);
        return static_cast<void*>(m);
    }();
    return mesh;
}
double g_clock = 0.0;
int g_relaunch_result = 0;

std::string ptr(const void* p) {
    return p == &g_stage ? "stage" : p == collider() ? "collider" : p == &g_level ? "level"
         : p == &g_player ? "player" : p ? "?" : "null";
}
void call(const std::string& what) { g_calls.push_back(what); }

}  // namespace

// ---- Doubles of the stand-ins ----

bool g_no_stage = false;
void* stage_build() { return g_no_stage ? nullptr : &g_stage; }
void* stage_collision_mesh(void* stage) { return stage == &g_stage ? collider() : nullptr; }
void level_scene_root_seat(int seat_root) { call("scene_root_seat " + std::to_string(seat_root)); }
void* level_boot_run(void* collider, int spawn) {
    call("level_boot_run " + ptr(collider) + " " + std::to_string(spawn));
    // The level's player, in the first slot of the game's player table, as the
    // level's entrance loader records it.
    game_player_actor_set(0, &g_player);
    return &g_level;
}
unsigned level_model_handle(void* level) { return level == &g_level ? 0x5A5 : 0; }

// Each reading of the clock is 1.5 ms after the one before; the timings are
// recorded beside it.
double host_ms_now() { return g_clock += 1.5; }
void lvl_perf_add(int index, double ms) { call("lvl_perf_add " + std::to_string(index) + " " + std::to_string(ms)); }
void lvl_perf_report() { call("lvl_perf_report"); }
void stage_tree_report(void* actor, const char* label) { call("stage_tree_report " + ptr(actor) + " " + label); }

// The level dump, the collision summary, the debug spawn, the spawn census,
// the area summary, the crossing frame's seat and the editor channel: noted on
// their way to their own bodies (the linker routes them here first).
extern "C" {
void __real__Z14collision_dumpPv(void* collider);
void __wrap__Z14collision_dumpPv(void* collider) {
    call("collision_dump " + ptr(collider));
    __real__Z14collision_dumpPv(collider);
}
void __real__Z10level_dumpv();
void __wrap__Z10level_dumpv() {
    call("level_dump");
    __real__Z10level_dumpv();
}
void __real__Z20debug_spawn_from_envv();
void __wrap__Z20debug_spawn_from_envv() {
    call("debug_spawn_from_env");
    __real__Z20debug_spawn_from_envv();
}
void __real__Z18spawn_census_printv();
void __wrap__Z18spawn_census_printv() {
    call("spawn_census_print");
    __real__Z18spawn_census_printv();
}
void __real__Z18level_survey_printv();
void __wrap__Z18level_survey_printv() {
    call("level_survey_print");
    __real__Z18level_survey_printv();
}
void __real__Z28level_crossing_frame_installPFiiE(int (*frame)(int));
void __wrap__Z28level_crossing_frame_installPFiiE(int (*frame)(int)) {
    call(frame ? "crossing_frame_install" : "crossing_frame_install null");
    __real__Z28level_crossing_frame_installPFiiE(frame);
}
void __real__Z20editor_channel_startv();
void __wrap__Z20editor_channel_startv() {
    call("editor_channel_start");
    __real__Z20editor_channel_startv();
}
}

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

struct StepsCase {
    const char* name;
    const char* boot_switch;  // null: the normal boot
    std::vector<std::string> calls;
    unsigned level_model_file;
    bool stage;
};
void PrintTo(const StepsCase& c, std::ostream* os) { *os << c.name; }

class LevelSteps : public ::testing::TestWithParam<StepsCase> {};

TEST_P(LevelSteps, RunInTheirOrderWithTheirTimings) {
    const StepsCase& c = GetParam();
    for (const char* name : kSwitches) env_unset(name);
    if (c.boot_switch) env_set(c.boot_switch, "1");
    g_calls.clear();
    g_clock = 0.0;
    StartupState state;
    startup_level_head(state);
    EXPECT_EQ(startup_stage_and_spawn(state), -1);
    EXPECT_THAT(g_calls, ElementsAreArray(c.calls));
    EXPECT_EQ(state.level_model_file, c.level_model_file);
    EXPECT_EQ(state.stage, c.stage ? &g_stage : nullptr);
    if (c.boot_switch) env_unset(c.boot_switch);
}

INSTANTIATE_TEST_SUITE_P(
    Boots, LevelSteps,
    ::testing::Values(
        StepsCase{"Spawn",
                  nullptr,
                  {"level_dump", "lvl_perf_add 3 1.500000", "scene_root_seat 1", "level_boot_run collider 1",
                   "collision_dump collider", "lvl_perf_add 3 1.500000", "stage_tree_report player PLAYER",
                   "debug_spawn_from_env", "spawn_census_print", "lvl_perf_add 2 1.500000", "level_survey_print",
                   "lvl_perf_report"},
                  0x5A5,
                  true},
        // Without spawn the level still boots and is summarised, but nothing was
        // spawned to report.
        StepsCase{"NoSpawn",
                  "VORNAX_BOOT_NOSPAWN",
                  {"level_dump", "lvl_perf_add 3 1.500000", "scene_root_seat 0", "level_boot_run collider 0",
                   "collision_dump collider",
                   "lvl_perf_add 3 1.500000", "lvl_perf_report"},
                  0x5A5,
                  true},
        // The legacy boot builds no Stage and boots no level: no dump, no
        // summary, no timing line, only the shared bring-up without the scene
        // root; its level model is file 0x797.
        StepsCase{"Legacy", "VORNAX_LEGACY_BOOT", {"scene_root_seat 0"}, 0x797, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a Stage there is nothing to boot the level in: the road ends with its
// line and code 2 before the level boot, which would otherwise stop the
// process on its fatal line.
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
    EXPECT_THAT(g_calls, ElementsAreArray({"level_dump", "lvl_perf_add 3 1.500000"}));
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
