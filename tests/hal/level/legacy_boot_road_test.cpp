// The legacy boot (VORNAX_LEGACY_BOOT) on the real program built from the
// synthetic tables, on the demo cartridge, as a child in a folder of its own:
// no Stage is built and no level is booted; the host makes its own Player,
// sets up its collision from file 0x795 and its level model from file 0x797,
// makes the game's camera itself, and the level loop runs its frames to the
// budget and ends with code 0.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "tests/support/build_paths.h"
#include "tests/support/demo_road.h"
#include "tests/support/run_vornax.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

VornaxRun legacy_run(const std::map<std::string, std::string>& more = {}) {
    TempDir dir;
    place_demo_cartridge(dir);
    VornaxRunOptions o;
    o.program = build_paths::synthetic_program;
    o.folder = dir.path();
    o.env = {{"VORNAX_ASSET_ROOT", dir.path()},
             {"VORNAX_NO_PLAYLOG", "1"},
             {"VORNAX_LEGACY_BOOT", "1"},
             {"VORNAX_LEVEL", "1"},
             {"VORNAX_SCENE_FRAMES", "120"}};
    for (const auto& [name, value] : more) o.env[name] = value;
    o.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
    o.timeout_seconds = 120;
    return run_vornax(o);
}

const VornaxRun& run_120() {
    static const VornaxRun run = legacy_run();
    return run;
}

TEST(LegacyBootRoad, BootsOnTheDemoCartridgeAndRuns120Frames) {
    const VornaxRun& run = run_120();
    ASSERT_FALSE(run.timed_out) << run.err;
    EXPECT_EQ(run.signal, 0) << run.err;
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // The level loop ran its 120 frames, each a split tick (no spawn).
    EXPECT_THAT(run.err, HasSubstr("[rom-frame] level loop: "));
    EXPECT_THAT(run.err, HasSubstr("frames ROM 0 / host split 120 / no walk 0"));
    EXPECT_THAT(run.err, HasSubstr("120 frame(s) of the ROM's phase-6 account"));
    // No Stage was built and no level was booted.
    EXPECT_THAT(run.out, Not(HasSubstr("[stage] Stage actor ")));
    EXPECT_THAT(run.out, Not(HasSubstr("level model loaded by Stage::LoadModel")));
    for (const char* bad : {"FATAL", "runtime error", "ERROR: AddressSanitizer", "not booting", "camera alloc failed",
                            "[cam] InitResources did not return 1", "LAYOUT CHECK FAILED", "level model load failed"})
        EXPECT_THAT(run.err, Not(HasSubstr(bad))) << bad;
}

// The host's Player at the legacy spawn point, in a state of its own (its
// resources initialised: the entrance state), on no floor path.
TEST(LegacyBootRoad, TheHostsPlayerStandsAtTheLegacySpawnPoint) {
    const VornaxRun& run = run_120();
    EXPECT_THAT(run.out, HasSubstr("player at (0, 960, 1000) yaw 0000 state 0x"));
    EXPECT_THAT(run.out, Not(HasSubstr("state (nil)")));
    EXPECT_THAT(run.out, HasSubstr(" path ff\n"));
}

// The level model is file 0x797 (the demo's floor, scale shift 11); the
// ground probe at the spawn finds the floor of collision file 0x795 at height
// 0, and so does every cell of the floor grid.
TEST(LegacyBootRoad, ItsLevelModelAndCollisionComeFromTheirFiles) {
    const VornaxRun& run = run_120();
    EXPECT_THAT(run.out, HasSubstr("level model loaded, scaleShift 11\n"));
    EXPECT_THAT(run.out, HasSubstr("ground probe at spawn: hit=1 clsn_y=0 (0.0 units) has_clsn=1 ray_origin_y=960.0\n"));
    for (int z = -400; z <= 400; z += 200) {
        char line[96];
        std::snprintf(line, sizeof line, "floor z=%4d:     0.0    0.0    0.0    0.0    0.0\n", z);
        EXPECT_THAT(run.out, HasSubstr(line));
    }
}

// The camera is the game's CAMERA, made by the host: its line names the
// mode, the state and the view it took in its InitResources.
TEST(LegacyBootRoad, TheHostMakesTheGamesCamera) {
    const VornaxRun& run = run_120();
    const std::size_t at = run.out.find("camera at 0x");
    ASSERT_NE(at, std::string::npos) << run.out;
    const std::string line = run.out.substr(at, run.out.find('\n', at) - at);
    EXPECT_THAT(line, Not(HasSubstr("(nil)")));
    EXPECT_THAT(line, HasSubstr(", fov 6144, near 4096 far 20480000"));
    EXPECT_THAT(line, Not(HasSubstr("entrance-spawned")));
}

}  // namespace

namespace {

// With the frame loop's older camera path the host makes no game camera: the
// boot goes on without one and runs its frames.
TEST(LegacyBootRoad, TheOlderCameraPathMakesNoCamera) {
    const VornaxRun run = legacy_run({{"VORNAX_OLD_CAMERA", "1"}, {"VORNAX_SCENE_FRAMES", "30"}});
    ASSERT_FALSE(run.timed_out) << run.err;
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("frames ROM 0 / host split 30 / no walk 0"));
    EXPECT_THAT(run.out, Not(HasSubstr("camera at ")));
    EXPECT_THAT(run.err, Not(HasSubstr("camera alloc failed")));
}

}  // namespace

namespace {

// The frame draws the level model of file 0x797: the window self-test's
// frame-0 probe measures the level's draw, the floor's 4000 units across
// (its two triangles, clipped to the view).
TEST(LegacyBootRoad, TheFrameDrawsTheLevelModel) {
    const VornaxRun run = legacy_run({{"VORNAX_WINDOW_SELFTEST", "3"}, {"VORNAX_SCENE_FRAMES", "3"}});
    ASSERT_FALSE(run.timed_out) << run.err;
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("probe: level "));
    EXPECT_THAT(run.out, Not(HasSubstr("probe: level 0 tris")));
    EXPECT_THAT(run.out, HasSubstr(" tris, x[-2000..2000] "));
}

}  // namespace
