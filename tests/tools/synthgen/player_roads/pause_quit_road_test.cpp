// The pause menu's quit question on the real program (a demo install in its
// default window on a private X server of its own), played with a player's
// keys: the host menu's START GAME, then in the level Esc opens the pause
// menu over the game (PAUSED), and Down to its QUIT and Enter ask "QUIT THE
// GAME?". Its QUIT ends the program through the window's quit message, with
// code 0 and no other run started; KEEP PLAYING goes back to PAUSED, whose
// RESUME gives the game its frames again, and the run goes on until its
// window is closed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/demo_road.h"
#include "tests/support/hand_demo.h"
#include "tests/support/hand_input.h"
#include "tests/support/program_thread.h"
#include "tests/support/run_vornax.h"
#include "tests/support/window_shot.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using namespace std::chrono_literals;

TEST(PauseQuitRoad, ThePauseMenusQuitEndsTheProgramAndKeepPlayingGoesBackToTheGame) {
    struct Case {
        const char* what;
        std::vector<const char*> question_keys;  // on "QUIT THE GAME?"
        bool ends_by_itself;
    };
    const Case cases[] = {
        {"QUIT", {"Down", "Return"}, true},
        {"KEEP PLAYING, then RESUME", {"Return", "Return"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HandDemo demo;
        ASSERT_TRUE(demo.x.ok()) << demo.x.error();
        ASSERT_TRUE(demo.made);
        const std::string& display = demo.display;
        const std::string& folder = demo.folder;
        const VornaxRunOptions o = demo_install_options(folder, display, 300, {});
        ProgramThread program_run(o);
        PlayLog log(folder);
        HandInput hand(display);
        ASSERT_TRUE(hand.ok()) << "the X server has no XTest";
        auto pause = [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); };

        std::string step = "the menu's window";
        if (hand.wait_window("^Vornax Co-op$", 120)) {
            pause(2s);
            start_single_player(hand);
            step = "the level";
        }
        if (step == "the level" && log.wait_for("[level] 1 = ov009, ov009\n", 120s, true) &&
            hand.wait_window("^the adventure$", 20) && log.wait_for_frame(60, 30s)) {
            hand.press("Escape", 120);
            if (log.wait_for("[pause] opened frame=", 20s)) step = "the pause menu";
        }
        if (step == "the pause menu") {
            // RESUME, OPTIONS, MODS, QUIT: down to the last and take it; then
            // the question's keys.
            for (const char* key : {"Down", "Down", "Down", "Return"}) {
                hand.press(key, 60);
                pause(400ms);
            }
            for (const char* key : c.question_keys) {
                hand.press(key, 60);
                pause(400ms);
            }
            step = "the question answered";
        }
        // The quit ends the run at once; a run that goes on is closed.
        for (int i = 0; i < 150 && !program_run.ended(); ++i) pause(100ms);
        const bool ended_in_time = program_run.ended();
        if (!ended_in_time) {
            if (const unsigned long id = hand.wait_window("^the adventure$", 1)) window_close_request(display, id);
        }
        const VornaxRun& run = program_run.join();
        const std::string program = folder + "/vornax_synthetic";
        const bool alone = processes_running(program).empty();
        for (const int pid : processes_running(program)) kill(pid, SIGKILL);

        const std::string text = log.text();
        EXPECT_EQ(step, "the question answered") << text;
        EXPECT_EQ(ended_in_time, c.ends_by_itself) << text;
        EXPECT_TRUE(alone) << "the quit started another run";
        EXPECT_FALSE(run.timed_out) << text;
        EXPECT_EQ(run.signal, 0) << text;
        EXPECT_EQ(run.exit_code, 0) << text;
        EXPECT_THAT(text, Not(HasSubstr("[quit] started the game again"))) << text;
        if (c.ends_by_itself)
            EXPECT_THAT(text, Not(HasSubstr("[pause] resumed frame="))) << text;
        else
            EXPECT_THAT(text, HasSubstr("[pause] resumed frame=")) << text;
    }
}

}  // namespace
