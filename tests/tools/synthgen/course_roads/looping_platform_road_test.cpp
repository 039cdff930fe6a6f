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

TEST(LoopingPlatformRoad, EachPlatformProfileSpawnedOnTheDemoCourseRunsSixHundredFramesOnItsOwnBodies) {
    const VornaxRun run =
        run_demo_course(600, {{"VORNAX_K1_SPLIT", "1"},
                              {"VORNAX_SPAWN_ACTOR", "29:2,29:7,30,55,138,154,155,147,146,124"},
                              {"VORNAX_STAND_INS", "1"}});
    ASSERT_TRUE(ended_at_level_road_end(run)) << run.err;
    for (const char* bad : {"UNHOSTED", "FATAL", "[looping platform]", "[sliding platform]", "ERROR: AddressSanitizer"})
        EXPECT_THAT(run.err, ::testing::Not(::testing::HasSubstr(bad)));

    const std::vector<int> loops = watch_live_counts(run.out, 29);
    ASSERT_EQ(loops.size(), 10u) << run.out;
    EXPECT_EQ(loops.front(), 4) << "the course's own, the two spawned and the sound copy start point 2 brought";
    EXPECT_EQ(loops.back(), 4) << "and all stand to the end";
    for (int id : {30, 55, 138, 154, 155, 147, 146, 124}) {
        SCOPED_TRACE(id);
        const std::vector<int> counts = watch_live_counts(run.out, id);
        ASSERT_EQ(counts.size(), 10u);
        EXPECT_EQ(counts.front(), 1) << "made from its profile record";
        EXPECT_EQ(counts.back(), 1) << "and standing to the end";
    }

    const StandInList list = stand_in_list(run.err);
    ASSERT_GE(list.count, 0) << run.err;
    std::printf("The platforms' run reached %zu stand-in(s).\n", list.names.size());
    const std::set<std::string> known = known_stand_ins("tests/data/stand_ins_level_road.txt");
    for (const std::string& n : list.names) {
        EXPECT_TRUE(known.count(n)) << "a stand-in reached: " << n;
        EXPECT_EQ(n.find("Platform"), std::string::npos) << "the platforms' own bodies run: " << n;
    }
}

}  // namespace
}  // namespace looping_platform_road
