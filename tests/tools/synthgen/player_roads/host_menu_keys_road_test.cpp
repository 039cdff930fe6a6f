// The front end's menu on a demo install, worked by a player's keys (XTest on
// its window on a private X server): every press moves the cursor one row,
// however soon it follows the last, so a count of presses, quick and slow,
// leads to the entry the player counted on (SINGLE PLAYER, START GAME); a
// dropped or a doubled press leads elsewhere, and the game does not start.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/build_paths.h"
#include "tests/support/demo_road.h"
#include "tests/support/hand_input.h"
#include "tests/support/run_vornax.h"
#include "tests/support/window_shot.h"
#include "tests/support/x_server.h"

namespace {

TEST(HostMenuRoad, ThreeDownsTwoHundredMillisecondsApartMoveThreeRows) {
    XServer x(1368, 900);
    ASSERT_TRUE(x.ok()) << x.error();
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    TempDir dir;
    const std::string folder = dir.file("demo");
    ASSERT_TRUE(make_demo_install(folder));

    const VornaxRunOptions o = demo_install_options(folder, display, 120);
    VornaxRun run;
    std::atomic<bool> ended{false};
    std::thread child([&] {
        run = run_vornax(o);
        ended = true;
    });

    HandInput hand(display);
    ASSERT_TRUE(hand.ok()) << "the X server has no XTest";
    const unsigned long w = hand.wait_window("^Vornax Co-op$", 90);
    PlayLog log(folder);
    bool started = false;
    // Three presses 200 ms apart, press to press.
    auto quick_three = [&](const char* key) {
        for (int i = 0; i < 3; ++i) {
            hand.press(key, 12);
            std::this_thread::sleep_for(std::chrono::milliseconds(188));
        }
    };
    auto slow = [&](const char* key) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        hand.press(key, 60);
    };
    if (w) {
        std::this_thread::sleep_for(std::chrono::seconds(2));  // the menu is up and drawing
        hand.focus();
        // The main page: down to OPTIONS and back up to HOST, which opens
        // the host page (FILE A-C, CHARACTER, CREATE LOBBY, SINGLE PLAYER,
        // BACK): three quick Downs and two slow ones reach SINGLE PLAYER,
        // whose page opens on its START GAME.
        quick_three("Down");
        quick_three("Up");
        slow("Return");
        quick_three("Down");
        slow("Down");
        slow("Down");
        slow("Return");
        slow("Down");
        slow("Return");
        started = log.wait_for("[coop-menu] start action 1, same process and window\n", std::chrono::seconds(20));
        for (const char* title : {"^the adventure$", "^Vornax Co-op$"})
            if (const unsigned long id = hand.wait_window(title, 2)) window_close_request(display, id);
    }
    child.join();
    ASSERT_TRUE(w) << "the menu's window did not show\n" << run.err;
    EXPECT_TRUE(started) << "the presses did not reach SINGLE PLAYER and START GAME: a quick press was dropped or one "
                            "moved the cursor twice\n"
                         << log.text();
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_code, 0);
}

}  // namespace
