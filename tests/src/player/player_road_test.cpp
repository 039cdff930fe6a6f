// The Player on the demo course, on the real program (vornax_synthetic, as a
// child in a folder of its own): the entrance's Player is start-up's player,
// it stands on the course floor (dropped above it, it falls onto it), the
// camera's target is where the Player is ("[camw]" lines of VORNAX_CAM_WATCH),
// and an actor's closest player is the Player (the pound probe's gate line of
// the question block hit from below). That every actor of the course finds
// the Player so is checked in a world linked as the program is
// (tests/src/player/road_world).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/support/build_paths.h"
#include "tests/support/demo_road.h"
#include "tests/support/level_road.h"
#include "tests/support/run_vornax.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr int kFrames = 60;

struct Point {
    double x = 0, y = 0, z = 0;
};

VornaxRun run_course(const TempDir& dir, const std::map<std::string, std::string>& more = {}) {
    VornaxRunOptions o = demo_run_options(
        dir, {{"VORNAX_LEVEL", "1"}, {"VORNAX_SCENE_FRAMES", std::to_string(kFrames)}, {"VORNAX_CAM_WATCH", "1"}});
    for (const auto& [name, value] : more) o.env[name] = value;
    return run_vornax(o);
}

// The camera's target of each frame, from the "[camw] f%d eye(..) at(x,y,z)" lines.
std::vector<Point> targets(const std::string& err) {
    std::vector<Point> out;
    for (std::size_t at = err.find("[camw] f"); at != std::string::npos; at = err.find("[camw] f", at + 1)) {
        int frame = 0;
        Point eye, target;
        if (std::sscanf(err.c_str() + at, "[camw] f%d eye(%lf,%lf,%lf) at(%lf,%lf,%lf)", &frame, &eye.x, &eye.y,
                        &eye.z, &target.x, &target.y, &target.z) == 7 &&
            frame == static_cast<int>(out.size()))
            out.push_back(target);
    }
    return out;
}

// Each course run once: the entrance's Player where it spawns, and the same
// Player put 100 units above the floor, 600 along and 300 across.
// And once with the question block (class 20) hit from below (slot 28) at
// frame 30 by the pound probe.
struct Runs {
    VornaxRun entrance, dropped, pounded;
};
const Runs& runs() {
    static const Runs r = [] {
        TempDir a, b, c;
        place_demo_cartridge(a);
        place_demo_cartridge(b);
        place_demo_cartridge(c);
        return Runs{run_course(a), run_course(b, {{"VORNAX_SPAWN", "600,100,300"}}),
                    run_course(c, {{"VORNAX_POUND_PROBE", "20:30:28"}})};
    }();
    return r;
}

TEST(PlayerRoad, TheEntrancesPlayerIsStartUpsPlayerAndTheLevelRunsItsFrames) {
    const VornaxRun& run = runs().entrance;
    EXPECT_TRUE(ended_at_level_road_end(run)) << run.exit_code << "\n" << run.err;
    EXPECT_THAT(run.err, HasSubstr(level_frames_line(kFrames)));
    // The entrance's place and facing, in a state of the Player's own.
    EXPECT_THAT(run.out, HasSubstr("player at (0, 0, 0) yaw 4000 state 0x"));
    EXPECT_THAT(run.out, Not(HasSubstr("state (nil)")));
    EXPECT_THAT(run.out, HasSubstr("camera at 0x"));
    EXPECT_THAT(run.err, Not(HasSubstr("the level has 0 -- the eye stays behind the player")));
    EXPECT_THAT(run.err, Not(HasSubstr("runtime error")));
}

// Standing on the floor where it spawned, the Player does not move: the
// camera's target settles and stays.
TEST(PlayerRoad, ThePlayerStandsAndTheCameraKeepsItsTarget) {
    const std::vector<Point> t = targets(runs().entrance.err);
    ASSERT_EQ(t.size(), std::size_t(kFrames)) << runs().entrance.err;
    for (int f = 1; f < kFrames; ++f) {
        EXPECT_DOUBLE_EQ(t[f].x, t[0].x) << f;
        EXPECT_DOUBLE_EQ(t[f].y, t[0].y) << f;
        EXPECT_DOUBLE_EQ(t[f].z, t[0].z) << f;
    }
}

// Dropped 100 units above the floor, the Player falls onto it: the camera's
// target goes with it, first above the standing one, at last exactly where
// the standing Player's is, moved by the Player's 600 along and 300 across.
TEST(PlayerRoad, APlayerDroppedAboveTheFloorLandsOnItAndTheCameraFollowsIt) {
    const VornaxRun& run = runs().dropped;
    EXPECT_TRUE(ended_at_level_road_end(run)) << run.exit_code << "\n" << run.err;
    EXPECT_THAT(run.out, HasSubstr("player at (600, 100, 300) yaw 4000 state 0x"));
    const std::vector<Point> standing = targets(runs().entrance.err);
    const std::vector<Point> dropped = targets(run.err);
    ASSERT_EQ(standing.size(), std::size_t(kFrames));
    ASSERT_EQ(dropped.size(), std::size_t(kFrames)) << run.err;
    const Point& s = standing.back();
    // Its first frame falls 4 units of the 100 (gravity 4.0 a frame).
    EXPECT_NEAR(dropped[1].y - s.y, 96.0, 0.05) << "the target above the Player in the air";
    const Point& d = dropped.back();
    EXPECT_NEAR(d.x - s.x, 600.0, 0.05);
    EXPECT_NEAR(d.y - s.y, 0.0, 0.05) << "the Player on the course floor";
    EXPECT_NEAR(d.z - s.z, 300.0, 0.05);
}

// The block asks for its closest player afresh (the frame's cache empty) and
// finds the Player; the hit opens it.
TEST(PlayerRoad, AnActorsClosestPlayerIsThePlayer) {
    const VornaxRun& run = runs().pounded;
    EXPECT_TRUE(ended_at_level_road_end(run)) << run.exit_code << "\n" << run.err;
    void* player = nullptr;
    const std::size_t dispatch = run.err.find("[pound] frame 30: class 20 QUESTION_BLOCK actor ");
    ASSERT_NE(dispatch, std::string::npos) << run.err;
    const std::size_t named = run.err.find(", player 0x", dispatch);
    ASSERT_NE(named, std::string::npos);
    ASSERT_EQ(std::sscanf(run.err.c_str() + named, ", player %p", &player), 1);
    ASSERT_NE(player, nullptr);
    const std::size_t gate = run.err.find("[pound]   gate ", dispatch);
    ASSERT_NE(gate, std::string::npos) << run.err;
    const std::string line = run.err.substr(gate, run.err.find('\n', gate) - gate);
    char want[96];
    std::snprintf(want, sizeof want, "| cache (nil) | ClosestPlayer(this) %p ", player);
    EXPECT_THAT(line, HasSubstr(want));
    EXPECT_THAT(run.err, HasSubstr("[pound]   after  block state 1 "));
}

}  // namespace
