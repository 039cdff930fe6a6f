// The demo install that scripts/run --demo makes and starts: the script
// scripts/demo-folder, run as a child, fills a fresh folder from this build
// (the program of the synthetic tables, the demo cartridge extracted beside
// it, the demo's save), and the program started from that folder, with no
// asset root named, boots the title on it and reads that save.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/build_paths.h"
#include "tests/support/run_vornax.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::string build_dir() { return std::filesystem::path(build_paths::synthetic_program).parent_path().string(); }

VornaxRun make_demo_folder(const TempDir& dir, const std::string& folder) {
    VornaxRunOptions o;
    o.program = "/bin/bash";
    o.copy_binary = false;
    o.folder = dir.path();
    o.args = {build_paths::source("scripts/demo-folder"), build_dir(), folder};
    o.timeout_seconds = 120;
    return run_vornax(o);
}

VornaxRun start_in(const std::string& folder, const std::map<std::string, std::string>& env) {
    VornaxRunOptions o;
    o.program = folder + "/vornax_synthetic";
    o.copy_binary = false;
    o.folder = folder;
    o.env = {{"VORNAX_NO_PLAYLOG", "1"}, {"SDL_AUDIODRIVER", "dummy"}, {"VORNAX_SAVE_TRACE", "1"}};
    for (const auto& [name, value] : env) o.env[name] = value;
    o.timeout_seconds = 120;
    return run_vornax(o);
}

TEST(DemoScriptRoad, TheScriptFillsAFreshFolderAndTheProgramStartsThereOnTheDemo) {
    TempDir dir;
    const std::string folder = dir.file("demo");
    const VornaxRun made = make_demo_folder(dir, folder);
    ASSERT_EQ(made.exit_code, 0) << made.out << made.err;
    EXPECT_THAT(made.out, HasSubstr("Done. The game data is ready in " + folder + "\n"));
    for (const char* f : {"demo/vornax_synthetic", "demo/build/assets/romdata.bin", "demo/extraction.log",
                          "demo/save/vornax.sav", "demo/extracted/qvd/files/demo/course/course.bmd"})
        EXPECT_TRUE(dir.exists(f)) << f;

    const VornaxRun title = start_in(folder, {{"VORNAX_SCENE_FRAMES", "3"}});
    EXPECT_EQ(title.exit_code, 0) << title.err;
    EXPECT_THAT(title.err, HasSubstr("[scene] 3 frames of scene 1 (SCENE_TITLE), clean\n"));
    EXPECT_THAT(title.err, HasSubstr("[backup] loaded " + folder + "/save/vornax.sav\n"));
    EXPECT_FALSE(dir.exists("demo/startup_error.txt"));

    const VornaxRun level = start_in(folder, {{"VORNAX_LEVEL", "1"}, {"VORNAX_SCENE_FRAMES", "10"}});
    EXPECT_EQ(level.exit_code, 0) << level.err;
    EXPECT_THAT(level.out, HasSubstr("player at ("));
}

// A second run of the script keeps what the first extracted and the save the
// program wrote since.
TEST(DemoScriptRoad, ASecondRunKeepsTheFolderItsGameDataAndItsSave) {
    TempDir dir;
    const std::string folder = dir.file("demo");
    ASSERT_EQ(make_demo_folder(dir, folder).exit_code, 0);
    dir.write("demo/save/vornax.sav", std::string(8192, '\x5a'));
    const VornaxRun again = make_demo_folder(dir, folder);
    ASSERT_EQ(again.exit_code, 0) << again.err;
    EXPECT_THAT(again.out, Not(HasSubstr("Done. The game data is ready")));
    EXPECT_EQ(dir.read("demo/save/vornax.sav"), std::string(8192, '\x5a'));
}

TEST(DemoScriptRoad, ABuildFolderWithoutTheDemoProgramIsRefusedWithOneLine) {
    TempDir dir;
    VornaxRunOptions o;
    o.program = "/bin/bash";
    o.copy_binary = false;
    o.folder = dir.path();
    o.args = {build_paths::source("scripts/demo-folder"), dir.path(), dir.file("demo")};
    const VornaxRun run = run_vornax(o);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, "[demo] " + dir.path() + "/vornax_synthetic is missing: build the target vornax_synthetic first\n");
}

}  // namespace
