// Keys pressed in the game window move the Player: the real program on the
// demo cartridge, a child in a folder of its own with its window on a private
// X server, gets the right arrow from a real X event tool (xdotool, through
// the server's test extension, as a keyboard would send it). The camera's
// target ("[camw]" lines) goes along the floor while the key is held, and the
// window's picture after the walk differs from the one before it. A mouse
// press on the title window's bottom screen is the stylus the title reads.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/support/build_paths.h"
#include "tests/support/demo_road.h"
#include "tests/support/run_vornax.h"
#include "tests/support/shell_command.h"
#include "tests/support/window_shot.h"
#include "tests/support/x_server.h"

namespace {

// The camera target's x on the "[camw]" line that begins at `at`.
bool target_x_at(const std::string& err, std::size_t at, double* x) {
    if (at == std::string::npos) return false;
    int frame = 0;
    double ex = 0, ey = 0, ez = 0, tx = 0, ty = 0, tz = 0;
    if (std::sscanf(err.c_str() + at, "[camw] f%d eye(%lf,%lf,%lf) at(%lf,%lf,%lf)", &frame, &ex, &ey, &ez, &tx, &ty,
                    &tz) != 7)
        return false;
    *x = tx;
    return true;
}

TEST(InputWindow, KeysPressedInTheWindowMoveThePlayer) {
    ASSERT_TRUE(run_command("command -v xdotool")) << "xdotool is not installed (scripts/install-deps installs it)";
    XServer x(900, 800);
    ASSERT_TRUE(x.ok()) << x.error();
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    TempDir dir;
    place_demo_cartridge(dir);
    VornaxRunOptions o;
    o.program = build_paths::synthetic_program;
    o.folder = dir.path();
    o.env = {{"VORNAX_ASSET_ROOT", dir.path()},
             {"VORNAX_NO_PLAYLOG", "1"},
             {"VORNAX_LEVEL", "1"},
             {"VORNAX_CAM_WATCH", "1"},
             {"VORNAX_SCENE_FRAMES", "100000"},  // the window's closing ends the run
             {"SDL_AUDIODRIVER", "dummy"},
             {"DISPLAY", display}};
    o.timeout_seconds = 240;
    VornaxRun run;
    std::thread child([&] { run = run_vornax(o); });

    std::string id;
    const bool found = run_command(xdotool(display, "search --sync --onlyvisible --name '^VORNAX'", 120), &id);
    const unsigned long w = found ? std::strtoul(id.c_str(), nullptr, 10) : 0;
    WindowShot before, after;
    if (w) {
        // The entrance holds the Player for its first frames; the camera settles.
        std::this_thread::sleep_for(std::chrono::seconds(6));
        before = window_shot(display, w);
        EXPECT_TRUE(run_command(xdotool(display, "windowfocus --sync " + std::to_string(w))));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_TRUE(run_command(xdotool(display, "keydown Right")));
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        EXPECT_TRUE(run_command(xdotool(display, "keyup Right")));
        std::this_thread::sleep_for(std::chrono::seconds(2));
        after = window_shot(display, w);
        window_close_request(display, w);
    }
    child.join();
    ASSERT_TRUE(found && w) << "the game window did not show\n" << run.err;
    ASSERT_FALSE(run.timed_out) << run.err;
    EXPECT_EQ(run.exit_code, 0) << run.err;

    double start = 0, end = 0;
    ASSERT_TRUE(target_x_at(run.err, run.err.find("[camw] f0 "), &start)) << run.err;
    ASSERT_TRUE(target_x_at(run.err, run.err.rfind("[camw] f"), &end)) << run.err;
    EXPECT_GT(end - start, 50.0) << "the Player walked right";

    ASSERT_FALSE(before.pixels.empty());
    ASSERT_FALSE(after.pixels.empty());
    EXPECT_GT(window_shots_apart(before, after), 0) << "the picture after the walk is the one before it";
}

TEST(InputWindow, AMousePressOnTheTitlesBottomScreenIsTheStylus) {
    ASSERT_TRUE(run_command("command -v xdotool")) << "xdotool is not installed (scripts/install-deps installs it)";
    XServer x(800, 900);
    ASSERT_TRUE(x.ok()) << x.error();
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    TempDir dir;
    place_demo_cartridge(dir);
    VornaxRunOptions o;
    o.program = build_paths::synthetic_program;
    o.folder = dir.path();
    o.env = {{"VORNAX_ASSET_ROOT", dir.path()},
             {"VORNAX_NO_PLAYLOG", "1"},
             {"VORNAX_SCENE", "1"},
             {"VORNAX_SCENE_WINDOW", "1"},
             {"VORNAX_SCENE_FRAMES", "100000"},  // the window's closing ends the run
             {"VORNAX_SCENE_TOUCH_TRACE", "1"},
             {"SDL_AUDIODRIVER", "dummy"},
             {"DISPLAY", display}};
    o.timeout_seconds = 240;
    VornaxRun run;
    std::thread child([&] { run = run_vornax(o); });

    std::string id, geometry;
    const bool found = run_command(xdotool(display, "search --sync --onlyvisible --name '^VORNAX'", 120), &id);
    const unsigned long w = found ? std::strtoul(id.c_str(), nullptr, 10) : 0;
    int width = 0, height = 0;
    if (w) {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const std::string window = std::to_string(w);
        if (run_command(xdotool(display, "getwindowgeometry --shell " + window), &geometry)) {
            const std::size_t wa = geometry.find("WIDTH="), ha = geometry.find("HEIGHT=");
            if (wa != std::string::npos) width = std::atoi(geometry.c_str() + wa + 6);
            if (ha != std::string::npos) height = std::atoi(geometry.c_str() + ha + 7);
        }
        // The middle of the bottom screen, which lies under the top one.
        EXPECT_TRUE(run_command(xdotool(display, "mousemove --window " + window + " " + std::to_string(width / 2) +
                                                     " " + std::to_string(height * 3 / 4))));
        EXPECT_TRUE(run_command(xdotool(display, "mousedown 1")));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_TRUE(run_command(xdotool(display, "mouseup 1")));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        window_close_request(display, w);
    }
    child.join();
    ASSERT_TRUE(found && w) << "the title window did not show\n" << run.err;
    ASSERT_GT(width, 0) << geometry;
    ASSERT_FALSE(run.timed_out) << run.err;
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // The press is the stylus on the bottom screen...
    EXPECT_NE(run.err.find("PRESS client("), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("-> QV (128,96) on the bottom (stacked) screen"), std::string::npos) << run.err;
    // ...and the scene frame's touch read hands it to the game.
    EXPECT_NE(run.err.find("[t-comms] de8=1 xy=("), std::string::npos) << run.err;
}

}  // namespace
