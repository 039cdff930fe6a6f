// The cave module's lake creature on the demo cartridge's level 1, through
// the program built from the synthetic tables: spawned at the Player, it
// takes its home there and swims its ring 2000.0 out; its back (the demo's
// wide plate under the body) reaches back to its home. Dropped in from above
// where the creature was spawned (entrance 13), the Player lands on its back
// and rides: the creature follows the rider's facing and the Player's place
// follows the creature's, high above the ground. With the Player standing on
// the ground at entrance 0 the creature circles its home on its own and the
// Player stays where it is, and the cap it wears sits on its head. The
// spawn watch (every 60 frames) reads their places; neither run reaches a
// stand-in beyond those the level's own road reaches.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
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
#include "tests/support/watch_lines.h"

namespace lake_creature_road {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr int kFrames = 600;
constexpr int kPlayerId = 191, kCreatureId = 168, kCapId = 169;

using Place = WatchedPlace;

VornaxRun run_with(const std::map<std::string, std::string>& more) {
    std::map<std::string, std::string> env = {{"VORNAX_K1_SPLIT", "1"},
                                              {"VORNAX_SPAWN_ACTOR", "168:0"},
                                              {"VORNAX_ACTOR_WATCH", "191"},
                                              {"VORNAX_STAND_INS", "1"}};
    for (const auto& [name, value] : more) env[name] = value;
    return run_demo_course(kFrames, env);
}

void expect_clean_road(const VornaxRun& run) {
    for (const char* bad : {"UNHOSTED", "FATAL", "[plesko]", "ERROR: AddressSanitizer"})
        EXPECT_THAT(run.err, Not(HasSubstr(bad)));
    const StandInList list = stand_in_list(run.err);
    ASSERT_GE(list.count, 0) << run.err;
    std::printf("The lake creature's run reached %zu stand-in(s).\n", list.names.size());
    const std::set<std::string> known = known_stand_ins("tests/data/stand_ins_level_road.txt");
    for (const std::string& n : list.names) {
        EXPECT_TRUE(known.count(n)) << "a stand-in reached: " << n;
        EXPECT_EQ(n.find("Plesko"), std::string::npos) << "the creature's own bodies run: " << n;
        EXPECT_EQ(n.find("PuwakCap"), std::string::npos) << "the cap's own bodies run: " << n;
    }
}

double horizontal(const Place& a, const Place& b) { return std::hypot(double(a.x - b.x), double(a.z - b.z)); }

TEST(LakeCreatureRoad, APlayerDroppedOntoItsBackRidesItAndThePlayersPlaceFollowsTheCreatures) {
    const VornaxRun run = run_with({{"VORNAX_ENTRANCE", "13"}});
    ASSERT_TRUE(ended_at_level_road_end(run)) << run.err;
    expect_clean_road(run);

    const std::vector<int> counts = watch_live_counts(run.out, kCreatureId);
    const std::vector<Place> creature = watched_places(run.out, kCreatureId), player = watched_places(run.out, kPlayerId);
    ASSERT_EQ(counts.size(), std::size_t(kFrames / 60)) << run.out;
    ASSERT_EQ(player.size(), creature.size()) << run.out;
    for (int c : counts) EXPECT_EQ(c, 1) << "the creature lives all along\n" << run.out;

    // From the second line on the Player stands on the back, 100.0 below
    // the body less the rider's sink, far above the ground at 0.
    for (std::size_t i = 1; i < player.size(); ++i) {
        SCOPED_TRACE("watch line " + std::to_string(i));
        EXPECT_GE(player[i].y, 250) << run.out;
        EXPECT_LE(player[i].y, 320) << run.out;
        EXPECT_GE(creature[i].y, 380) << "10.0 deeper while carrying the Player, not more\n" << run.out;
        EXPECT_LE(creature[i].y, 392) << "the rider's sink\n" << run.out;
    }
    // The Player keeps its place on the back: the creature's first swim
    // (before its ring stops it) is the Player's too, and the Player stays
    // where it stands on the back from then on.
    EXPECT_NEAR(player[1].x - player[0].x, creature[1].x - creature[0].x, 10) << run.out;
    EXPECT_NEAR(player[1].z - player[0].z, creature[1].z - creature[0].z, 10) << run.out;
    const Place c0 = creature[1], p0 = player[1];
    double moved = horizontal(creature[1], creature[0]);
    for (std::size_t i = 2; i < player.size(); ++i) {
        SCOPED_TRACE("watch line " + std::to_string(i));
        EXPECT_NEAR(player[i].x - p0.x, creature[i].x - c0.x, 100) << run.out;
        EXPECT_NEAR(player[i].z - p0.z, creature[i].z - c0.z, 100) << run.out;
        moved = std::max(moved, horizontal(creature[i], creature[0]));
    }
    EXPECT_GT(moved, 100) << "ridden, the creature swims (it follows the rider's facing)\n" << run.out;
    // Ridden it speeds up to 7.0 a frame: more than the 210.0 a line it
    // swims alone.
    EXPECT_GT(horizontal(creature[1], creature[0]), 250) << run.out;
}

TEST(LakeCreatureRoad, WithNobodyOnItsBackItCirclesItsHomeWithinItsRingAndThePlayerStays) {
    // Parameter 1: it wears its cap, which sits on its head all along.
    const VornaxRun run = run_with({{"VORNAX_SPAWN_ACTOR", "168:1"}, {"VORNAX_ACTOR_WATCH", "191,169"}});
    ASSERT_TRUE(ended_at_level_road_end(run)) << run.err;
    expect_clean_road(run);

    const std::vector<Place> creature = watched_places(run.out, kCreatureId), player = watched_places(run.out, kPlayerId);
    ASSERT_EQ(creature.size(), std::size_t(kFrames / 60)) << run.out;
    ASSERT_EQ(player.size(), creature.size()) << run.out;
    const Place home = player[0];
    std::set<int> quadrants;
    for (std::size_t i = 0; i < creature.size(); ++i) {
        SCOPED_TRACE("watch line " + std::to_string(i));
        ASSERT_NE(creature[i].y, -99999) << run.out;
        const double d = horizontal(creature[i], home);
        EXPECT_GE(d, 1528 - 400 - 2) << run.out;
        EXPECT_LE(d, 2428 + 400 + 2) << run.out;
        // No player rides it; the level's other actors may stand on its
        // meshes, which sinks it by 10.0 at most.
        EXPECT_LE(creature[i].y, home.y) << run.out;
        EXPECT_GE(creature[i].y, home.y - 10) << run.out;
        EXPECT_LE(horizontal(player[i], home), 2) << "the Player stands where it came in\n" << run.out;
        if (i > 0) {
            // 3.5 a frame along the ring: at most 210.0 a line.
            const double step = horizontal(creature[i], creature[i - 1]);
            EXPECT_GT(step, 100) << run.out;
            EXPECT_LE(step, 215) << run.out;
        }
        quadrants.insert((creature[i].x >= home.x ? 1 : 0) + (creature[i].z >= home.z ? 2 : 0));
    }
    EXPECT_GE(quadrants.size(), 2u) << "it goes round its home\n" << run.out;

    const std::vector<int> caps = watch_live_counts(run.out, kCapId);
    const std::vector<Place> cap = watched_places(run.out, kCapId);
    ASSERT_EQ(cap.size(), creature.size()) << run.out;
    for (std::size_t i = 0; i < cap.size(); ++i) {
        SCOPED_TRACE("watch line " + std::to_string(i));
        EXPECT_EQ(caps[i], 1) << run.out;
        // Made where the creature is, then from its first frame on the head
        // 140.0 above the neck's joint (here the body's root), at most a
        // frame's swim behind it.
        EXPECT_LE(horizontal(cap[i], creature[i]), 5) << run.out;
        if (i > 0) EXPECT_NEAR(cap[i].y, creature[i].y + 140, 1) << run.out;
    }
}

}  // namespace
}  // namespace lake_creature_road
