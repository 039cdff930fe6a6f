// The host's input reaches the Player in a solo run, on the real program
// (vornax_synthetic on the demo cartridge, a child in a folder of its own):
// after the entrance, the pad script holds right for 30 frames, then presses
// the jump button. The camera's target, which is where the Player stands
// ("[camw]" lines of VORNAX_CAM_WATCH), moves along the course floor while
// right is held, rises in the jump and comes back to the floor's height; with
// no script the Player stands where it spawned.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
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

constexpr int kFrames = 150;
// The entrance holds the Player for its first 30 frames; the walk begins after it.
constexpr int kWalkFrom = 40, kWalkTo = 69, kJumpFrom = 70, kJumpTo = 73;

struct Point {
    double x = 0, y = 0, z = 0;
};

VornaxRun run_level(const std::map<std::string, std::string>& more) {
    TempDir dir;
    place_demo_cartridge(dir);
    VornaxRunOptions o;
    o.program = build_paths::synthetic_program;
    o.folder = dir.path();
    o.env = {{"VORNAX_ASSET_ROOT", dir.path()},
             {"VORNAX_NO_PLAYLOG", "1"},
             {"VORNAX_LEVEL", "1"},
             {"VORNAX_SCENE_FRAMES", std::to_string(kFrames)},
             {"VORNAX_CAM_WATCH", "1"}};
    for (const auto& [name, value] : more) o.env[name] = value;
    o.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
    o.timeout_seconds = 180;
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

std::string script() {
    // XInput's d-pad right (0x0008), then A (0x1000), the pad's jump button.
    return "8@" + std::to_string(kWalkFrom) + "-" + std::to_string(kWalkTo) + ",1000@" + std::to_string(kJumpFrom) +
           "-" + std::to_string(kJumpTo);
}

const VornaxRun& scripted() {
    static const VornaxRun run = run_level({{"VORNAX_HOST_PAD", script()}});
    return run;
}

TEST(InputRoad, ThePadsRightWalksThePlayerAlongTheFloor) {
    const VornaxRun& run = scripted();
    ASSERT_TRUE(ended_at_level_road_end(run)) << run.exit_code << "\n" << run.err;
    const std::vector<Point> t = targets(run.err);
    ASSERT_EQ(t.size(), std::size_t(kFrames)) << run.err;
    const Point& standing = t[kWalkFrom - 1];
    // Nothing moved the Player before the script's first frame.
    EXPECT_DOUBLE_EQ(t[kWalkFrom - 10].x, standing.x);
    // Right is the course's +x from the entrance's facing; the floor's height stays.
    const Point& walked = t[kWalkTo];
    EXPECT_GT(walked.x - standing.x, 100.0) << "walked " << walked.x - standing.x;
    EXPECT_NEAR(walked.y, standing.y, 0.05);
    EXPECT_NEAR(walked.z, standing.z, 0.05);
    for (int f = kWalkFrom + 5; f <= kWalkTo; ++f) EXPECT_GT(t[f].x, t[f - 1].x) << f;
}

TEST(InputRoad, TheJumpButtonLiftsThePlayerAndItLandsOnTheFloor) {
    const VornaxRun& run = scripted();
    ASSERT_TRUE(ended_at_level_road_end(run)) << run.exit_code << "\n" << run.err;
    const std::vector<Point> t = targets(run.err);
    ASSERT_EQ(t.size(), std::size_t(kFrames)) << run.err;
    const double floor = t[kWalkFrom - 1].y;
    double peak = floor;
    int peak_frame = 0;
    for (int f = kJumpFrom; f < kFrames; ++f)
        if (t[f].y > peak) {
            peak = t[f].y;
            peak_frame = f;
        }
    EXPECT_GT(peak - floor, 50.0) << "the jump's height";
    EXPECT_LT(peak_frame, kFrames - 20) << "the Player comes down again";
    // Landed: back on the floor's height and standing still at the end.
    EXPECT_NEAR(t[kFrames - 1].y, floor, 0.05);
    EXPECT_DOUBLE_EQ(t[kFrames - 1].x, t[kFrames - 10].x);
    EXPECT_GT(t[kFrames - 1].x, t[kWalkTo].x) << "the jump carried the Player on";
}

// A self-test's own script (the walk held forward from the first pass) goes
// the same way: the Player ends the run away from where it stood.
TEST(InputRoad, TheSelfTestsWalkMovesThePlayer) {
    const VornaxRun run = run_level({{"VORNAX_WINDOW_SELFTEST", std::to_string(kFrames)}});
    ASSERT_FALSE(run.timed_out) << run.err;
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::vector<Point> t = targets(run.err);
    ASSERT_GE(t.size(), std::size_t(kFrames - 1)) << run.err;
    const Point& start = t[kWalkFrom - 10];
    const Point& end = t.back();
    EXPECT_GT(std::hypot(end.x - start.x, end.z - start.z), 100.0) << run.err;
}

TEST(InputRoad, WithoutAScriptThePlayerStands) {
    const VornaxRun run = run_level({});
    ASSERT_TRUE(ended_at_level_road_end(run)) << run.exit_code << "\n" << run.err;
    const std::vector<Point> t = targets(run.err);
    ASSERT_EQ(t.size(), std::size_t(kFrames)) << run.err;
    EXPECT_DOUBLE_EQ(t[kFrames - 1].x, t[kWalkFrom - 1].x);
    EXPECT_DOUBLE_EQ(t[kFrames - 1].y, t[kWalkFrom - 1].y);
}

}  // namespace
