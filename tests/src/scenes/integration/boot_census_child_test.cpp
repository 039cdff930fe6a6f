// The program built from the synthetic build tables, run headless as a child in
// a folder of its own, boots into the boot scene: its profile record comes from
// the game data, the scene is seated, spawned and run for its frames, and at
// exit its census of the entered slots stands on standard output, once, after
// everything else the scene printed there. The download-play scene and the
// title, run the same way, live to the end of the run: their cleanup slots are
// never entered.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tests/support/build_paths.h"
#include "tests/support/cartridge_fixture.h"
#include "tests/support/demo_road.h"
#include "tests/support/run_vornax.h"
#include "tests/support/synthetic_set.h"

namespace {

VornaxRun scene_run(const char* scene, const std::string& frames, bool dtorcall) {
    TempDir dir;
    place_demo_cartridge(dir);
    VornaxRunOptions o;
    o.program = build_paths::synthetic_program;
    o.folder = dir.path();
    o.env = {{"VORNAX_ASSET_ROOT", dir.path()},
             {"VORNAX_NO_PLAYLOG", "1"},
             {"VORNAX_SCENE", scene},
             {"VORNAX_SCENE_FRAMES", frames},
             {"SDL_AUDIODRIVER", "dummy"}};
    if (dtorcall) o.env["VORNAX_DTORCALL_CENSUS"] = "1";
    o.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
    return run_vornax(o);
}

// The boot scene leaves for the title once its 60 frames have run (the scene
// path keeps the request pending); until then it asks for nothing. Either way
// its census is the last line on standard output, printed once at exit, with
// init entered once, render on every frame and behaviour on every frame the
// scene gate opened (all but the first); the scene is never destroyed on the
// scene path, so neither destructor slot was entered and the destructor
// census prints nothing.
TEST(BootCensus, TheBootScenesCensusStandsOnStandardOutputAtExit) {
    struct Case {
        const char* frames;
        const char* census;
        const char* request;
    };
    const Case cases[] = {
        {"30", "[boot] slots entered: init 1 beh 29 render 30 pdes 0 d2 0 d0 0\n",
         "[scene] scene request at exit: NONE"},
        {"120", "[boot] slots entered: init 1 beh 119 render 120 pdes 0 d2 0 d0 0\n",
         "[scene] scene request at exit: SCENE 1 "},
    };
    for (const Case& c : cases) {
        const VornaxRun run = scene_run("0", c.frames, true);
        ASSERT_FALSE(run.timed_out) << run.err;
        EXPECT_EQ(run.exit_code, 0) << c.frames << "\n" << run.err;
        EXPECT_EQ(run.signal, 0) << c.frames;
        const std::size_t census = run.out.find(c.census);
        ASSERT_NE(census, std::string::npos) << c.frames << ": census missing\n" << run.out;
        EXPECT_EQ(census + std::strlen(c.census), run.out.size()) << c.frames << ": not the last line\n" << run.out;
        EXPECT_EQ(run.out.find("[boot] slots entered"), census) << c.frames << ": printed twice\n" << run.out;
        EXPECT_EQ(run.out.find("[dtorcall]"), std::string::npos) << c.frames << "\n" << run.out;
        for (const std::string line : {std::string("[scene] 0 = SCENE_BOOT\n"),
                                       std::string("[boot] refused subtree entered: func_0201a2f8"),
                                       std::string("[scene] ") + c.frames + " frames of scene 0 (SCENE_BOOT), clean\n",
                                       std::string(c.request)})
            EXPECT_NE(run.err.find(line), std::string::npos) << c.frames << ": [" << line << "] missing\n" << run.err;
        EXPECT_EQ(run.err.find("refused subtree entered: func_0201a2f8"),
                  run.err.rfind("refused subtree entered: func_0201a2f8"))
            << "the worker says so once";
        EXPECT_EQ(run.err.find("WRONG RECORD"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("FATAL"), std::string::npos) << run.err;
    }
}

// The demo cartridge's scene tables are of the sound shape (the base slots
// hold the scene base's bodies, which the fill maps; the class's own slots
// hold its own methods, the versus entry's table lying in its overlay's
// data): no scene's seating says "VTABLE SHAPE", whichever scene the run
// boots. Every scene is seated at registration, so each boot would show a
// table of the wrong shape.
TEST(BootCensus, ASoundBootSaysNothingOfTheTablesShape) {
    for (const char* scene : {"0", "1", "2", "4", "5", "6", "8", "360"}) {
        const VornaxRun run = scene_run(scene, "5", false);
        ASSERT_FALSE(run.timed_out) << run.err;
        EXPECT_EQ(run.exit_code, 0) << scene << "\n" << run.err;
        EXPECT_NE(run.err.find(std::string("[scene] 5 frames of scene ") + scene + " ("), std::string::npos)
            << scene << ": the scene did not run\n" << run.err;
        EXPECT_EQ(run.err.find("VTABLE SHAPE"), std::string::npos) << scene << "\n" << run.err;
    }
}

// Download play run as the first scene: no session raises the flag its first
// step waits for, so it stays there and asks for nothing; at exit its census
// and the pending scene stand on standard output, in that order, as the last
// two lines. The scene lives to the end, so its cleanup never ran: a cleanup
// entered while it lives withdraws its owner record and its fader.
TEST(BootCensus, TheDownloadPlayScenesCensusLinesStandOnStandardOutputInOrder) {
    const VornaxRun run = scene_run("360", "20", true);
    ASSERT_FALSE(run.timed_out) << run.err;
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.signal, 0);
    // The last two lines of standard output.
    const std::size_t end = run.out.size();
    ASSERT_GT(end, 0u);
    ASSERT_EQ(run.out.back(), '\n') << run.out;
    const std::size_t second = run.out.rfind('\n', end - 2);
    ASSERT_NE(second, std::string::npos) << run.out;
    const std::size_t first = run.out.rfind('\n', second - 1);
    const std::string census = run.out.substr(first == std::string::npos ? 0 : first + 1, second - first);
    const std::string pending = run.out.substr(second + 1);
    unsigned init = 0, clean = 0, beh = 0, render = 0, pdes = 0, d2 = 0, d0 = 0;
    ASSERT_EQ(std::sscanf(census.c_str(), "[mb] slots entered: init %u clean %u beh %u render %u pdes %u d2 %u d0 %u\n",
                          &init, &clean, &beh, &render, &pdes, &d2, &d0),
              7)
        << run.out;
    EXPECT_EQ(init, 1u);
    EXPECT_EQ(clean, 0u) << "the scene is never destroyed on the scene path";
    EXPECT_EQ(beh, 19u) << "every frame but the first, whose gate is closed";
    EXPECT_EQ(render, 20u);
    EXPECT_EQ(pdes, 0u);
    EXPECT_EQ(d2, 0u) << "the scene path never destroys its scene";
    EXPECT_EQ(d0, 0u);
    EXPECT_EQ(pending, "[mb] pending scene id data_02092664 = 391\n") << "the no-request sentinel";
    EXPECT_EQ(run.out.find("[mb] slots entered"), run.out.rfind("[mb] slots entered")) << "printed once";
    EXPECT_EQ(run.out.find("[dtorcall]"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("[scene] 20 frames of scene 360 (SCENE_MULTIBOOT), clean\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("[scene] scene request at exit: NONE"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("WRONG RECORD"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("FATAL"), std::string::npos) << run.err;
}

// The title run headless: the game's own sleep ends every frame and the
// vertical blank that wakes it calls the title's graph callback, never its
// process table, so the title's cleanup, which tears the title engine down,
// is not entered while the title lives.
TEST(BootCensus, TheTitlesCleanupIsNotEnteredWhileItLives) {
    const VornaxRun run = scene_run("1", "20", false);
    ASSERT_FALSE(run.timed_out) << run.err;
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.signal, 0);
    EXPECT_NE(run.err.find("[r3g] G1: phase 7 was the ROM's own sleep on 20 of 20 scene frames"), std::string::npos)
        << "every frame ended in the game's own sleep\n"
        << run.err;
    const std::size_t hits = run.err.find("[scene] ov007 slot hits: ");
    ASSERT_NE(hits, std::string::npos) << run.err;
    unsigned init = 0, behavior = 0, render = 0, cleanup = 0, pending_destroy = 0;
    ASSERT_EQ(std::sscanf(run.err.c_str() + hits,
                          "[scene] ov007 slot hits: init %u, behavior %u, render %u, cleanup %u, pending-destroy %u",
                          &init, &behavior, &render, &cleanup, &pending_destroy),
              5)
        << run.err;
    EXPECT_EQ(init, 1u);
    EXPECT_EQ(behavior, 19u) << "every frame but the first, whose gate is closed";
    EXPECT_EQ(render, 20u);
    EXPECT_EQ(cleanup, 0u) << "the title lives to the end of the run";
    EXPECT_EQ(pending_destroy, 0u);
    EXPECT_NE(run.err.find("[scene] 20 frames of scene 1 (SCENE_TITLE), clean\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("FATAL"), std::string::npos) << run.err;
}

}  // namespace
