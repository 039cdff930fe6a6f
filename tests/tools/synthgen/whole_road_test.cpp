// The whole road on the real program (vornax_synthetic on the demo cartridge
// with its save, a child in a folder of its own), played by a script of
// touches and keys through the program's own input paths: the title's opening
// and its menu are touched, file 1 is touched on the file select, the title
// hands over to level 1; the right key walks the Player along the course and
// the jump key takes the three steps up to the ledge, the five coins are
// collected on the way (the HUD's counter, read back from the sprite memory,
// shows 5), and a jump under the power star catches it: the star dance ends
// in the game's exit after a star, and the level comes back at the entrance
// after a star with the Player standing in it. The same walk without the jump
// under the star passes it by and leaves through the course's exit instead.
// The run lists the stand-ins it reached; each must be on the checked-in list
// tests/data/stand_ins_whole_road.txt.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/build_paths.h"
#include "tests/support/demo_road.h"
#include "tests/support/run_vornax.h"
#include "tests/support/stand_in_list.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The title's frames: a touch on the opening page brings up the menu, one on
// its file button the file select, one on the first file's plate starts file
// 1 (the boxes are the title's own, as its element trace gives them).
const char* const kTitleTouches = "40-43:128:96,260-263:128:112,340-343:128:40";
// The level's frames, by virtual key: the right key (D) from frame 20, the
// jump key (space) at the three steps and, with `catch_star`, under the star.
std::string level_keys(bool catch_star) {
    std::string keys = "20@130-133,20@150-153,20@170-173";
    keys += catch_star ? ",44@20-252,20@246-249" : ",44@20-285";
    return keys;
}

VornaxRun play_road(bool catch_star) {
    TempDir dir;
    place_demo_cartridge(dir);
    place_demo_save(dir);
    VornaxRunOptions o = demo_run_options(dir, {{"VORNAX_SCENE_FRAMES", "600"},
                                                {"VORNAX_TOUCH_PROBE", kTitleTouches},
                                                {"VORNAX_HOST_KEY", level_keys(catch_star)},
                                                {"VORNAX_HUD_WATCH", "1"},
                                                {"VORNAX_EXIT_WATCH", "1"},
                                                {"VORNAX_STAND_INS", "1"}});
    o.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
    o.timeout_seconds = 240;
    return run_vornax(o);
}

// The coin counts the HUD's "[hud]" lines show, in order.
std::vector<int> hud_coins(const std::string& err) {
    std::vector<int> out;
    const std::string tag = "[hud] f";
    for (std::size_t at = err.find(tag); at != std::string::npos; at = err.find(tag, at + 1)) {
        int frame = 0, coins = 0, lives = 0;
        if (std::sscanf(err.c_str() + at, "[hud] f%d the counters show coins %d lives %d", &frame, &coins, &lives) == 3)
            out.push_back(coins);
    }
    return out;
}

std::set<std::string> whole_road_list() {
    std::ifstream in(build_paths::source("tests/data/stand_ins_whole_road.txt"));
    std::set<std::string> names;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') names.insert(line);
    return names;
}

void expect_title_to_level(const VornaxRun& run) {
    EXPECT_THAT(run.err, HasSubstr("[touch] f340 PRESS (scripted probe, no mouse) -> QV (128,40)"));
    EXPECT_THAT(run.err, HasSubstr("[title-entry] ENTERING THE ADVENTURE: level 1, entrance 0, save slot 0, character "));
    EXPECT_THAT(run.err, HasSubstr("[level] 1 = ov009, ov009\n"));
    EXPECT_THAT(run.err, Not(HasSubstr("[boot-file]"))) << "no shortcut pressed the file";
    // The HUD counts the five coins one by one.
    const std::vector<int> coins = hud_coins(run.err);
    for (int n = 1; n <= 5; ++n) EXPECT_NE(std::find(coins.begin(), coins.end(), n), coins.end()) << n << " coin(s)";
    EXPECT_EQ(std::find(coins.begin(), coins.end(), 6), coins.end()) << "the course holds five coins on the way";
}

TEST(WholeRoad, TheScriptedRoadCatchesTheStarAndTheLevelComesBackAtTheEntranceAfterAStar) {
    const VornaxRun run = play_road(true);
    ASSERT_FALSE(run.timed_out) << run.err;
    ASSERT_EQ(run.signal, 0) << run.err;
    EXPECT_EQ(run.exit_code, 0) << run.err;
    expect_title_to_level(run);
    // The star's exit: level 1, the entrance after a star, exit kind 1.
    EXPECT_THAT(run.err, HasSubstr(" pending=1 level=1 entrance=13 act=1 reason=1\n")) << run.err;
    EXPECT_THAT(run.err, HasSubstr("[lvl] change: level 1 -> 1, entrance 13, reason 1\n"));
    EXPECT_THAT(run.err, Not(HasSubstr("past the entrance table")));
    EXPECT_THAT(run.err, Not(HasSubstr("[lvl] the new level spawned no player")));
    EXPECT_THAT(run.err, Not(HasSubstr("entrance 0, reason 0"))) << "the course's own exit was not reached";

    const StandInList list = stand_in_list(run.err);
    ASSERT_EQ(list.count, static_cast<long>(list.names.size())) << run.err;
    std::printf("The whole road reached %zu stand-in(s):\n", list.names.size());
    for (const std::string& n : list.names) std::printf("  %s\n", n.c_str());
    const std::set<std::string> listed = whole_road_list();
    ASSERT_FALSE(listed.empty());
    for (const std::string& n : list.names) EXPECT_TRUE(listed.count(n)) << "a stand-in new on the road: " << n;
}

TEST(WholeRoad, WithoutTheJumpUnderTheStarTheWalkLeavesThroughTheCoursesExit) {
    const VornaxRun run = play_road(false);
    ASSERT_FALSE(run.timed_out) << run.err;
    ASSERT_EQ(run.signal, 0) << run.err;
    EXPECT_EQ(run.exit_code, 0) << run.err;
    expect_title_to_level(run);
    EXPECT_THAT(run.err, HasSubstr("[lvl] change: level 1 -> 1, entrance 0, reason 0\n")) << run.err;
    EXPECT_THAT(run.err, Not(HasSubstr("reason=1\n")));
}

}  // namespace
