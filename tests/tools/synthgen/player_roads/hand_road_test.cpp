// The demo road as a player plays it, on the real program (a demo install,
// the program in its default window on a private X server of its own), with
// a player's keys and mouse through the X server's own input path and a
// player's timing: the menu's HOST, SINGLE PLAYER and START GAME by key; ten
// seconds' wait in the level; then the right key held along the course and
// the jump key tapped at the three steps, past the line of coins, which the
// HUD counts to five, and a jump under the power star; in the castle the
// star-save dialog's first row pressed with the mouse where the default
// layout shows it, which writes the star and the coins to the save file; the
// same walk through the castle to the course's door, the star select on the
// way in, its star chosen with Enter and the course booted again; then every
// life lost, the left key walking the Player back into the pit behind the
// entrance (from the course to the castle and back through the star select,
// the HUD counting the lives down to none; on the first way back the star
// is taken with the mouse where the default layout shows the lower screen, a
// click on the collected star and one on the face), the game over scene, and
// its menu's second row pressed
// with the mouse, which ends the session and starts the program again at its
// front door, the host menu, whose START GAME leads through the title into
// the adventure again. No
// probe, scripted key, scene window or layout switch: only the program's log
// switches. The pictures of each step differ and hold more than a handful of
// colours; the stand-ins the road reached are listed and each must be on the
// checked-in list tests/data/stand_ins_hand_road.txt.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/build_paths.h"
#include "tests/support/demo_road.h"
#include "tests/support/hand_demo.h"
#include "tests/support/hand_input.h"
#include "tests/support/program_thread.h"
#include "tests/support/run_vornax.h"
#include "tests/support/stand_in_list.h"
#include "tests/support/window_shot.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using namespace std::chrono_literals;

constexpr const char* kFrontDoorLine =
    "[quit] started the game again at its front door (the title), this process is quitting\n";
constexpr const char* kAdventureLine = "[title-entry] ENTERING THE ADVENTURE: level 1, entrance 0, save slot 0, character ";

// File 1's record (slot 0) in each of the save file's two copies: 68 bytes
// after a 10-byte header, the second copy half the chip further.
constexpr std::size_t kChip = 8192, kHeader = 10, kRecord = 68, kStarsAt = 20, kCoinRecordsAt = 50;
constexpr int kRoadCourse = 1;  // the demo's level 1 is course 1

std::string save_record(const std::string& image, int copy) {
    return image.size() == kChip ? image.substr(copy * kChip / 2 + kHeader, kRecord) : "";
}

