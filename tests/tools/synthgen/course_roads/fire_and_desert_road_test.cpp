// The volcano interior's squasher, the desert course's pyramid top with four
// tags and the flamethrower, spawned by their profile ids at the player on the
// demo's level 1 through the program built from the synthetic tables: their
// profile records register them (the flamethrower under its record's own id),
// they run 600 frames, and the run reaches no stand-in beyond those the
// level's own road reaches. The tags stand where the player is (the debug
// spawn puts every item there), so each is touched at once and the capstone
// lifts; the desert course's own level places them round the capstone
// (pyramid_road_test.cpp).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/build_paths.h"
#include "tests/support/demo/volcano_desert.h"
#include "tests/support/demo_road.h"
#include "tests/support/level_road.h"
#include "tests/support/stand_in_list.h"

namespace {

TEST(FireAndDesertRoad, TheSquasherThePyramidTopWithFourTagsAndTheFlamethrowerRunSixHundredFramesOnTheDemoCourse) {
    const std::string flamethrower = std::to_string(kDemoFlamethrowerId);
    const VornaxRun run = run_demo_course(600, {{"VORNAX_K1_SPLIT", "1"},
                                                {"VORNAX_SPAWN_ACTOR", "85,86,86,86,86,84," + flamethrower},
                                                {"VORNAX_STAND_INS", "1"}});
    ASSERT_TRUE(ended_at_level_road_end(run)) << run.err;
    EXPECT_THAT(run.err, ::testing::Not(::testing::HasSubstr("UNHOSTED")));
    EXPECT_THAT(run.err, ::testing::Not(::testing::HasSubstr("FATAL")));

    const std::vector<int> squashers = watch_live_counts(run.out, 84), tops = watch_live_counts(run.out, 85),
                           tags = watch_live_counts(run.out, 86), flamethrowers = watch_live_counts(run.out, kDemoFlamethrowerId);
    ASSERT_EQ(squashers.size(), 10u) << run.out;
    EXPECT_EQ(squashers.front(), 1) << "the squasher is made from its profile record";
    EXPECT_EQ(squashers.back(), 1) << "and stands to the end";
    EXPECT_EQ(tops.front(), 1) << "the capstone is made from its profile record";
    EXPECT_EQ(tags.front(), 4) << "the tags find their capstone";
    EXPECT_EQ(tags.back(), 0) << "every tag was touched and went";
    EXPECT_EQ(tops.back(), 0) << "the four touches lifted the capstone, which burst once the music had faded in";
    EXPECT_THAT(run.err, ::testing::HasSubstr("[dbgspawn] actor " + flamethrower + " (FLAMETHROWER) param 0x0"))
        << "the flamethrower is made from its profile record, under the record's id";
    EXPECT_THAT(run.err, ::testing::Not(::testing::HasSubstr("[reg] FLAMETHROWER")));
    EXPECT_EQ(flamethrowers.front(), 1) << run.out;
    EXPECT_EQ(flamethrowers.back(), 1) << "and blows to the end";

    const StandInList list = stand_in_list(run.err);
    ASSERT_GE(list.count, 0) << run.err;
    std::printf("The squasher, the pyramid and the flamethrower's run reached %zu stand-in(s).\n", list.names.size());
    const std::set<std::string> known = known_stand_ins("tests/data/stand_ins_level_road.txt");
    for (const std::string& n : list.names) EXPECT_TRUE(known.count(n)) << "a stand-in reached: " << n;
}

}  // namespace
