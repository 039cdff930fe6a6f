// The program on level 1 of the demo cartridge with the level-edits variable
// naming a pipe nobody writes to: the load says in one line that it is not a
// regular file, the level keeps its stock objects, and the run ends as asked
// instead of waiting on the pipe.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "tests/support/demo_road.h"
#include "tests/support/run_vornax.h"

namespace {

TEST(LevelEditsProgram, APipeNamedForTheEditsIsRefusedAndTheLevelRuns) {
    TempDir dir;
    place_demo_cartridge(dir);
    const std::string pipe = dir.file("edits.fifo");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    VornaxRunOptions options =
        demo_run_options(dir, {{"VORNAX_LEVEL", "1"}, {"VORNAX_SCENE_FRAMES", "30"}, {"VORNAX_STAGE_MOD", pipe}});
    options.timeout_seconds = 60;
    const VornaxRun run = run_vornax(options);
    EXPECT_FALSE(run.timed_out) << "the load waited on the pipe\n" << run.err;
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(occurrences(run.err, "[mods] StageMod: VORNAX_STAGE_MOD names " + pipe +
                                       ", which is not a regular file; the level keeps its stock objects\n"),
              1)
        << run.err;
    EXPECT_NE((run.out + run.err).find("player at ("), std::string::npos) << "the level runs";
}

}  // namespace
