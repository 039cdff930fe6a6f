// The front end's SINGLE PLAYER -> START GAME on a demo install (the folder
// scripts/demo-folder makes), as a player starts it: the program in a window
// on a private X server, keys from a real X event tool (xdotool) on the
// menu's window. The start hands over to the title, whose file is picked for
// the player, and the demo course plays on in the same window past the 300
// frames a headless scene run is given, until the window is closed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/build_paths.h"
#include "tests/support/demo_road.h"
#include "tests/support/run_vornax.h"
#include "tests/support/shell_command.h"
#include "tests/support/window_shot.h"
#include "tests/support/x_server.h"

namespace {

using ::testing::HasSubstr;

std::string menu_log(const std::string& folder) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder + "/playlog", ec))
        if (e.path().extension() == ".log") {
            std::ifstream in(e.path(), std::ios::binary);
            return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }
    return "";
}

// Polls the play log for `marker` for up to `seconds`.
bool wait_for(const std::string& folder, const std::string& marker, int seconds, const std::atomic<bool>& ended) {
    for (int i = 0; i < seconds * 10 && !ended; ++i) {
        if (menu_log(folder).find(marker) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// The crash dumps a run left beside the program (the minimal environment sets
// no temporary folder).
std::vector<std::string> crash_dumps(const std::string& folder) {
    std::vector<std::string> dumps;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder + "/vornax-crashes", ec))
        dumps.push_back(e.path().filename().string());
    return dumps;
}

std::string child_trace_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The menu's backdrop asks its child for a level of the full game's cast; the
// demo's data holds only level 1, so the child refuses the level with its line
// and code 2, for every start while the menu shows, and no crash dump is
// written. The menu itself stays and ends cleanly when its window closes.
TEST(MenuStartRoad, TheBackdropChildRefusesALevelTheDemoLacksWithoutACrashDump) {
    ASSERT_TRUE(run_command("command -v xdotool")) << "xdotool is not installed (scripts/install-deps installs it)";
    XServer x(1200, 1000);
    ASSERT_TRUE(x.ok()) << x.error();
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    TempDir dir;
    const std::string folder = dir.file("demo");
    ASSERT_TRUE(make_demo_install(folder));

    const std::string trace = folder + "/backdrop-child.txt";
    const VornaxRunOptions o = demo_install_options(folder, display, 180, {{"VORNAX_MENU_BACKDROP_TRACE", trace}});
    VornaxRun run;
    std::thread child([&] { run = run_vornax(o); });

    std::string id;
    const bool menu = run_command("DISPLAY=" + display + " timeout 120 xdotool search --sync --onlyvisible --name '^Vornax Co-op$'", &id);
    const unsigned long w = menu ? std::strtoul(id.c_str(), nullptr, 10) : 0;
    bool refused = false;
    std::string told;  // what the first child to get that far said (each start truncates the file)
    if (w) {
        // The child's own line, once it has booted far enough to check its level.
        for (int i = 0; i < 900 && !refused; ++i) {
            told = child_trace_text(trace);
            refused = told.find(" -- not booting\n") != std::string::npos;
            if (!refused) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // Long enough for the menu to start the child again after the refusal.
        std::this_thread::sleep_for(std::chrono::seconds(4));
        window_close_request(display, w);
    }
    child.join();
    ASSERT_TRUE(w) << "the menu's window did not show\n" << run.err;
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(refused) << told;
    EXPECT_THAT(told, HasSubstr("[boot] level 6 (ov014) is not in this game's data: it holds no image of the level's "
                                "overlay. Hosted: 1 (ov009) 2 (ov010) 22 (ov030) 16 (ov024) 0 (ov008) -- not booting\n"));
    EXPECT_THAT(told, ::testing::Not(HasSubstr("FATAL")));
    EXPECT_THAT(crash_dumps(folder), ::testing::IsEmpty());
}

TEST(MenuStartRoad, SinglePlayerStartGamePlaysTheDemoCourseUntilTheWindowCloses) {
    ASSERT_TRUE(run_command("command -v xdotool")) << "xdotool is not installed (scripts/install-deps installs it)";
    XServer x(1200, 1000);
    ASSERT_TRUE(x.ok()) << x.error();
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    TempDir dir;
    const std::string folder = dir.file("demo");
    ASSERT_TRUE(make_demo_install(folder));

    const VornaxRunOptions o = demo_install_options(folder, display, 240);
    VornaxRun run;
    std::atomic<bool> ended{false};
    std::thread child([&] {
        run = run_vornax(o);
        ended = true;
    });

    std::string id;
    const bool menu = run_command("DISPLAY=" + display + " timeout 120 xdotool search --sync --onlyvisible --name '^Vornax Co-op$'", &id);
    const unsigned long w = menu ? std::strtoul(id.c_str(), nullptr, 10) : 0;
    bool played = false;
    if (w) {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        // HOST, down to SINGLE PLAYER, then START GAME.
        for (const char* key : {"Return", "Down", "Down", "Down", "Down", "Down", "Return", "Down", "Return"}) {
            run_command("DISPLAY=" + display + " timeout 10 xdotool key --window " + std::to_string(w) + " " + key);
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
        }
        // The level's own frame count, past a headless scene run's budget.
        played = wait_for(folder, "[fx] f330 ", 150, ended);
        std::string level_id;
        if (run_command("DISPLAY=" + display + " timeout 10 xdotool search --onlyvisible --name '^the adventure$'", &level_id))
            window_close_request(display, std::strtoul(level_id.c_str(), nullptr, 10));
        window_close_request(display, w);
    }
    child.join();
    const std::string log = menu_log(folder);
    ASSERT_TRUE(w) << "the menu's window did not show\n" << run.err;
    ASSERT_FALSE(run.timed_out) << log;
    EXPECT_EQ(run.signal, 0) << log;
    EXPECT_EQ(run.exit_code, 0) << log;
    EXPECT_THAT(log, HasSubstr("[coop-menu] start action 1, same process and window\n"));
    EXPECT_THAT(log, HasSubstr("[title-entry] ENTERING THE ADVENTURE: level 1, entrance 0, save slot 0, character "));
    EXPECT_THAT(log, HasSubstr("[level] 1 = ov009, ov009\n"));
    EXPECT_TRUE(played) << "the course stopped before its 330th frame\n" << log;
    EXPECT_THAT(crash_dumps(folder), ::testing::IsEmpty()) << "the menu or its backdrop crashed";
}

}  // namespace
