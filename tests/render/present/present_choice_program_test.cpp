// The program, run as a child in a folder of its own with its window on a
// private X server (Mesa's software renderer is its OpenGL), chooses how its
// pictures reach the window and says so once: with the card path asked for,
// the window's own surface, since OpenGL here draws in software; with the
// software device asked for by name, the card path on it; with the card path
// off, the software path without a word.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "tests/support/build_paths.h"
#include "tests/support/demo_road.h"
#include "tests/support/run_vornax.h"
#include "tests/support/x_server.h"

namespace {

// Six windowed frames of the title on the synthetic game data, with `env` added.
VornaxRun run_title(const std::map<std::string, std::string>& env) {
    TempDir dir;
    place_demo_cartridge(dir);
    VornaxRunOptions o = demo_run_options(dir, {{"VORNAX_SCENE", "1"},
                                                {"VORNAX_SCENE_WINDOW", "1"},
                                                {"VORNAX_SCENE_FRAMES", "6"},
                                                {"VORNAX_VSYNC", "0"},
                                                {"DISPLAY", std::getenv("DISPLAY") ? std::getenv("DISPLAY") : ""}});
    for (const auto& [key, value] : env) o.env[key] = value;
    return run_vornax(o);
}

const char* const kSoftwareChosen = "[present] the graphics card path is not available (OpenGL here is \"";
const char* const kSoftwareWhy =
    "\", a renderer that draws in software, slower at this than the window's own surface; VORNAX_PRESENT_DEVICE=warp keeps this path on it). This run uses the ordinary Windows one; nothing else changes.\n";

TEST(PresentChoice, TheProgramPresentsThroughTheWindowsSurfaceOnASoftwareRenderer) {
    XServer x(1400, 1000);
    ASSERT_TRUE(x.ok()) << x.error();
    const VornaxRun run = run_title({{"VORNAX_PRESENT_BACKEND", "1"}});
    ASSERT_FALSE(run.timed_out) << run.err;
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(occurrences(run.err, kSoftwareChosen), 1) << run.err;
    EXPECT_EQ(occurrences(run.err, kSoftwareWhy), 1) << run.err;
    EXPECT_NE(run.err.find("llvmpipe"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("[present] Direct3D 11 on"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("went through the graphics card"), std::string::npos) << run.err;
}

TEST(PresentChoice, TheSoftwareDeviceAskedByNameKeepsTheCardPath) {
    XServer x(1400, 1000);
    ASSERT_TRUE(x.ok()) << x.error();
    const VornaxRun run = run_title({{"VORNAX_PRESENT_BACKEND", "1"}, {"VORNAX_PRESENT_DEVICE", "warp"}});
    ASSERT_FALSE(run.timed_out) << run.err;
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(occurrences(run.err, "[present] Direct3D 11 on \"llvmpipe"), 1) << run.err;
    EXPECT_EQ(occurrences(run.err, "(WARP, the software device Windows ships)"), 1) << run.err;
    EXPECT_EQ(run.err.find(kSoftwareChosen), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(" picture(s) went through the graphics card this run\n"), std::string::npos) << run.err;
}

TEST(PresentChoice, WithTheCardPathOffNothingIsSaidAndNothingIsCreated) {
    XServer x(1400, 1000);
    ASSERT_TRUE(x.ok()) << x.error();
    const VornaxRun run = run_title({{"VORNAX_PRESENT_BACKEND", "0"}});
    ASSERT_FALSE(run.timed_out) << run.err;
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err.find("[present]"), std::string::npos) << run.err;
}

}  // namespace