std::string hand_road_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(HandRoad, APlayerPlaysTheDemoFromTheMenuWithKeysAndMouseInTheDefaultWindow) {
    HandDemo demo;
    ASSERT_TRUE(demo.x.ok()) << demo.x.error();
    ASSERT_TRUE(demo.made);
    const std::string& display = demo.display;
    const std::string& folder = demo.folder;

    // Log switches only: the HUD's counters, the level exits, the dialog's
    // steps, where the screens are, the stand-ins reached.
    VornaxRunOptions o = demo_install_options(folder, display, 400,
                                                    {{"VORNAX_HUD_WATCH", "1"},
                                                     {"VORNAX_EXIT_WATCH", "1"},
                                                     {"VORNAX_SWAP_TRACE", "1"},
                                                     {"VORNAX_LAYOUT_LOG", "1"},
                                                     {"VORNAX_STAND_INS", "1"}});
    o.keep_successor = true;  // the title's session, started at the front door
    ProgramThread program_run(o);

    PlayLog log(folder);
    HandInput hand(display);
    ASSERT_TRUE(hand.ok()) << "the X server has no XTest";
    std::vector<std::pair<std::string, WindowShot>> shots;
    auto shoot = [&](const char* name) {
        WindowShot s = hand.window() ? window_shot(display, hand.window()) : WindowShot{};
        shots.emplace_back(name, s);
    };
    auto pause = [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); };
    auto at_frame = [&](int frame) { return !program_run.ended() && log.wait_for_frame(frame, 60s); };
    // Enter is the game's Start: in the star select its first press wakes
    // the scene's input, the second takes the open star; the course boots
    // again.
    auto choose_the_star = [&] {
        bool chose = hand.press("Return", 120);
        pause(1s);
        chose = chose && hand.press("Return", 120);
        return chose && log.wait_for("[starsel] the star select asked for SCENE 3 at frame ", 20s);
    };
    // A star taken with the mouse, where the default layout shows the lower
    // screen: a click on the first of the two stars (x 111, the one collected)
    // selects it in place of the open one, and a click on the face under the
    // row takes it: act 1.
    auto touch_the_star = [&] {
        bool clicked = hand.click_console(log.text(), ConsoleScreen::Bottom, 111, 20, 200);
        pause(1s);
        clicked = clicked && hand.click_console(log.text(), ConsoleScreen::Bottom, 128, 96, 200);
        return clicked && log.wait_for("[starsel] the star select asked for SCENE 3 at frame ", 20s) &&
               log.wait_for("the act it chose is data_0209f1f0 = 1 ", 1s);
    };

    std::string step = "the menu's window";
    const bool menu = hand.wait_window("^Vornax Co-op$", 120) != 0;
    if (menu) {
        pause(2s);
        shoot("menu");
        start_single_player(hand);
        step = "the level";
    }
    bool walked = false;
    if (menu && log.wait_for("[level] 1 = ov009, ov009\n", 120s, true)) {
        // The game's window, which the menu's hands the adventure over to.
        hand.wait_window("^the adventure$", 20);
        pause(10s);  // a player looks around first
        shoot("level");
        step = "the walk past the coins";
        // The right key held from a frame on, the jump key tapped at the three
        // steps (as the course's geometry places them from the start).
        log.wait_for_frame(0, 10s);
        const int start = log.frame_seen() + 40;
        walked = at_frame(start) && hand.key_down("d");
        for (const int jump : {110, 130, 150}) {
            walked = walked && at_frame(start + jump) && hand.press("space", 100);
        }
        // A jump under the power star at the course's end catches it.
        walked = walked && log.wait_for("the counters show coins 5 ", 20s, true);
        if (walked) shoot("coins");
        walked = walked && at_frame(start + 226) && hand.press("space", 100);
        walked = walked && at_frame(start + 232) && hand.key_up("d");
        if (walked) step = "the star and the castle";
    }
    bool saved = false;
    if (walked && log.wait_for("[lvl] change: level 1 -> 2, entrance 0, reason 1\n", 60s, true)) {
        step = "the star-save dialog";
        // The dialog waits for a choice: its first row saves and goes on.
        if (log.wait_for(" f20c=1 f2d4=3 ", 60s, true)) {
            pause(1500ms);
            shoot("dialog");
            const bool clicked = hand.click_console(log.text(), ConsoleScreen::Bottom, 128, 56, 200);
            std::printf("clicked the dialog's first row: %d\n", clicked);
            saved = log.wait_for(" f20c=1 f2d4=6 ", 20s, true);
        }
        if (saved) step = "the walk to the castle's door";
    }
    bool door = false;
    if (saved) {
        pause(1500ms);
        shoot("castle");
        // The castle stands on the course's ground: the same walk and the
        // same three steps lead to the course's door at its far end.
        log.wait_for_frame(0, 10s);
        const int start = log.frame_seen() + 40;
        door = at_frame(start) && hand.key_down("d");
        for (const int jump : {110, 130, 150}) door = door && at_frame(start + jump) && hand.press("space", 100);
        door = door && at_frame(start + 280) && hand.key_up("d");
        door = door && log.wait_for("[lvl] change: level 2 -> 1, entrance 0, reason 0\n", 30s, true);
        if (door) step = "the star select";
    }
    if (door && log.wait_for("[starsel] at the seam: pending scene 4", 30s, true)) {
        pause(3s);  // its fade-in is over
        shoot("star_select");
        step = "the star chosen with a key";
        if (choose_the_star()) step = "level 1 again";
        if (step == "level 1 again" && log.wait_for("[lvl] level 1 up.", 60s)) step = "the falls";
    }
    // Every life lost: the left key held from the entrance walks the Player
    // back off the ground into the pit, whose floor is a death plane. A fall
    // with lives left goes from the course to the castle, or from the castle
    // back to the course through the star select, where Enter takes the star
    // again; the fall with none left ends in the game over scene.
    bool over = false;
    for (int fall = 0; step == "the falls" && fall < 5; ++fall) {
        // The HUD takes the life of the fall before once the Player is back:
        // the next walk waits for it.
        if (fall > 0 && !log.wait_for(" lives " + std::to_string(4 - fall) + " (", 30s)) break;
        log.wait_for_frame(0, 10s);
        const int start = log.frame_seen() + 40;
        bool walked_back = at_frame(start) && hand.key_down("a");
        walked_back = walked_back && at_frame(start + 100) && hand.key_up("a");
        if (!walked_back) break;
        if (fall == 4) {
            over = log.wait_for("[scene] CARRIER: scene 8 pending -> SpawnIfNecessary SPAWNED", 60s);
            break;
        }
        const bool from_course = fall % 2 == 0;
        if (!log.wait_for(from_course ? "[lvl] change: level 1 -> 2, entrance 0, reason 2\n"
                                      : "[lvl] change: level 2 -> 1, entrance 13, reason 2\n",
                          60s))
            break;
        if (!from_course) {
            if (!log.wait_for("[starsel] at the seam: pending scene 4", 30s)) break;
            pause(3s);
            if (!(fall == 1 ? touch_the_star() : choose_the_star())) break;
        }
        if (!log.wait_for(from_course ? "[lvl] level 2 up." : "[lvl] level 1 up.", 60s)) break;
    }
    if (over) {
        step = "the game over";
        pause(8s);  // the letters are in and the menu is up
        shoot("game_over");
        // Its menu's second row, pressed with the mouse where the default
        // layout shows the bottom screen, asks for the title: this session
        // ends once the game's fade covers, and a fresh copy of the program
        // opens at its front door, the title, in a window of its own.
        const bool clicked = hand.click_console(log.text(), ConsoleScreen::Bottom, 128, 120, 200);
        if (clicked && log.wait_for(kFrontDoorLine, 30s)) {
            step = "the first session's end";
            for (int i = 0; i < 200 && !program_run.ended(); ++i) pause(100ms);
        }
        // The front door is the host menu again, whose START GAME leads
        // through the title into the adventure.
        if (program_run.ended() && step == "the first session's end") {
            step = "the front door";
            if (hand.wait_window("^Vornax Co-op$", 60)) {
                pause(2s);
                shoot("front_door");
                start_single_player(hand);
                step = "the title";
                if (log.wait_for_successor(kAdventureLine, 120s) && hand.wait_window("^the adventure$", 20))
                    step = "done";
            }
        }
    }
    for (const char* title : {"^the adventure$", "^VORNAX", "^Vornax Co-op$"})
        if (const unsigned long id = hand.wait_window(title, 1)) window_close_request(display, id);
    const VornaxRun& run = program_run.join();
    const std::string program = folder + "/vornax_synthetic";
    const bool successor_ended = wait_processes_gone(program, 30);
    for (const int pid : processes_running(program)) kill(pid, SIGKILL);
    const std::string text = log.text();
    const std::string successor = log.successor_text();
    EXPECT_TRUE(successor_ended) << "the title's session did not end on its window's close\n" << successor;
    EXPECT_THAT(text, Not(HasSubstr("[scene] CARRIER: scene 1 pending"))) << "the title was started in the session";
    EXPECT_THAT(successor, HasSubstr("[coop-menu] start action 1, same process and window\n")) << successor;
    ASSERT_TRUE(menu) << "the menu's window did not show\n" << run.err;
    EXPECT_EQ(step, "done") << text << "\nThe title's session:\n" << successor;
    EXPECT_FALSE(run.timed_out) << text;
    EXPECT_EQ(run.signal, 0) << text;
    EXPECT_EQ(run.exit_code, 0) << text;
    EXPECT_THAT(text, HasSubstr("[coop-menu] start action 1, same process and window\n"));
    EXPECT_THAT(text, HasSubstr(kAdventureLine));
    // After the course came back, the HUD counted the four lives down to
    // none, one a fall, and the last fall ended the level in the game over.
    const std::size_t again = text.find("[starsel] the star select asked for SCENE 3 at frame ");
    ASSERT_NE(again, std::string::npos) << text;
    EXPECT_EQ(hud_lives(text.substr(again)), (std::vector<int>{4, 3, 2, 1, 0})) << text;
    EXPECT_EQ(occurrences(text.substr(again), "reason 2\n"), 4) << "no level after the last fall";
    // The dialog's first row was pressed with the mouse, through the default
    // layout's picture of its plates, and the star and the course's coins are
    // in both copies of file 1's record.
    EXPECT_THAT(text, HasSubstr("PRESS client("));
    const std::string image = hand_road_file(folder + "/save/vornax.sav");
    for (int copy = 0; copy < 2; ++copy) {
        const std::string record = save_record(image, copy);
        ASSERT_EQ(record.size(), kRecord) << "the save file is not a whole chip";
        EXPECT_NE(record[kStarsAt + kRoadCourse] & 0x02, 0) << "copy " << copy << ": the course's star";
        EXPECT_EQ(static_cast<int>(static_cast<unsigned char>(record[kCoinRecordsAt + kRoadCourse])), 5)
            << "copy " << copy << ": the course's coin record";
    }

    // Each step's picture: read back, of more than a handful of colours and
    // unlike the others.
    for (std::size_t i = 0; i < shots.size(); ++i) {
        const auto& [name, shot] = shots[i];
        ASSERT_FALSE(shot.pixels.empty()) << "no picture of " << name;
        EXPECT_GT(window_shot_colours(shot), 4u) << name;
        for (std::size_t j = 0; j < i; ++j) {
            // The front door shows the first menu's page again.
            if (name == "front_door" && shots[j].first == "menu") continue;
            EXPECT_NE(window_shots_apart(shot, shots[j].second), 0) << name << " shows " << shots[j].first << "'s picture";
        }
    }
    const std::filesystem::path kept = std::filesystem::path(build_paths::synthetic_program).parent_path() / "hand_road";
    std::error_code ec;
    std::filesystem::create_directories(kept, ec);
    for (const auto& [name, shot] : shots)
        write_ppm((kept / (name + ".ppm")).string(), shot.pixels, shot.width, shot.height);
    std::FILE* kept_log = std::fopen((kept / "play.log").string().c_str(), "w");
    if (kept_log) {
        std::fputs(text.c_str(), kept_log);
        std::fclose(kept_log);
    }

    const StandInList list = stand_in_list(text);
    ASSERT_EQ(list.count, static_cast<long>(list.names.size())) << text;
    std::printf("The hand road reached %zu stand-in(s):\n", list.names.size());
    for (const std::string& n : list.names) std::printf("  %s\n", n.c_str());
    const std::set<std::string> listed = known_stand_ins("tests/data/stand_ins_hand_road.txt");
    for (const std::string& n : list.names) EXPECT_TRUE(listed.count(n)) << "a stand-in new on the road: " << n;
}

}  // namespace
