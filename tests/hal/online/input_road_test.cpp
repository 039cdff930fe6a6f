// The host's input reaches the Player in a solo run, on the real program
// (vornax_synthetic on the demo cartridge, a child in a folder of its own):
// after the entrance, the pad script holds right for 30 frames, then presses
// the jump button. The camera's target, which is where the Player stands
// ("[camw]" lines of VORNAX_CAM_WATCH), moves along the course floor while
// right is held, rises in the jump and comes back to the floor's height; the
// play log's key, state and place lines and the self-test's per-pass lines say
// the same; with no script the Player stands where it spawned.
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

// The play log's own lines of the same run: "[in]" shows the keys in slot 0's
// pad record and its receive record, "[st]" the Player's state changes with its
// place and speeds, "[fx]" its place every thirtieth pass.
struct StateLine {
    int frame = 0;
    Point at;
    int speed = 0, vy = 0;
};
std::vector<StateLine> state_lines(const std::string& err) {
    std::vector<StateLine> out;
    for (std::size_t at = err.find("[st] f"); at != std::string::npos; at = err.find("[st] f", at + 1)) {
        StateLine l;
        unsigned word = 0;
        if (std::sscanf(err.c_str() + at, "[st] f%d %x pos=(%lf,%lf,%lf) spd=%d vy=%d", &l.frame, &word, &l.at.x, &l.at.y,
                        &l.at.z, &l.speed, &l.vy) == 7)
            out.push_back(l);
    }
    return out;
}
std::map<int, Point> fx_lines(const std::string& err) {
    std::map<int, Point> out;
    for (std::size_t at = err.find("[fx] f"); at != std::string::npos; at = err.find("[fx] f", at + 1)) {
        int frame = 0, angle = 0;
        Point p;
        if (std::sscanf(err.c_str() + at, "[fx] f%d pos=(%lf,%lf,%lf) camang=%d", &frame, &p.x, &p.y, &p.z, &angle) == 5)
            out[frame] = p;
    }
    return out;
}
// The frame of the first "[in]" line whose pad keys hold `bits`, with its raw word; -1 when none.
int first_keys(const std::string& err, unsigned bits, unsigned* raw) {
    for (std::size_t at = err.find("[in] f"); at != std::string::npos; at = err.find("[in] f", at + 1)) {
        int frame = 0;
        unsigned btn = 0, r = 0;
        if (std::sscanf(err.c_str() + at, "[in] f%d btn=%x raw=%x", &frame, &btn, &r) == 3 && (btn & bits) == bits) {
            *raw = r;
            return frame;
        }
    }
    return -1;
}

TEST(InputRoad, ThePlayLogShowsTheKeysAndThePlayersWalkJumpAndLanding) {
    const VornaxRun& run = scripted();
    ASSERT_TRUE(ended_at_level_road_end(run)) << run.exit_code << "\n" << run.err;
    // The keys reach slot 0's pad record and its receive record on their frames.
    unsigned raw = 0;
    EXPECT_EQ(first_keys(run.err, 0x0010, &raw), kWalkFrom) << run.err;
    EXPECT_EQ(raw, 0x0010u);
    EXPECT_EQ(first_keys(run.err, 0x0002, &raw), kJumpFrom) << run.err;
    EXPECT_EQ(raw, 0x0002u);
    // Along the ground while right is held.
    const std::map<int, Point> fx = fx_lines(run.err);
    ASSERT_TRUE(fx.count(30) && fx.count(60) && fx.count(120)) << run.err;
    EXPECT_GT(fx.at(60).x - fx.at(30).x, 100.0);
    EXPECT_DOUBLE_EQ(fx.at(60).y, fx.at(30).y);
    // The jump's state line rises off the floor; a later one stands on it again, further on.
    const double floor = fx.at(30).y;
    const std::vector<StateLine> st = state_lines(run.err);
    auto rising = std::find_if(st.begin(), st.end(), [&](const StateLine& l) {
        return l.frame >= kJumpFrom && l.vy > 0 && l.at.y > floor;
    });
    ASSERT_NE(rising, st.end()) << run.err;
    auto landed = std::find_if(rising, st.end(), [&](const StateLine& l) { return l.at.y == floor && l.vy <= 0; });
    ASSERT_NE(landed, st.end()) << run.err;
    EXPECT_GT(landed->at.x, rising->at.x);
    EXPECT_LT(landed->frame, kFrames);
    EXPECT_DOUBLE_EQ(fx.at(120).y, floor);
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
    // The self-test's own lines: the Player's place every pass, and where it ended.
    std::vector<Point> passes;
    for (std::size_t at = run.err.find("[f"); at != std::string::npos; at = run.err.find("[f", at + 1)) {
        int frame = 0;
        Point p;
        if (std::sscanf(run.err.c_str() + at, "[f%d] pos=(%lf,%lf,%lf)", &frame, &p.x, &p.y, &p.z) == 4 &&
            frame == static_cast<int>(passes.size()))
            passes.push_back(p);
    }
    ASSERT_EQ(passes.size(), std::size_t(kFrames)) << run.err;
    EXPECT_GT(std::hypot(passes.back().x - passes[20].x, passes.back().z - passes[20].z), 100.0);
    int x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(run.out.c_str() + std::min(run.out.size(), run.out.find("selftest: ")),
                          "selftest: 150 frames, pos=(%d, %d, %d)", &x, &y, &z),
              3)
        << run.out;
    EXPECT_GT(std::hypot(x - passes[20].x, z - passes[20].z), 100.0);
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
