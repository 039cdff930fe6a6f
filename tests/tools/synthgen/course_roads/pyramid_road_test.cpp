// The desert course's pyramid on the demo cartridge's level 16, through the
// program built from the synthetic tables: the level's own object records
// place the capstone and its four tags round it, the level's boot makes them
// from their profile records, and the level survey after the boot reads them
// back where the records put them, away from the Player at the entrance; the
// spawn watch (VORNAX_ACTOR_WATCH) follows them every 60 frames. Left alone
// for 600 frames they stay as they are; the Player walking along the course
// (the right key, in four goes) touches the tags one after another, and the
// four touches lift the capstone, which rises and bursts. Neither run
// reaches a stand-in beyond those the level's own road reaches.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/demo/desert_level.h"
#include "tests/support/demo_road.h"
#include "tests/support/level_road.h"
#include "tests/support/stand_in_list.h"
#include "tests/support/watch_lines.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr int kFrames = 600;
constexpr int kPlayerId = 191, kTopId = 85, kTagId = 86;

VornaxRun run_desert(const std::map<std::string, std::string>& more = {}) {
    std::map<std::string, std::string> env = {{"VORNAX_LEVEL", std::to_string(kDemoDesertLevel)},
                                              {"VORNAX_K1_SPLIT", "1"},
                                              {"VORNAX_ACTOR_WATCH", "85,86,191"},
                                              {"VORNAX_STAND_INS", "1"}};
    for (const auto& [name, value] : more) env[name] = value;
    return run_demo_course(kFrames, env);
}

using Place = WatchedPlace;

// The places the level survey after the boot lists for a class:
// "[pos] NAME (x,y,z) (x,y,z) ...  [n]".
std::vector<Place> surveyed(const std::string& out, const std::string& name) {
    std::vector<Place> places;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("[pos] " + name + " ", 0) != 0) continue;
        static const std::regex place(R"(\((-?\d+),(-?\d+),(-?\d+)\))");
        for (std::sregex_iterator it(line.begin(), line.end(), place), end; it != end; ++it)
            places.push_back({std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3]), true});
    }
    return places;
}

std::set<Place> tag_records() {
    std::set<Place> places;
    for (const DemoPlace& p : kDemoPyramidTags) places.insert({p.x, p.y, p.z, true});
    return places;
}

void expect_clean_road(const VornaxRun& run) {
    EXPECT_THAT(run.err, Not(HasSubstr("UNHOSTED")));
    EXPECT_THAT(run.err, Not(HasSubstr("FATAL")));
    EXPECT_THAT(run.err, Not(HasSubstr("[reg] PYRAMID")));
    const StandInList list = stand_in_list(run.err);
    ASSERT_GE(list.count, 0) << run.err;
    std::printf("The desert course's run reached %zu stand-in(s).\n", list.names.size());
    const std::set<std::string> known = known_stand_ins("tests/data/stand_ins_level_road.txt");
    for (const std::string& n : list.names) EXPECT_TRUE(known.count(n)) << "a stand-in reached: " << n;
}

// The capstone and the four tags stand where the level's records put them,
// round the capstone and away from the Player's entrance; nobody touches
// them, so all five stand to the end.
TEST(PyramidRoad, TheLevelsRecordsPlaceTheCapstoneAndItsFourTagsAroundIt) {
    const VornaxRun run = run_desert();
    ASSERT_TRUE(ended_at_level_road_end(run)) << run.err;
    expect_clean_road(run);

    const std::vector<Place> tops = surveyed(run.out, "PYRAMID_TOP"), tags = surveyed(run.out, "PYRAMID_TAG"),
                             players = surveyed(run.out, "PLAYER");
    ASSERT_EQ(tops.size(), 1u) << run.out;
    EXPECT_EQ(tops[0], (Place{kDemoPyramidTop.x, kDemoPyramidTop.y, kDemoPyramidTop.z, true})) << run.out;
    ASSERT_EQ(tags.size(), 4u) << run.out;
    EXPECT_EQ(std::set<Place>(tags.begin(), tags.end()), tag_records()) << run.out;
    ASSERT_EQ(players.size(), 1u) << run.out;
    // Round the capstone: on both sides of it along x and along z.
    int before = 0, after = 0, left = 0, right = 0;
    for (const Place& t : tags) {
        EXPECT_FALSE(t == players[0]) << "a tag stands at the Player";
        before += t.x < tops[0].x, after += t.x > tops[0].x;
        left += t.z < tops[0].z, right += t.z > tops[0].z;
    }
    EXPECT_EQ(before, 2);
    EXPECT_EQ(after, 2);
    EXPECT_EQ(left, 2);
    EXPECT_EQ(right, 2);

    const std::vector<int> top_counts = watch_live_counts(run.out, kTopId), tag_counts = watch_live_counts(run.out, kTagId);
    ASSERT_EQ(tag_counts.size(), std::size_t(kFrames / 60)) << run.out;
    for (std::size_t i = 0; i < tag_counts.size(); ++i) {
        EXPECT_EQ(tag_counts[i], 4) << "no tag is touched while the Player stands at the entrance, line " << i;
        EXPECT_EQ(top_counts[i], 1) << "and the capstone waits, line " << i;
    }
    for (const Place& p : watched_places(run.out, kTopId))
        EXPECT_EQ(p, tops[0]) << "the waiting capstone does not move";
}

