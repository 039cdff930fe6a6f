// The versus menu of the demo cartridge, booted by itself on the program built
// from the synthetic build tables (run headless as a child in a folder of its
// own): the entry's seat registers the lineup's factory under the profile
// record of id 346, the scene creates the lineup under itself, and the
// lineup's set-up stands because its four runners' shadows take the shared
// cylinder shadow's model, which the lineup loads with its own files. From
// then on two processes step every frame: the scene and the lineup.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/demo_road.h"
#include "tests/support/run_vornax.h"

namespace {

VornaxRun versus_menu_run(int frames) {
    TempDir dir;
    place_demo_cartridge(dir);
    return run_vornax(demo_run_options(dir, {{"VORNAX_SCENE", "6"}, {"VORNAX_SCENE_FRAMES", std::to_string(frames)}}));
}

// The behaviour dispatches of the frame loop's account at exit, or -1.
long behaviour_dispatches(const std::string& err) {
    const std::size_t at = err.find("[k1loop] actor frame:");
    if (at == std::string::npos) return -1;
    const std::size_t b = err.find(" behaviour ", at);
    long n = -1;
    if (b == std::string::npos || std::sscanf(err.c_str() + b, " behaviour %ld", &n) != 1) return -1;
    return n;
}

TEST(VersusLineupRoad, TheLobbysLineupStandsAndStepsBesideTheScene) {
    for (const int frames : {20, 40}) {
        SCOPED_TRACE(frames);
        const VornaxRun run = versus_menu_run(frames);
        ASSERT_FALSE(run.timed_out) << run.err;
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_NE(run.err.find("[scene] " + std::to_string(frames) + " frames of scene 6 (SCENE_VS_MENU), clean"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.err.find("[spawn-declined] actor 0x15a"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("WRONG RECORD"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("no shadow installed"), std::string::npos) << run.err;
        // The scene's lineup record names the lineup once it was created.
        EXPECT_EQ(run.err.find("entry(+0x50)=00000000"), std::string::npos) << run.err;
        // A lineup whose set-up failed would be tried again every frame and
        // never step: the scene's behaviour alone would be counted.
        EXPECT_EQ(behaviour_dispatches(run.err), 2L * frames) << run.err;
    }
}

}  // namespace
