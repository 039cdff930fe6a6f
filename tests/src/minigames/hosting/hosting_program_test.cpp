// The minigame hosting on the program built from the synthetic build tables
// over the demo cartridge, run as a child in a folder of its own: a scene run
// of the coin game (378) registers the thirty minigame rows, mounts the
// overlays once at start-up, takes the game's launch row, spawns the scene
// through the registry and stops at the first of the class's own slots that
// its game, not built yet, leaves to a trap; a run that ends cleanly appends
// the counted tables' census.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/demo_road.h"
#include "tests/support/run_vornax.h"

namespace {

constexpr const char* kMounted =
    "[scene] ov004+ov006 mounted and all 35 overlay constructors run (ov004 4/4, ov006 31/31)\n";

VornaxRun run_coin(const TempDir& dir, std::map<std::string, std::string> env) {
    place_demo_cartridge(dir);
    env["VORNAX_SCENE"] = "378";
    env.emplace("VORNAX_SCENE_FRAMES", "4");
    VornaxRunOptions o = demo_run_options(dir, env);
    o.timeout_seconds = 180;
    return run_vornax(o);
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

TEST(MinigameHostingProgram, ASceneRunOfTheCoinGameMountsOnceAndStopsAtItsFirstUnhostedSlot) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;
        const char* trap;
    };
    const Case cases[] = {
        {"as the cartridge seats it", {},
         "UNHOSTED: dScMgCoin_c slot 0 (InitResources) still holds the cartridge word 020DE704 that no seat replaced"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const VornaxRun run = run_coin(dir, c.env);
        ASSERT_FALSE(run.timed_out) << run.err;
        EXPECT_EQ(run.exit_code, 3) << run.err;
        EXPECT_EQ(count(run.out, kMounted), 1u) << run.out;
        EXPECT_NE(run.err.find("[scene] 38 scene classes registered"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("  [scene] MINIGAME FILL INCOMPLETE: dScMgCoin_c leaves 6 of 36 raw QV words. A "
                               "dispatch of any of them jumps to a QV address as a host one.\n"),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find(c.trap), std::string::npos) << run.err;
        // Without the menu the run's glue takes the game's row of the launch
        // table the build tables bind (the demo's row 14): its music into the
        // current launch row and its parameter as the spawn parameter.
        EXPECT_EQ(count(run.err, "[mg-snd] scene 0x17a ov005 row 14: music=14 enable=1 (start)\n"), 1u) << run.err;
        EXPECT_EQ(count(run.err, "[scene] spawn param 000e0e00: save record 14, name text 14\n"), 1u) << run.err;
        EXPECT_EQ(run.err.find("no ov005 row"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("WRONG BYTES"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("WRONG RECORD"), std::string::npos) << run.err;
    }
}

TEST(MinigameHostingProgram, TheCountedTablesCensusIsAppendedAtExit) {
    TempDir dir;
    const std::string log = dir.path() + "/seat4.log";
    // One frame, the scene's creation and first drawing, with its init and
    // render the no-op seats: a clean exit.
    const VornaxRun run = run_coin(dir, {{"VORNAX_SEAT4_LOG", log},
                                         {"VORNAX_SCENE_SLOT0", "0"},
                                         {"VORNAX_SCENE_SLOT9", "0"},
                                         {"VORNAX_SCENE_FRAMES", "1"}});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    ASSERT_FALSE(run.timed_out) << run.err;
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    std::size_t lines = 0;
    for (std::string l; std::getline(text, l);) {
        EXPECT_EQ(l.rfind("seat4 scene=378 table=", 0), 0u) << l;
        EXPECT_NE(l.find(" live=0 routed=0 "), std::string::npos) << "no state ran: " << l;
        ++lines;
    }
    EXPECT_EQ(lines, 19u) << run.err;
}

}  // namespace
