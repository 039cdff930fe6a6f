// The star select between two levels, in the window the level plays in (the
// level path on a private X server, no scene window of its own): the Player
// falls into the course's pit, comes down in the castle, falls again, and the
// way back to the course's entrance after a lost life goes through the star
// select. It is drawn in the level's window and runs at the game's pace: its
// frames are counted against the wall clock, which an unpaced loop outruns
// many times over; the performance log takes its frames as a scene run's,
// with a tick rate that is never below zero. Closing the window there ends the
// program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unordered_set>

#include "tests/support/demo_road.h"
#include "tests/support/hand_input.h"
#include "tests/support/run_vornax.h"
#include "tests/support/window_shot.h"
#include "tests/support/x_server.h"

namespace {

using ::testing::HasSubstr;

std::string perf_log(const TempDir& dir) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir.file("playlog"), ec))
        if (e.path().filename().string().rfind("perf-", 0) == 0) {
            std::ifstream in(e.path(), std::ios::binary);
            return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }
    return "";
}

TEST(StarSelectPaceRoad, TheStarSelectAfterALostLifeInTheCastleIsDrawnAndPaced) {
    XServer x(1368, 900);
    ASSERT_TRUE(x.ok()) << x.error();
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    TempDir dir;
    // The left key walks the Player back into the pit behind the entrance:
    // once in the course, once in the castle.
    const VornaxRunOptions o = demo_level_window_options(dir, 240, {{"VORNAX_HOST_KEY", "41@20-120,41@320-420"}});
    VornaxRun run;
    std::thread child([&] { run = run_vornax(o); });

    PlayLog log(dir.path());
    HandInput hand(display);
    const bool seam = log.wait_for("[starsel] at the seam: pending scene 4", std::chrono::seconds(150));
    const auto start = std::chrono::steady_clock::now();
    const bool counted = seam && log.wait_for("  [starsel] f300 ", std::chrono::seconds(60));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    WindowShot shot;
    const unsigned long w = hand.wait_window("^(VORNAX|the adventure)", 10);
    if (w && counted) shot = window_shot(display, w);
    if (w) window_close_request(display, w);
    child.join();
    const std::string text = log.text();
    ASSERT_TRUE(seam) << "no star select on the way back to the course\n" << text;
    ASSERT_TRUE(counted) << "the star select did not reach its 300th frame\n" << text;
    // 300 frames at the game's 30 or 60 a second take 5 to 10 seconds; an
    // unpaced loop runs them in a fraction of one.
    EXPECT_GT(seconds, 3.5) << "300 frames in " << seconds << " s: not paced";
    ASSERT_FALSE(shot.pixels.empty()) << "the level's window could not be read\n" << text;
    const std::size_t colours = std::unordered_set<std::uint32_t>(shot.pixels.begin(), shot.pixels.end()).size();
    EXPECT_GT(colours, 16u) << "the window does not show the star select";
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.signal, 0) << text;
    EXPECT_THAT(text, HasSubstr("[starsel] the window was closed at frame "));
    EXPECT_EQ(run.exit_code, 0) << text;
    // The performance log's samples while the star select ran.
    const std::string perf = perf_log(dir);
    EXPECT_THAT(perf, HasSubstr("\"type\":\"sample\"")) << perf;
    // A scene run's sample carries the complement of its scene run's number
    // (none here: 0), a level's the level (1 and 2).
    EXPECT_THAT(perf, HasSubstr("\"level\":0,")) << "no sample of the star select's frames\n" << perf;
    EXPECT_EQ(perf.find("\"tickRate\":-"), std::string::npos) << perf;
}

// The same star select, answered by a player's key through the window
// system: Enter is the game's Start, whose first press wakes the scene's
// input and whose second takes the star (a level's pause menu, which holds
// the game, is not the star select's to open); the course boots with the act
// the scene chose.
TEST(StarSelectPaceRoad, EnterInTheLevelsWindowChoosesTheStarAndTheCourseBoots) {
    XServer x(1368, 900);
    ASSERT_TRUE(x.ok()) << x.error();
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    TempDir dir;
    const VornaxRunOptions o = demo_level_window_options(dir, 240, {{"VORNAX_HOST_KEY", "41@20-120,41@320-420"}});
    VornaxRun run;
    std::thread child([&] { run = run_vornax(o); });

    PlayLog log(dir.path());
    HandInput hand(display);
    const bool seam = log.wait_for("[starsel] at the seam: pending scene 4", std::chrono::seconds(150));
    // Its fade-in is over by its 90th frame.
    const bool ready = seam && log.wait_for("  [starsel] f0 ", std::chrono::seconds(30));
    if (ready) std::this_thread::sleep_for(std::chrono::seconds(3));
    bool pressed = ready && hand.press("Return", 120);
    if (pressed) std::this_thread::sleep_for(std::chrono::seconds(1));
    pressed = pressed && hand.press("Return", 120);
    const bool asked = pressed && log.wait_for("[starsel] the star select asked for SCENE 3 at frame ", std::chrono::seconds(20));
    const bool booted = asked && log.wait_for("[starsel] the cartridge is finished with the star select", std::chrono::seconds(20));
    if (const unsigned long w = hand.wait_window("^(VORNAX|the adventure)", 10)) window_close_request(display, w);
    child.join();
    const std::string text = log.text();
    ASSERT_TRUE(seam) << "no star select on the way back to the course\n" << text;
    ASSERT_TRUE(pressed) << "the key was not sent\n" << text;
    EXPECT_TRUE(asked) << "Enter chose no star\n" << text;
    EXPECT_TRUE(booted) << text;
    EXPECT_EQ(text.find("[pause] opened"), std::string::npos) << "the key opened the pause menu over the star select\n" << text;
    EXPECT_THAT(text, HasSubstr("the act it chose is data_0209f1f0 = 1 "));
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.signal, 0) << text;
}

}  // namespace