// The right key (virtual key 0x44) in four goes, each from a standstill:
// the first takes the Player from the entrance past the first tag, each of
// the others past one more, and each ends between two tags, before the next
// line of the watch (every 60 frames).
constexpr const char* kWalkPastEachTag = "44@20-62,44@120-147,44@180-207,44@240-257";

// The Player walks along +x past the four tags, stopping between them: each
// watch line finds the tags the Player has passed gone and the others
// standing, so the tags go one at a time, in the order the Player meets
// them. The capstone waits where it stands until the fourth has gone, then
// rises from there and bursts once the event music has faded in.
TEST(PyramidRoad, ThePlayerWalkingPastTouchesEachTagInTurnAndTheCapstoneLiftsAndBursts) {
    const VornaxRun run = run_desert({{"VORNAX_HOST_KEY", kWalkPastEachTag}});
    ASSERT_TRUE(ended_at_level_road_end(run)) << run.err;
    expect_clean_road(run);
    ASSERT_EQ(surveyed(run.out, "PYRAMID_TAG").size(), 4u) << run.out;

    const std::vector<int> top_counts = watch_live_counts(run.out, kTopId), tag_counts = watch_live_counts(run.out, kTagId);
    const std::vector<Place> tops = watched_places(run.out, kTopId), tags = watched_places(run.out, kTagId),
                             players = watched_places(run.out, kPlayerId);
    ASSERT_EQ(tag_counts.size(), std::size_t(kFrames / 60)) << run.out;
    ASSERT_EQ(players.size(), tag_counts.size()) << run.out;
    const Place home{kDemoPyramidTop.x, kDemoPyramidTop.y, kDemoPyramidTop.z, true};
    std::set<int> counts_seen;
    bool rose = false;
    for (std::size_t i = 0; i < tag_counts.size(); ++i) {
        SCOPED_TRACE("watch line " + std::to_string(i));
        int passed = 0;
        for (const DemoPlace& t : kDemoPyramidTags) passed += players[i].x > t.x;
        const int standing = tag_counts[i];
        counts_seen.insert(standing);
        EXPECT_EQ(standing, 4 - passed) << "the tags the Player has passed are gone, the others stand\n" << run.out;
        if (standing > 0 && standing <= 4) {
            const DemoPlace& next = kDemoPyramidTags[4 - standing];
            EXPECT_EQ(tags[i], (Place{next.x, next.y, next.z, true})) << "the first tag standing is the next one on the way";
        }
        if (standing > 0) {
            EXPECT_EQ(top_counts[i], 1);
            EXPECT_EQ(tops[i], home) << "the capstone waits for the fourth tag where it stands";
        } else if (top_counts[i] == 1 && tops[i].y > home.y) {
            rose = true;
            EXPECT_EQ(tops[i].z, home.z);
            EXPECT_LE(std::abs(tops[i].x - home.x), 40) << "it shakes about its place as it rises";
        }
    }
    EXPECT_EQ(counts_seen, (std::set<int>{0, 1, 2, 3, 4})) << "each touch shows on a watch line of its own\n" << run.out;
    EXPECT_TRUE(rose) << "the capstone rose before it burst\n" << run.out;
    EXPECT_EQ(top_counts.back(), 0) << "the capstone burst once the event music had faded in\n" << run.out;
}

}  // namespace
