// A talk on the demo course as a player has it, on the real program (a demo
// install in its default window on a private X server of its own), with a
// player's keys through the X server's own input path: the menu's HOST,
// SINGLE PLAYER and START GAME; in the level the left key (a) and the up key
// (w) to the sign post behind the entrance, and the read key (x), which walks
// the Player to the post's reading spot and opens its message of two pages.
// While a page waits the right key (d) moves nothing; the jump key (space)
// turns the first page, and on the last page it closes the window, after
// which the right key walks the Player along the course again. No probe,
// scripted key or layout switch: only the program's log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/support/demo_road.h"
#include "tests/support/hand_demo.h"
#include "tests/support/hand_input.h"
#include "tests/support/program_thread.h"
#include "tests/support/run_vornax.h"
#include "tests/support/window_shot.h"

namespace {

using namespace std::chrono_literals;

struct Spot {
    bool found = false;
    double x = 0, z = 0;
};

// The Player's position in the log's last frame trace line.
Spot last_position(const std::string& log) {
    Spot s;
    const std::size_t at = log.rfind("[fx] f");
    if (at == std::string::npos) return s;
    const std::size_t open = log.find("pos=(", at);
    if (open == std::string::npos) return s;
    double y = 0;
    s.found = std::sscanf(log.c_str() + open + 5, "%lf,%lf,%lf", &s.x, &y, &s.z) == 3;
    return s;
}

TEST(SignPostHandRoad, APlayerReadsBothPagesOfTheSignPostAndWalksOn) {
    HandDemo demo;
    ASSERT_TRUE(demo.x.ok()) << demo.x.error();
    ASSERT_TRUE(demo.made);
    const VornaxRunOptions o = demo_install_options(demo.folder, demo.display, 300, {});
    ProgramThread program_run(o);
    PlayLog log(demo.folder);
    HandInput hand(demo.display);
    ASSERT_TRUE(hand.ok()) << "the X server has no XTest";
    auto pause = [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); };
    auto at_frame = [&](int frame) { return !program_run.ended() && log.wait_for_frame(frame, 60s); };
    // Where the Player stands once a fresh frame trace line came in.
    auto position_now = [&] {
        const int seen = log.frame_seen();
        log.wait_for_frame(seen + 31, 20s);
        return last_position(log.text());
    };
    // The right key held for a second and a half; where the Player is then.
    auto try_to_walk = [&] {
        hand.key_down("d");
        pause(1500ms);
        hand.key_up("d");
        return position_now();
    };

    std::string step = "the menu's window";
    if (hand.wait_window("^Vornax Co-op$", 120)) {
        pause(2s);
        start_single_player(hand);
        step = "the level";
    }
    // The left or right key tapped until the Player stands within `near` of
    // x = `target`, judged by each second's frame trace line (a walk covers
    // about 200 units a second).
    auto walk_to_x = [&](double target, double near) {
        for (int tries = 0; tries < 10; ++tries) {
            const Spot at = position_now();
            if (!at.found) return false;
            const double off = at.x - target;
            if (std::fabs(off) <= near) return true;
            const int ms = static_cast<int>(std::clamp(std::fabs(off) / 200.0 * 700.0, 60.0, 1500.0));
            hand.press(off > 0 ? "a" : "d", ms);
        }
        return false;
    };
    // The up key tapped until the Player is no further than z = `reach`;
    // walking up last, the Player faces up.
    auto walk_up_to = [&](double reach) {
        for (int tries = 0; tries < 10; ++tries) {
            const Spot at = position_now();
            if (!at.found) return false;
            if (at.z <= reach) return true;
            const int ms = static_cast<int>(std::clamp((at.z - reach) / 200.0 * 900.0, 60.0, 1500.0));
            hand.press("w", ms);
        }
        return false;
    };
    Spot reading, first_page, second_page, after;
    if (step == "the level" && log.wait_for("[level] 1 = ov009, ov009\n", 120s, true) &&
        hand.wait_window("^the adventure$", 20) && log.wait_for_frame(0, 10s)) {
        step = "the walk to the post";
        // Left until in line with the post, then up to it (its hit cylinder
        // reaches 100 units from its middle at z = -250), facing it; the read
        // key then starts the talk.
        bool walked = at_frame(log.frame_seen() + 40) && walk_to_x(-180, 15);
        walked = walked && walk_up_to(-155);
        walked = walked && hand.press("x", 100);
        if (walked) {
            pause(3s);  // the post walks the Player to its reading spot
            reading = position_now();
            step = "the first page";
        }
    }
    if (step == "the first page") {
        first_page = try_to_walk();
        hand.press("space", 100);
        pause(2s);  // the second page's lines scroll in
        second_page = try_to_walk();
        hand.press("space", 100);
        pause(1500ms);  // the window closes
        after = try_to_walk();
        step = "the talk read";
    }
    if (const unsigned long id = hand.wait_window("^the adventure$", 1)) window_close_request(demo.display, id);
    const VornaxRun& run = program_run.join();
    const std::string text = log.text();

    ASSERT_EQ(step, "the talk read") << text;
    EXPECT_FALSE(run.timed_out) << text;
    EXPECT_EQ(run.signal, 0) << text;
    ASSERT_TRUE(reading.found && first_page.found && second_page.found && after.found) << text;
    // The post (at (-180, -250)) walked the Player to its reading spot in front.
    EXPECT_NEAR(reading.x, -180, 2) << text;
    EXPECT_NEAR(reading.z, -160, 2) << text;
    struct Held {
        const char* page;
        Spot at;
    };
    for (const Held& h : {Held{"the first page", first_page}, Held{"the second page", second_page}}) {
        EXPECT_NEAR(h.at.x, reading.x, 1) << "the Player walked away from " << h.page;
        EXPECT_NEAR(h.at.z, reading.z, 1) << "the Player walked away from " << h.page;
    }
    EXPECT_GT(after.x, reading.x + 100) << "the talk did not end: the Player did not walk on\n" << text;
}

}  // namespace
