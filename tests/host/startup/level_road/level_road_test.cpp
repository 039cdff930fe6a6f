// The level half of start-up on the demo cartridge, in a fresh process a
// boot: the level dump, the Stage and its collision mesh, the scene root's
// seat, the level boot and the file of its level model, the collision
// summary, the scene-tree report, the debug spawn, the spawn census and the
// area summary, each timed summary in its boot-timing bucket and the timing
// line last, then the steps before the frame loop. The program is linked as
// the one built from the synthetic set is; each step is noted on its way to
// its own body (tests/host/startup/step_notes.h).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/env.h"
#include "tests/host/startup/step_notes.h"
#include "tests/support/demo_level_in_process.h"
#include "tests/support/thread_child.h"

namespace {

using ::testing::ElementsAreArray;

const char* const kSwitches[] = {"VORNAX_LEGACY_BOOT", "VORNAX_BOOT_NOSPAWN", "VORNAX_CHARACTER", "PORT_WATCH_FADER",
                                 "VORNAX_MENU", "VORNAX_MENU_AT"};

// What a boot in the child noted, in order, one call a line.
struct BootRecord {
    int code;
    bool negative_time, stage_seated;
    unsigned level_model_file;
    char calls[8192];
};

// Boots demo level 1 for two frames in a fresh process, the boot switch set.
BootRecord boot_demo(const char* boot_switch, ChildRun& run) {
    BootRecord r{};
    run = run_in_child({}, r, [boot_switch](BootRecord& out) {
        for (const char* name : kSwitches) env_unset(name);
        if (boot_switch) env_set(boot_switch, "1");
        g_calls.clear();
        TempDir dir;
        out.code = play_demo_level_in_process(dir, 2);
        out.negative_time = g_negative_time;
        out.stage_seated = g_stage != nullptr;
        out.level_model_file = g_level_model_file;
        std::string text;
        for (const std::string& c : g_calls) text += c + "\n";
        std::snprintf(out.calls, sizeof out.calls, "%s", text.c_str());
    }, 120);
    return r;
}

std::vector<std::string> lines_of(const char* text) {
    std::vector<std::string> out;
    std::string line;
    for (const char* c = text; *c; ++c) {
        if (*c != '\n') {
            line += *c;
            continue;
        }
        out.push_back(line);
        line.clear();
    }
    return out;
}

struct StepsCase {
    const char* name;
    const char* boot_switch;  // null: the normal boot
    std::vector<std::string> calls;
    bool stage;
};
void PrintTo(const StepsCase& c, std::ostream* os) { *os << c.name; }

class LevelSteps : public ::testing::TestWithParam<StepsCase> {};

TEST_P(LevelSteps, RunInTheirOrderWithTheirTimings) {
    const StepsCase& c = GetParam();
    ChildRun run;
    const BootRecord r = boot_demo(c.boot_switch, run);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.code, 0) << "the road ends on its frame budget\n" << run.err;
    EXPECT_THAT(lines_of(r.calls), ElementsAreArray(c.calls)) << r.calls;
    EXPECT_FALSE(r.negative_time) << "a timing below zero";
    EXPECT_EQ(r.stage_seated, c.stage);
    if (c.stage) {
        EXPECT_NE(r.level_model_file, 0u) << "the level's model file";
        EXPECT_THAT(run.err, ::testing::HasSubstr("[lvl-perf] teardown="));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Boots, LevelSteps,
    ::testing::Values(
        // The level boot's own time goes to the boot bucket; the frame loop then
        // asks for the Stage's mesh.
        StepsCase{"Spawn",
                  nullptr,
                  {"level_dump", "lvl_perf_add 3", "stage_build", "stage_collision_mesh stage", "scene_root_seat 1",
                   "level_boot_run collider 1", "lvl_perf_add 1", "level_model_handle level",
                   "collision_dump collider", "lvl_perf_add 3", "stage_tree_report player PLAYER", "debug_spawn_from_env",
                   "spawn_census_print", "lvl_perf_add 2", "level_survey_print", "lvl_perf_report", "crossing_frame_install", "editor_channel_start",
                   "stage_collision_mesh stage"},
                  true},
        // Without spawn the level still boots and is summarised, but nothing was
        // spawned to report.
        StepsCase{"NoSpawn",
                  "VORNAX_BOOT_NOSPAWN",
                  {"level_dump", "lvl_perf_add 3", "stage_build", "stage_collision_mesh stage", "scene_root_seat 0",
                   "level_boot_run collider 0", "lvl_perf_add 1", "level_model_handle level",
                   "collision_dump collider", "lvl_perf_add 3", "lvl_perf_report", "crossing_frame_install",
                   "editor_channel_start", "stage_collision_mesh stage"},
                  true},
        // The legacy boot builds no Stage and boots no level: no dump, no
        // summary, no timing line, only the shared bring-up without the scene
        // root.
        StepsCase{"Legacy", "VORNAX_LEGACY_BOOT", {"scene_root_seat 0", "crossing_frame_install", "editor_channel_start"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
