// The program on level 1 of the demo cartridge with a level-edits file that
// replaces the course's entrances: a stock copy of them plays the level as
// without the file (the Player spawns at the same place, from the copy in the
// level-edit arena), one whose entrance 0 lies 100.0 further along x spawns
// the Player 100.0 away, and one whose entrance table is cut short is refused
// with its line and the level keeps its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/support/demo_course_level.h"
#include "tests/support/demo_road.h"
#include "tests/support/lvlm_builder.h"
#include "tests/support/run_vornax.h"

namespace {

struct Spawned {
    bool found = false;
    int x = 0, y = 0, z = 0;
};

// Where the boot put the Player ("player at (x, y, z) ...", whole units).
Spawned spawned(const VornaxRun& run) {
    Spawned s;
    const std::size_t at = run.out.find("player at (");
    if (at != std::string::npos)
        s.found = std::sscanf(run.out.c_str() + at, "player at (%d, %d, %d)", &s.x, &s.y, &s.z) == 3;
    return s;
}

VornaxRun play(const std::string& edits) {
    TempDir dir;
    place_demo_cartridge(dir);
    std::map<std::string, std::string> env = {{"VORNAX_LEVEL", "1"}, {"VORNAX_SCENE_FRAMES", "30"}};
    if (!edits.empty()) {
        dir.write("course.lvlm", edits);
        env["VORNAX_STAGE_MOD"] = dir.file("course.lvlm");
    }
    VornaxRunOptions options = demo_run_options(dir, env);
    options.timeout_seconds = 90;
    return run_vornax(options);
}

// The course's own entrances as a section of a level-edits file, entrance
// 0's x moved by `dx` whole units.
lvlm::Section entrances(int dx) {
    const demo_course::SubTable own = demo_course::entrances(demo_course::image());
    lvlm::Section s = lvlm::objects(0xFF, 1, own.kind_byte >> 5, own.entries);
    const int x = static_cast<short>(s.entries[2] | s.entries[3] << 8) + dx;
    s.entries[2] = static_cast<std::uint8_t>(x);
    s.entries[3] = static_cast<std::uint8_t>(x >> 8);
    return s;
}

const char* const kReplaced = "[mods] StageMod: level 1 misc star 0 entrance sub-table replaced with 14 entry(s)\n";

TEST(LevelEditsProgram, TheCoursesEntrancesReplacedSpawnThePlayerFromTheCopy) {
    const VornaxRun stock = play("");
    const VornaxRun same = play(lvlm::file(demo_course::kLevel, {entrances(0)}));
    const VornaxRun moved = play(lvlm::file(demo_course::kLevel, {entrances(100)}));
    const Spawned at = spawned(stock), copy = spawned(same), away = spawned(moved);
    ASSERT_TRUE(at.found) << stock.out << stock.err;
    EXPECT_EQ(stock.exit_code, 0) << stock.err;

    ASSERT_TRUE(copy.found) << same.out << same.err;
    EXPECT_EQ(same.exit_code, 0) << same.err;
    EXPECT_EQ(occurrences(same.err, kReplaced), 1) << same.err;
    EXPECT_EQ(same.err.find("runs past the level data"), std::string::npos) << same.err;
    EXPECT_EQ(copy.x, at.x);
    EXPECT_EQ(copy.y, at.y);
    EXPECT_EQ(copy.z, at.z);

    ASSERT_TRUE(away.found) << moved.out << moved.err;
    EXPECT_EQ(moved.exit_code, 0) << moved.err;
    EXPECT_EQ(occurrences(moved.err, kReplaced), 1) << moved.err;
    EXPECT_EQ(away.x, at.x + 100);
    EXPECT_EQ(away.y, at.y);
    EXPECT_EQ(away.z, at.z);
}

TEST(LevelEditsProgram, ACutEntranceTableIsRefusedAndTheLevelKeepsItsOwn) {
    const std::string whole = lvlm::file(demo_course::kLevel, {entrances(100)});
    const VornaxRun run = play(whole.substr(0, whole.size() - 16));
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.err.find("section 0 says 14 entrance entries (224 bytes) and only 208 bytes are left in the file; "
                           "the level keeps its stock objects\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("replaced with"), std::string::npos) << run.err;
    const Spawned at = spawned(run);
    ASSERT_TRUE(at.found) << run.out << run.err;
    EXPECT_EQ(at.x, spawned(play("")).x) << "the stock entrance 0";
}

}  // namespace
