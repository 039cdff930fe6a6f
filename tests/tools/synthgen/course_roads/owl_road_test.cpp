// The fortress course's owl on the demo cartridge's course, through the
// program built from the synthetic tables: spawned by its profile id at the
// Player, it is made from its profile record with its own module's files and
// cells, and, with no player holding a pole near it (the demo's course has
// no tree), it stays hidden where it was made for the whole run, live on
// every line of the spawn watch. The run reaches no stand-in beyond those the
// level's own road reaches, none of the owl's among them, and the program
// says nothing of an owl it lacks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/demo_road.h"
#include "tests/support/level_road.h"
#include "tests/support/stand_in_list.h"

namespace owl_road {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr int kFrames = 600, kOwlId = 234;

// The owl's place on each watch line ("  234 x1 @(x,y,z)").
std::vector<std::string> owl_places(const std::string& out) {
    std::vector<std::string> places;
    const std::regex at("  234 x\\d+ (@\\(-?\\d+,-?\\d+,-?\\d+\\))");
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("[watch] ", 0) != 0) continue;
        std::smatch m;
        places.push_back(std::regex_search(line, m, at) ? std::string(m[1]) : std::string("none"));
    }
    return places;
}

TEST(OwlRoad, SpawnedOnTheDemoCourseTheOwlIsMadeFromItsRecordAndHidesWhereItIsWithoutAPlayerOnAPole) {
    const VornaxRun run = run_demo_course(kFrames, {{"VORNAX_K1_SPLIT", "1"},
                                                    {"VORNAX_SPAWN_ACTOR", std::to_string(kOwlId)},
                                                    {"VORNAX_STAND_INS", "1"}});
    ASSERT_TRUE(ended_at_level_road_end(run)) << run.err;
    for (const char* bad : {"UNHOSTED", "FATAL", "[ov094]", "ERROR: AddressSanitizer"})
        EXPECT_THAT(run.err, Not(HasSubstr(bad)));

    const std::vector<int> owls = watch_live_counts(run.out, kOwlId);
    ASSERT_EQ(owls.size(), std::size_t(kFrames / 60)) << run.out;
    for (std::size_t i = 0; i < owls.size(); ++i) EXPECT_EQ(owls[i], 1) << "watch line " << i;
    const std::vector<std::string> places = owl_places(run.out);
    ASSERT_FALSE(places.empty());
    EXPECT_NE(places.front(), "none");
    for (const std::string& p : places) EXPECT_EQ(p, places.front()) << "hidden, it does not move\n" << run.out;

    const StandInList list = stand_in_list(run.err);
    ASSERT_GE(list.count, 0) << run.err;
    std::printf("The owl's run reached %zu stand-in(s).\n", list.names.size());
    const std::set<std::string> known = known_stand_ins("tests/data/stand_ins_level_road.txt");
    for (const std::string& n : list.names) {
        EXPECT_TRUE(known.count(n)) << "a stand-in reached: " << n;
        EXPECT_EQ(n.find("TuwitTheOwl"), std::string::npos) << "the owl's own bodies run: " << n;
        EXPECT_EQ(n.find("actor_flight_phase"), std::string::npos) << n;
    }
}

}  // namespace
}  // namespace owl_road
