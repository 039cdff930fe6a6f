// The scenes the host starts by id, on the program built from the synthetic
// build tables over the demo cartridge, each run as a child in a folder of its
// own: the star select, the game over, the debug level select and the versus
// entry are hosted from their profile records in the demo's data, boot and run
// their frames headless (created in the first, their behaviour from the second
// on), their own slots running, and end clean.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/demo_road.h"
#include "tests/support/run_vornax.h"

namespace {

struct SceneCase {
    int id;
    const char* name;
    const char* slots;  // the line of the scene's own slots
};

constexpr int kFrames = 120;

VornaxRun run_scene(int id) {
    TempDir dir;
    place_demo_cartridge(dir);
    VornaxRunOptions o = demo_run_options(
        dir, {{"VORNAX_SCENE", std::to_string(id)}, {"VORNAX_SCENE_FRAMES", std::to_string(kFrames)}});
    o.timeout_seconds = 180;
    return run_vornax(o);
}

TEST(SceneBootRoad, EachSceneIsHostedFromItsRecordAndRunsItsFrames) {
    const SceneCase cases[] = {
        {4, "SCENE_STAR_SELECT", "[scene] ov003 slot hits: init 1, behavior 119, render 120,"},
        {8, "SCENE_GAMEOVER", "[gameover] slot hits: init 1, behavior 119, render 120,"},
        {2, "SCENE_DBGLVLSEL", "[dbglvlsel] slot hits: init 1, behavior 119, render 120,"},
        {6, "SCENE_VS_MENU", "  [vs] first Behavior: "},
    };
    for (const SceneCase& c : cases) {
        SCOPED_TRACE(c.name);
        const VornaxRun run = run_scene(c.id);
        ASSERT_FALSE(run.timed_out) << run.err;
        EXPECT_EQ(run.exit_code, 0) << run.err;
        const std::string id = std::to_string(c.id);
        for (const std::string& line :
             {std::string("[scene] 38 scene classes registered"), "[scene] " + id + " = " + c.name + "\n",
              std::string("[scene] spawned "),
              "[scene] " + std::to_string(kFrames) + " frames of scene " + id + " (" + c.name + "), clean\n"})
            EXPECT_NE(run.err.find(line), std::string::npos) << "[" << line << "] missing\n" << run.err;
        EXPECT_NE(run.err.find("[scene] scene gates: BeforeBehavior asked 120 opened 119,"), std::string::npos)
            << "the scene's behaviour ran from its second frame on\n" << run.err;
        EXPECT_NE(run.err.find(c.slots), std::string::npos) << "[" << c.slots << "] missing\n" << run.err;
        for (const char* absent : {"FATAL", "WRONG RECORD", "is not in this game's data", "did not spawn"})
            EXPECT_EQ(run.err.find(absent), std::string::npos) << "[" << absent << "]\n" << run.err;
    }
}

}  // namespace
