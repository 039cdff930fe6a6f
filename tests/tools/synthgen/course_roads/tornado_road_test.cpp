// The desert course's whirlwind on the demo cartridge's course, through the
// program built from the synthetic tables: spawned by its profile id at the
// Player standing at the entrance, it wakes at once (the Player is within
// 1500.0 of its home), grows, and catches the Player, whose own whirl state
// lifts it off the ground without a key pressed and throws it out into the
// spin at the whirlwind's height; the spawn watch sees the Player above the
// ground. Without the whirlwind the Player stands on the ground the whole
// run. Neither run reaches a stand-in beyond those the
// level's own road reaches, none of the whirlwind's among them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/demo_road.h"
#include "tests/support/level_road.h"
#include "tests/support/stand_in_list.h"

namespace tornado_road {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr int kFrames = 600, kTornadoId = 308;

// The Player's height on each line of the spawn watch ("  191 x1 @(x,y,z)").
std::vector<int> player_heights(const std::string& out) {
    std::vector<int> ys;
    const std::regex at(R"(  191 x\d+ @\((-?\d+),(-?\d+),(-?\d+)\))");
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("[watch] ", 0) != 0) continue;
        std::smatch m;
        if (std::regex_search(line, m, at)) ys.push_back(std::stoi(m[2]));
    }
    return ys;
}

VornaxRun run_course(bool with_tornado) {
    std::map<std::string, std::string> env = {
        {"VORNAX_K1_SPLIT", "1"}, {"VORNAX_ACTOR_WATCH", "191"}, {"VORNAX_STAND_INS", "1"}};
    if (with_tornado) env["VORNAX_SPAWN_ACTOR"] = std::to_string(kTornadoId) + ":255";
    return run_demo_course(kFrames, env);
}

void expect_clean(const VornaxRun& run) {
    for (const char* bad : {"UNHOSTED", "FATAL", "the whirlwind is not built", "ERROR: AddressSanitizer"})
        EXPECT_THAT(run.err, Not(HasSubstr(bad)));
    const StandInList list = stand_in_list(run.err);
    ASSERT_GE(list.count, 0) << run.err;
    std::printf("The run reached %zu stand-in(s).\n", list.names.size());
    const std::set<std::string> known = known_stand_ins("tests/data/stand_ins_level_road.txt");
    for (const std::string& n : list.names) {
        EXPECT_TRUE(known.count(n)) << "a stand-in reached: " << n;
        EXPECT_EQ(n.find("Tornado"), std::string::npos) << "the whirlwind's own bodies run: " << n;
        EXPECT_EQ(n.find("actor_whirl_height"), std::string::npos) << n;
    }
}

TEST(TornadoRoad, ThePlayerBesideTheWhirlwindsHomeIsCaughtAndLiftedToItsHeight) {
    const VornaxRun still = run_course(false);
    ASSERT_TRUE(ended_at_level_road_end(still)) << still.err;
    expect_clean(still);
    const std::vector<int> standing = player_heights(still.out);
    ASSERT_EQ(standing.size(), std::size_t(kFrames / 60)) << still.out;
    for (int y : standing) EXPECT_EQ(y, standing.front()) << "left alone the Player stands at the entrance";

    const VornaxRun run = run_course(true);
    ASSERT_TRUE(ended_at_level_road_end(run)) << run.err;
    expect_clean(run);
    const std::vector<int> live = watch_live_counts(run.out, kTornadoId);
    ASSERT_EQ(live.size(), std::size_t(kFrames / 60)) << run.out;
    for (std::size_t i = 0; i < live.size(); ++i) EXPECT_EQ(live[i], 1) << "watch line " << i;
    const std::vector<int> heights = player_heights(run.out);
    ASSERT_EQ(heights.size(), standing.size()) << run.out;
    int lifted = 0, top = standing.front();
    for (int y : heights) {
        lifted += y > standing.front() + 40;
        top = std::max(top, y);
    }
    std::printf("Caught, the Player was seen up to %d above the ground on %d of %zu watch lines.\n",
                top - standing.front(), lifted, heights.size());
    EXPECT_GE(lifted, 1) << "whirled up off the ground without a key pressed\n" << run.out;
    EXPECT_GE(top - standing.front(), 400)
        << "lifted to the full-grown whirlwind's height (800.0 and more), far above a hop\n" << run.out;
}

}  // namespace
}  // namespace tornado_road
