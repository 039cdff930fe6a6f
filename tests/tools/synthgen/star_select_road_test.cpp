// The star select taken with the mouse on the real program (the level path in
// its default window on a private X server of its own, the demo cartridge and
// its save), played with a player's keys and mouse through the X server's own
// input path: the left key held walks the Player back into the pit behind the
// course's entrance, once in the course (down to the castle) and once in the
// castle (back to the course through the star select). There a click on the
// top screen chooses nothing; a click on the lower screen where the default
// layout shows it, on the face under the star row, takes the selected star,
// and the course boots with its act. No probe or scripted key: only the
// program's log switches.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/support/demo_road.h"
#include "tests/support/hand_input.h"
#include "tests/support/program_thread.h"
#include "tests/support/run_vornax.h"
#include "tests/support/window_shot.h"
#include "tests/support/x_server.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using namespace std::chrono_literals;

TEST(StarSelectRoad, AClickOnTheFaceInTheLowerScreenTakesTheStarAndOneOnTheTopScreenDoesNot) {
    XServer x(1368, 900);
    ASSERT_TRUE(x.ok()) << x.error();
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    TempDir dir;
    ProgramThread program_run(demo_level_window_options(dir, 300, {{"VORNAX_LAYOUT_LOG", "1"}, {"VORNAX_HUD_WATCH", "1"}}));

    PlayLog log(dir.path());
    HandInput hand(display);
    ASSERT_TRUE(hand.ok()) << "the X server has no XTest";
    auto pause = [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); };
    auto at_frame = [&](int frame) { return !program_run.ended() && log.wait_for_frame(frame, 60s); };
    // The left key held for a hundred frames from the level's entrance.
    auto walk_into_the_pit = [&] {
        log.wait_for_frame(0, 10s);
        const int start = log.frame_seen() + 40;
        bool walked = at_frame(start) && hand.key_down("a");
        return walked && at_frame(start + 100) && hand.key_up("a");
    };

    std::string step = "the level";
    if (log.wait_for("[level] 1 = ", 120s, true)) {
        hand.wait_window("^(VORNAX|the adventure)", 20);
        step = "the fall in the course";
    }
    if (step == "the fall in the course" && walk_into_the_pit() &&
        log.wait_for("[lvl] change: level 1 -> 2, entrance 0, reason 2\n", 60s) && log.wait_for("[lvl] level 2 up.", 60s))
        step = "the fall in the castle";
    if (step == "the fall in the castle" && log.wait_for(" lives 3 (", 30s) && walk_into_the_pit() &&
        log.wait_for("[lvl] change: level 2 -> 1, entrance 13, reason 2\n", 60s) &&
        log.wait_for("[starsel] at the seam: pending scene 4", 30s))
        step = "the star select";
    bool top_chose = false, chose = false;
    if (step == "the star select") {
        pause(3s);  // its fade-in is over
        step = "the click on the top screen";
        if (hand.click_console(log.text(), ConsoleScreen::Top, 128, 96, 200)) {
            top_chose = log.wait_for("[starsel] the star select asked for SCENE 3 at frame ", 3s);
            step = "the click on the face";
        }
        if (step == "the click on the face" && !top_chose &&
            hand.click_console(log.text(), ConsoleScreen::Bottom, 128, 96, 200)) {
            chose = log.wait_for("[starsel] the star select asked for SCENE 3 at frame ", 10s);
            if (chose && log.wait_for("[lvl] level 1 up.", 60s)) step = "done";
        }
    }
    if (const unsigned long w = hand.wait_window("^(VORNAX|the adventure)", 1)) window_close_request(display, w);
    const VornaxRun& run = program_run.join();
    const std::string text = log.text();
    EXPECT_FALSE(top_chose) << "a click on the top screen chose\n" << text;
    EXPECT_TRUE(chose) << "the click on the face chose no star\n" << text;
    EXPECT_EQ(step, "done") << text;
    EXPECT_FALSE(run.timed_out) << text;
    EXPECT_EQ(run.signal, 0) << text;
    EXPECT_EQ(run.exit_code, 0) << text;
    // The top screen's click is refused as such; the face's is a press of
    // the lower screen at its point, and the act is the preselected star's.
    EXPECT_THAT(text, HasSubstr("is NOT on the stylus surface: it is on the TOP screen"));
    EXPECT_THAT(text, HasSubstr(" -> QV (128,96) on the bottom (inset panel) screen\n"));
    EXPECT_THAT(text, HasSubstr("the act it chose is data_0209f1f0 = 1 "));
    EXPECT_THAT(text, Not(HasSubstr("[starsel] the star select is being TORN DOWN unfinished")));
}

}  // namespace
