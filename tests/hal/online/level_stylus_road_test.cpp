// The stylus in a level, on the real program (vornax_synthetic on the demo
// cartridge, a child in a folder of its own): a scripted touch on the touch
// screen's lower-left corner, the camera's turn button, goes through the touch
// panel's sample ring and the frame input's filter into the game's touch words;
// the level's corner routine turns it into the L key of slot 0 ("[in]" lines)
// and the camera turns ("[fx]" lines' camera angle). Without the touch, and
// with a touch away from the corner, the camera stays.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "tests/support/build_paths.h"
#include "tests/support/demo_road.h"
#include "tests/support/level_road.h"
#include "tests/support/run_vornax.h"

namespace level_stylus_road {

constexpr int kFrames = 150;
constexpr int kTouchFrom = 60, kTouchTo = 90;

// `ring` "0" turns the touch controller's model off: the stylus then writes
// the game's sample ring itself.
VornaxRun run_level(const std::string& touch, const std::string& ring = "") {
    TempDir dir;
    place_demo_cartridge(dir);
    std::map<std::string, std::string> env = {{"VORNAX_LEVEL", "1"}, {"VORNAX_SCENE_FRAMES", std::to_string(kFrames)}};
    if (!touch.empty()) env["VORNAX_TOUCH_PROBE"] = touch;
    if (!ring.empty()) env["VORNAX_TP_RING"] = ring;
    VornaxRunOptions o = demo_run_options(dir, env);
    o.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
    o.timeout_seconds = 180;
    return run_vornax(o);
}

std::string touch_at(int x, int y) {
    return std::to_string(kTouchFrom) + "-" + std::to_string(kTouchTo) + ":" + std::to_string(x) + ":" + std::to_string(y);
}

// The camera angle of each "[fx] f%d pos=(..) camang=%d" line, by frame.
std::map<int, int> camera_angles(const std::string& err) {
    std::map<int, int> out;
    for (std::size_t at = err.find("[fx] f"); at != std::string::npos; at = err.find("[fx] f", at + 1)) {
        int frame = 0, angle = 0;
        double x = 0, y = 0, z = 0;
        if (std::sscanf(err.c_str() + at, "[fx] f%d pos=(%lf,%lf,%lf) camang=%d", &frame, &x, &y, &z, &angle) == 5)
            out[frame] = angle;
    }
    return out;
}

// The pad keys of each "[in] f%d btn=%04x raw=%04x" line, by frame.
std::map<int, unsigned> key_lines(const std::string& err) {
    std::map<int, unsigned> out;
    for (std::size_t at = err.find("[in] f"); at != std::string::npos; at = err.find("[in] f", at + 1)) {
        int frame = 0;
        unsigned btn = 0, raw = 0;
        if (std::sscanf(err.c_str() + at, "[in] f%d btn=%x raw=%x", &frame, &btn, &raw) == 3) out[frame] = btn;
    }
    return out;
}

TEST(LevelStylusRoad, ATouchOnTheCornerButtonTurnsTheCamera) {
    for (const char* ring : {"", "0"}) {
        SCOPED_TRACE(std::string("VORNAX_TP_RING=") + ring);
        const VornaxRun run = run_level(touch_at(20, 160), ring);
        ASSERT_TRUE(ended_at_level_road_end(run)) << run.exit_code << "\n" << run.err;
        EXPECT_NE(run.err.find("[touch] f60 PRESS (scripted probe, no mouse) -> QV (20,160)"), std::string::npos) << run.err;
        // The L key joins slot 0's keys within the touch (the filter wants three
        // touched samples) and leaves after it.
        const std::map<int, unsigned> keys = key_lines(run.err);
        int pressed = -1, released = -1;
        for (const auto& [frame, btn] : keys) {
            if (pressed < 0 && (btn & 0x0200)) pressed = frame;
            if (pressed >= 0 && released < 0 && !(btn & 0x0200)) released = frame;
        }
        ASSERT_GE(pressed, kTouchFrom) << run.err;
        EXPECT_LE(pressed, kTouchFrom + 4);
        EXPECT_GT(released, kTouchTo);
        EXPECT_LE(released, kTouchTo + 6);
        const std::map<int, int> angle = camera_angles(run.err);
        ASSERT_TRUE(angle.count(60) && angle.count(90)) << run.err;
        EXPECT_NE(angle.at(90), angle.at(60)) << "the camera turned";
    }
}

TEST(LevelStylusRoad, WithoutATouchOrAwayFromTheCornerTheCameraStays) {
    for (const std::string& touch : {std::string(), touch_at(128, 96)}) {
        SCOPED_TRACE(touch);
        const VornaxRun run = run_level(touch);
        ASSERT_TRUE(ended_at_level_road_end(run)) << run.exit_code << "\n" << run.err;
        for (const auto& [frame, btn] : key_lines(run.err)) EXPECT_EQ(btn & 0x0300, 0u) << frame;
        const std::map<int, int> angle = camera_angles(run.err);
        ASSERT_TRUE(angle.count(30) && angle.count(120)) << run.err;
        EXPECT_EQ(angle.at(120), angle.at(30));
    }
}

}  // namespace level_stylus_road
