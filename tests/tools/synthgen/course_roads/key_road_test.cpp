// The key on the demo's level 1 through the program built from the
// synthetic tables: a KEY made from its profile record at the Player (the
// debug spawn) rises, falls back, lands and, once it lies still, is touched
// by the Player standing there; it then follows the Player through its
// pick-up animation (the key module's long third animation) and is gone
// before the run ends. The spawn watch (VORNAX_ACTOR_WATCH) follows it every
// 60 frames. The run reaches no stand-in beyond those the level's own road
// reaches, and none of the key's. The last star spawned there the same way
// waits, flies up and back with its one bounce and hovers 200.0 above the
// place it came from, out of the standing Player's reach.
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
#include "tests/support/watch_lines.h"

namespace key_road {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr int kFrames = 600;
constexpr int kKeyId = 282, kPlayerId = 191;

using Place = WatchedPlace;

TEST(KeyRoad, AKeySpawnedAtThePlayerFallsLandsIsPickedUpAndGoes) {
    const VornaxRun run = run_demo_course(kFrames, {{"VORNAX_K1_SPLIT", "1"},
                                                    {"VORNAX_SPAWN_ACTOR", "282:0"},
                                                    {"VORNAX_ACTOR_WATCH", "282,191"},
                                                    {"VORNAX_STAND_INS", "1"}});
    ASSERT_TRUE(ended_at_level_road_end(run)) << run.err;
    for (const char* bad : {"UNHOSTED", "FATAL", "[ov089]", "[key]", "ERROR: AddressSanitizer", "quarantin"})
        EXPECT_THAT(run.err, Not(HasSubstr(bad))) << bad;

    const std::vector<int> keys = watch_live_counts(run.out, kKeyId);
    ASSERT_EQ(keys.size(), std::size_t(kFrames / 60)) << run.out;
    EXPECT_EQ(keys.front(), 1) << "made from its profile record\n" << run.out;
    EXPECT_EQ(keys.back(), 0) << "picked up, and gone at the end of its pick-up animation\n" << run.out;
    // Once gone it stays gone: one key, one pick-up.
    bool gone = false;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == 0) gone = true;
        else EXPECT_FALSE(gone) << "line " << i;
        EXPECT_LE(keys[i], 1) << "line " << i;
    }

    // After the spawn at the Player's feet, first a line with the key off
    // the Player's place (risen or lying where it landed, above the floor the
    // Player stands on), then the lines of its pick-up animation, where it
    // stands at the Player's place (the pick-up puts it there), then none.
    const std::vector<Place> key_at = watched_places(run.out, kKeyId), player_at = watched_places(run.out, kPlayerId);
    ASSERT_EQ(player_at.size(), keys.size());
    int lying = 0, held = 0;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (!key_at[i].found) continue;
        ASSERT_TRUE(player_at[i].found);
        EXPECT_EQ(key_at[i].x, player_at[i].x) << "line " << i << "\n" << run.out;
        EXPECT_EQ(key_at[i].z, player_at[i].z) << "line " << i << "\n" << run.out;
        if (key_at[i].y > player_at[i].y) {
            EXPECT_EQ(held, 0) << "it lies before it is held, line " << i << "\n" << run.out;
            ++lying;
        } else {
            EXPECT_EQ(key_at[i].y, player_at[i].y) << "line " << i << "\n" << run.out;
            ++held;
        }
    }
    EXPECT_GE(lying, 1) << "the key is seen off the Player before the touch\n" << run.out;
    EXPECT_GE(held, 1) << "the pick-up animation is seen on a watch line\n" << run.out;

    const StandInList list = stand_in_list(run.err);
    ASSERT_GE(list.count, 0) << run.err;
    std::printf("The key's run reached %zu stand-in(s).\n", list.names.size());
    const std::set<std::string> known = known_stand_ins("tests/data/stand_ins_level_road.txt");
    for (const std::string& n : list.names) {
        EXPECT_TRUE(known.count(n)) << "a stand-in reached: " << n;
        EXPECT_NE(n, "key_record") << "the key's record is the class's own";
    }
}


TEST(KeyRoad, TheLastStarWaitsFliesBouncesAndHovers200AboveItsHome) {
    constexpr int kStarId = 283;
    const VornaxRun run = run_demo_course(kFrames, {{"VORNAX_K1_SPLIT", "1"},
                                                    {"VORNAX_SPAWN_ACTOR", "283:7"},
                                                    {"VORNAX_ACTOR_WATCH", "283,191"},
                                                    {"VORNAX_STAND_INS", "1"}});
    ASSERT_TRUE(ended_at_level_road_end(run)) << run.err;
    for (const char* bad : {"UNHOSTED", "FATAL", "[ov089]", "[key]", "ERROR: AddressSanitizer", "quarantin"})
        EXPECT_THAT(run.err, Not(HasSubstr(bad))) << bad;

    const std::vector<int> stars = watch_live_counts(run.out, kStarId);
    ASSERT_EQ(stars.size(), std::size_t(kFrames / 60)) << run.out;
    for (std::size_t i = 0; i < stars.size(); ++i) EXPECT_EQ(stars[i], 1) << "line " << i << "\n" << run.out;
    const std::vector<Place> star_at = watched_places(run.out, kStarId), player_at = watched_places(run.out, kPlayerId);
    ASSERT_EQ(star_at.size(), stars.size());
    ASSERT_TRUE(star_at[0].found && player_at[0].found) << run.out;
    const Place home = star_at[0];
    EXPECT_EQ(star_at[1].y, home.y) << "still through its first 70 frames\n" << run.out;
    // The flight ends before frame 300: from there it hovers 200.0 above home,
    // over the arena's centre (the Player's entrance lies on it).
    for (std::size_t i = 5; i < stars.size(); ++i) {
        EXPECT_EQ(star_at[i].y, home.y + 200) << "line " << i << "\n" << run.out;
        EXPECT_EQ(star_at[i].x, 0) << "line " << i;
        EXPECT_EQ(star_at[i].z, 0) << "line " << i;
    }
    bool flew = false;
    for (std::size_t i = 2; i < 5; ++i) flew = flew || star_at[i].y > home.y + 200;
    EXPECT_TRUE(flew) << "it rose above its hover on the way\n" << run.out;
}

}  // namespace
}  // namespace key_road
