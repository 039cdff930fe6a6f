// The demo cartridge's road on the real program (vornax_synthetic, built from
// the synthetic set's tables, run as a child in a folder of its own): the
// dump the build wrote extracts into an empty asset root, the program starts
// on what it wrote, and level 1 boots its course and spawns its cast.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/build_paths.h"
#include "tests/support/demo_road.h"
#include "tests/support/level_road.h"
#include "tests/support/run_vornax.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

VornaxRun run_demo(const TempDir& dir, const std::map<std::string, std::string>& env,
                   const std::vector<std::string>& args = {}) {
    VornaxRunOptions o = demo_run_options(dir, env);
    o.args = args;
    return run_vornax(o);
}

// The extraction of the build's dump into the folder, as a user runs it.
VornaxRun extract(const TempDir& dir) { return run_demo(dir, {}, {"--extract", build_paths::demo_cartridge}); }

bool has_start_up_error(const VornaxRun& run) {
    for (const std::string& f : run.files)
        if (f.rfind("startup_error", 0) == 0) return true;
    return false;
}

TEST(DemoCartridgeRoad, TheDumpExtractsIntoAnEmptyAssetRootWithItsLog) {
    TempDir dir;
    const VornaxRun run = extract(dir);
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr("Done. The game data is ready in " + dir.path() + "\n"));
    ASSERT_TRUE(dir.exists("extraction.log"));
    EXPECT_THAT(dir.read("extraction.log"), HasSubstr("Done. The game data is ready in "));
    for (const char* f : {"build/assets/files.tsv", "build/assets/handles.tsv", "build/assets/orvelfs.tsv",
                          "build/assets/orvelfs_fnt.bin", "build/assets/orvelfs_fat.bin",
                          "build/assets/orvelfs_ovt9.bin", "build/assets/romdata.bin", "build/assets/romdata.manifest",
                          "extracted/qvd/files/data/sound_data.sdat", "extracted/qvd/files/demo/course/course.bmd"})
        EXPECT_TRUE(dir.exists(f)) << f;
    EXPECT_FALSE(has_start_up_error(run));
}

// With the demo's save beside it (file 1 written, its opening seen), the
// program starts on the extracted cartridge: the title runs its frames, the
// save is read, and no start-up error file is left.
TEST(DemoCartridgeRoad, TheProgramStartsOnTheExtractedCartridgeWithItsSave) {
    TempDir dir;
    ASSERT_EQ(extract(dir).exit_code, 0);
    dir.write("save/vornax.sav", read_file(build_paths::demo_save));
    const VornaxRun run = run_demo(dir, {{"VORNAX_SCENE_FRAMES", "3"}, {"VORNAX_SAVE_TRACE", "1"}});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_FALSE(has_start_up_error(run));
    EXPECT_THAT(run.err, HasSubstr("[scene] 3 frames of scene 1 (SCENE_TITLE), clean\n"));
    EXPECT_THAT(run.err, HasSubstr("[backup] loaded " + dir.path() + "/save/vornax.sav\n"));
    EXPECT_THAT(run.err, Not(HasSubstr("treating this run as a fresh cartridge")));
    EXPECT_THAT(run.err, Not(HasSubstr("[first-run]")));
}

// Level 1 on the demo, with a short and a longer frame budget: the course's
// header is taken, its model and collision load, its paths are bound, every
// spawn of the course is made and the registry holds each class the course
// and the boot stand up, a class of the common objects' factories among them.
TEST(DemoCartridgeRoad, LevelOneBootsTheCourseAndSpawnsItsCast) {
    TempDir dir;
    ASSERT_EQ(extract(dir).exit_code, 0);
    for (const char* frames : {"12", "60"}) {
        SCOPED_TRACE(std::string("VORNAX_SCENE_FRAMES=") + frames);
        const VornaxRun run = run_demo(dir, {{"VORNAX_LEVEL", "1"}, {"VORNAX_SCENE_FRAMES", frames}});
        EXPECT_EQ(run.signal, 0) << run.err;
        EXPECT_NE(run.exit_code, 134) << run.err;
        EXPECT_THAT(run.err, Not(HasSubstr("Crash() reached")));
        // The entrance's Player stands in the level, which runs its frames.
        EXPECT_TRUE(ended_at_level_road_end(run)) << run.exit_code << "\n" << run.err;
        EXPECT_THAT(run.err, HasSubstr(level_frames_line(std::stol(frames))));
        EXPECT_THAT(run.err, HasSubstr("[level] 1 = ov009, ov009\n"));
        EXPECT_THAT(run.err, Not(HasSubstr("[stage] level 1 refused")));
        EXPECT_THAT(run.err, Not(HasSubstr("no level header")));
        // The course's collision mesh and the level's collision parameters
        // are paired, and its path table is bound.
        EXPECT_THAT(run.err, HasSubstr("[clsn] collider pair: 0x"));
        EXPECT_THAT(run.err, HasSubstr("[path] table "));
        EXPECT_THAT(run.err, Not(HasSubstr("[path] this level binds no paths")));
        EXPECT_THAT(run.err, Not(HasSubstr("not spawned")));
        EXPECT_THAT(run.out, HasSubstr("[msg] bank loaded: asset 0x431"));
        EXPECT_THAT(run.out, HasSubstr("[census] 16 spawned (12 classes), 0 skipped (0 classes)\n"));
        for (const char* row : {"+  20 x1   QUESTION_BLOCK", "+  29 x1   ROTATING_UP_DOWN_PLATFORM", "+ 178 x1   POWER_STAR", "+ 191 x1   PLAYER",
                                "+ 184 x1   SIGN_POST", "+ 206 x1   FIZ_ZOT", "+ 288 x5   COIN", "+ 289 x1   RED_COIN", "+ 332 x1   CAMERA", "+ 334 x1   HUD",
                                "+ 335 x1   MINIMAP", "+ 349 x1   EXIT"})
            EXPECT_THAT(run.out, HasSubstr(std::string(row) + "\n")) << row;
        EXPECT_THAT(run.out, HasSubstr(" actor classes registered, the gate is armed\n"));
        for (const char* name : {"PLAYER", "CAMERA", "STAGE", "COIN", "RED_COIN", "QUESTION_BLOCK", "FIZ_ZOT", "POWER_STAR",
                                 "EXIT", "HUD", "MINIMAP", "ROTATING_UP_DOWN_PLATFORM", "SIGN_POST"})
            EXPECT_THAT(run.err, Not(HasSubstr(std::string("[reg] ") + name + " has no SpawnInfo or factory")))
                << name;
        EXPECT_FALSE(has_start_up_error(run));
    }
}

}  // namespace
