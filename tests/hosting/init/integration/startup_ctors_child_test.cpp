// The cartridge's static initialisers as the real program runs them at
// start-up on the demo cartridge: the walk runs every row, each a body of its
// own (none a stand-in), its checks pass and each registered global joins the
// game's chain.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "src/framework/static_words.h"
#include "tests/support/build_paths.h"
#include "tests/support/demo_road.h"
#include "tests/support/run_vornax.h"

namespace {

TEST(StartupCtors, EveryCartridgeInitialiserRunsItsBodyAtStartUp) {
    TempDir dir;
    place_demo_cartridge(dir);
    VornaxRunOptions o;
    o.program = build_paths::synthetic_program;
    o.folder = dir.path();
    o.env = {{"VORNAX_ASSET_ROOT", dir.path()}, {"VORNAX_NO_PLAYLOG", "1"}, {"VORNAX_SCENE_FRAMES", "1"}};
    const VornaxRun run = run_vornax(o);
    ASSERT_FALSE(run.timed_out) << run.err;
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // The Clipper, the line checker and the small globals.
    const int registered = 2 + kStaticWordsRegistered;
    const std::string walk = "[ctor] func_02072f94 walked 23 words at 02086b60 (the ROM's own runner): 22 ran as ROM "
                             "bodies, 1 as faces; __sinit_02073e6c hits 1, __sinit_02074f80 hits 1; dtor chain on "
                             "data_020aa3f0 ";
    const std::size_t at = run.err.find(walk);
    ASSERT_NE(at, std::string::npos) << run.err;
    int before = -1, after = -1;
    ASSERT_EQ(std::sscanf(run.err.c_str() + at + walk.size(), "%d -> %d", &before, &after), 2) << run.err;
    EXPECT_EQ(after - before, registered) << run.err;
    for (const char* line : {"  [ctor] camera-state fill check PASS", "  [ctor] once-only check PASS: __sinit_02073e6c 1, "
                                                                        "__sinit_02074f80 1\n"})
        EXPECT_NE(run.err.find(line), std::string::npos) << "[" << line << "] missing\n" << run.err;
    EXPECT_EQ(run.err.find("check not run"), std::string::npos) << "no row is a stand-in\n" << run.err;
}

}  // namespace
