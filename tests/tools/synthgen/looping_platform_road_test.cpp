// The course-1 object set's looping and sliding platforms, spawned by their
// profile ids at the player on the demo's level 1 through the program built
// from the synthetic tables: two looping platforms (start points 2, which
// brings the sound copy, and 7), the id-30 one and the seven sliding
// profiles, beside the looping platform the course places itself. They run
// 600 frames and the run reaches no stand-in beyond those the level's own
// road reaches.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/build_paths.h"
#include "tests/support/demo_road.h"
#include "tests/support/level_road.h"
#include "tests/support/stand_in_list.h"

namespace looping_platform_road {
namespace {

std::set<std::string> level_road_stand_ins() {
    std::ifstream in(build_paths::source("tests/data/stand_ins_level_road.txt"));
    std::set<std::string> names;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') names.insert(line);
    return names;
}

// The live count of `id` on each watch line ("  29 x4 @(...)").
std::vector<int> live_counts(const std::string& out, int id) {
    std::vector<int> counts;
    const std::regex count("  " + std::to_string(id) + R"( x(\d+))");
    std::size_t at = 0;
    while ((at = out.find("[watch] ", at)) != std::string::npos) {
        const std::size_t end = out.find('\n', at);
        const std::string line = out.substr(at, end - at);
        std::smatch m;
        counts.push_back(std::regex_search(line, m, count) ? std::stoi(m[1]) : -1);
        at = end == std::string::npos ? out.size() : end;
    }
    return counts;
}

TEST(LoopingPlatformRoad, EachPlatformProfileSpawnedOnTheDemoCourseRunsSixHundredFramesOnItsOwnBodies) {
    const VornaxRun run =
        run_demo_course(600, {{"VORNAX_K1_SPLIT", "1"},
                              {"VORNAX_SPAWN_ACTOR", "29:2,29:7,30,55,138,154,155,147,146,124"},
                              {"VORNAX_STAND_INS", "1"}});
    ASSERT_TRUE(ended_at_level_road_end(run)) << run.err;
    for (const char* bad : {"UNHOSTED", "FATAL", "[looping platform]", "[sliding platform]", "ERROR: AddressSanitizer"})
        EXPECT_THAT(run.err, ::testing::Not(::testing::HasSubstr(bad)));

    const std::vector<int> loops = live_counts(run.out, 29);
    ASSERT_EQ(loops.size(), 10u) << run.out;
    EXPECT_EQ(loops.front(), 4) << "the course's own, the two spawned and the sound copy start point 2 brought";
    EXPECT_EQ(loops.back(), 4) << "and all stand to the end";
    for (int id : {30, 55, 138, 154, 155, 147, 146, 124}) {
        SCOPED_TRACE(id);
        const std::vector<int> counts = live_counts(run.out, id);
        ASSERT_EQ(counts.size(), 10u);
        EXPECT_EQ(counts.front(), 1) << "made from its profile record";
        EXPECT_EQ(counts.back(), 1) << "and standing to the end";
    }

    const StandInList list = stand_in_list(run.err);
    ASSERT_GE(list.count, 0) << run.err;
    std::printf("The platforms' run reached %zu stand-in(s).\n", list.names.size());
    const std::set<std::string> known = level_road_stand_ins();
    for (const std::string& n : list.names) {
        EXPECT_TRUE(known.count(n)) << "a stand-in reached: " << n;
        EXPECT_EQ(n.find("Platform"), std::string::npos) << "the platforms' own bodies run: " << n;
    }
}

}  // namespace
}  // namespace looping_platform_road
