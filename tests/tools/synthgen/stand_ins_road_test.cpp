// The stand-ins a short run of the demo cartridge's level 1 reaches, from the
// run's own list (VORNAX_STAND_INS, printed at its end): printed here, and
// held to the list of tests/data/stand_ins_level_road.txt, so that the road
// reaches no stand-in it did not reach before.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/build_paths.h"
#include "tests/support/demo_road.h"
#include "tests/support/level_road.h"
#include "tests/support/stand_in_list.h"

namespace {

TEST(StandInsRoad, AShortLevelRunListsTheStandInsItReachedAndNoNewOne) {
    const VornaxRun run = run_demo_course(60, {{"VORNAX_STAND_INS", "1"}});
    ASSERT_TRUE(ended_at_level_road_end(run)) << run.err;
    const StandInList list = stand_in_list(run.err);
    ASSERT_EQ(list.count, static_cast<long>(list.names.size())) << run.err;
    std::printf("The demo's level 1 reached %zu stand-in(s) in 60 frames:\n", list.names.size());
    for (const std::string& n : list.names) std::printf("  %s\n", n.c_str());
    EXPECT_TRUE(std::is_sorted(list.names.begin(), list.names.end()));
    EXPECT_THAT(list.names, ::testing::Not(::testing::Contains("?"))) << "every noted stand-in has its name";
    const std::set<std::string> known = known_stand_ins("tests/data/stand_ins_level_road.txt");
    ASSERT_FALSE(known.empty());
    for (const std::string& n : list.names) EXPECT_TRUE(known.count(n)) << "a stand-in new on the road: " << n;
}

TEST(StandInsRoad, WithoutTheSwitchTheRunPrintsNoList) {
    const VornaxRun run = run_demo_course(5);
    ASSERT_TRUE(ended_at_level_road_end(run)) << run.err;
    EXPECT_EQ(stand_in_list(run.err).count, -1);
    EXPECT_THAT(run.err, ::testing::Not(::testing::HasSubstr("[stand-ins]")));
}

}  // namespace
