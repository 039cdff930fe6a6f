// Losing every life on the real program (vornax_synthetic on the demo
// cartridge with its save, a child in a folder of its own), played by a
// script through the program's own input paths: the title's touches start
// file 1 on level 1, and the left key walks the Player back off the ground
// into the pit behind the entrance, whose floor is a death plane. A fall
// with lives left leaves the level as its exit table says: the course for
// the castle (level 2, course 29), where the Player is dropped in at its
// return entrance and the HUD takes the life; the castle, which stands on
// the same ground, for level 1's entrance after a lost life (the castle's
// course has no exit row), through the star select, since the courses
// differ: a touch takes its star. With no life left the next fall ends in
// the game over scene, and a touch on its menu's second row asks for the
// title, which is not started in this session: once the game's fade covers,
// the session ends (code 0) and the program starts again at its front door.
// The run lists the stand-ins it
// reached; each must be on the checked-in list
// tests/data/stand_ins_game_over_road.txt.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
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

// The touch frames: the title's opening page, its file button, file 1's
// plate; the star select's row of the character's face after the second and
// the fourth fall, each some forty frames into its scene (once its fade-in
// is over); then, about 220 frames into the game over scene, its menu's
// second row (twice, the menu opens within that time).
const char* const kTouches =
    "40-43:128:96,260-263:128:112,340-343:128:40,920-923:130:100,1608-1611:130:100,2180-2183:128:120,"
    "2220-2223:128:120";
// The level's frames: the left key (A) for a hundred frames every 300, long
// enough to reach the pit and short enough to let the Player come back and
// the HUD take its life before the next walk. Five walks: four lives, from
// the course to the castle and back twice, and the fall with none left.
const char* const kWalks = "41@20-120,41@320-420,41@620-720,41@920-1020,41@1220-1320";

TEST(GameOverRoad, FallingIntoThePitUntilTheLivesRunOutShowsTheGameOverAndItsMenuLeadsBackToTheTitle) {
    TempDir dir;
    place_demo_cartridge(dir);
    place_demo_save(dir);
    VornaxRunOptions o = demo_run_options(dir, {{"VORNAX_SCENE_FRAMES", "2400"},
                                                {"VORNAX_TOUCH_PROBE", kTouches},
                                                {"VORNAX_HOST_KEY", kWalks},
                                                {"VORNAX_HUD_WATCH", "1"},
                                                {"VORNAX_CROSSING_FRAMES", "400"},
                                                {"VORNAX_STAND_INS", "1"}});
    o.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
    o.timeout_seconds = 600;
    const VornaxRun run = run_vornax(o);
    ASSERT_FALSE(run.timed_out) << run.err;
    ASSERT_EQ(run.signal, 0) << run.err;
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("[title-entry] ENTERING THE ADVENTURE: level 1, entrance 0, save slot 0, character "));

    // The falls go from the course to the castle and back, through the star
    // select, twice, and the HUD counts the four lives down to none.
    EXPECT_EQ(occurrences(run.err, "[lvl] change: level 1 -> 2, entrance 0, reason 2\n"), 2) << run.err;
    EXPECT_EQ(occurrences(run.err, "[lvl] change: level 2 -> 1, entrance 13, reason 2\n"), 2) << run.err;
    EXPECT_EQ(occurrences(run.err, "[starsel] the star select asked for SCENE 3 at frame "), 2) << run.err;
    EXPECT_THAT(run.err, Not(HasSubstr("[starsel] the star select is being TORN DOWN unfinished")));
    EXPECT_EQ(hud_lives(run.err), (std::vector<int>{4, 3, 2, 1, 0})) << run.err;

    // The fifth ends the level in the game over scene, and its menu's second
    // row hands over to the title.
    const std::size_t over = run.err.find("[scene] CARRIER: scene 8 pending -> SpawnIfNecessary SPAWNED");
    ASSERT_NE(over, std::string::npos) << run.err;
    EXPECT_EQ(occurrences(run.err, "reason 2\n"), 4) << "no level after the last fall";
    EXPECT_NE(run.err.find("[touch] f2220 PRESS (scripted probe, no mouse) -> QV (128,120)", over), std::string::npos);
    const std::size_t asked = run.err.find("the ROM asked for scene 1 (the title)", over);
    EXPECT_NE(asked, std::string::npos) << run.err;
    EXPECT_NE(run.err.find("[quit] started the game again at its front door (the title), this process is quitting\n",
                           asked),
              std::string::npos)
        << run.err;
    EXPECT_THAT(run.err, Not(HasSubstr("[scene] CARRIER: scene 1 pending"))) << "the title started in this session";
    EXPECT_THAT(run.err, HasSubstr("[cross] the window was closed at crossing frame "));
    EXPECT_THAT(run.err, Not(HasSubstr("[cross] the scripted-run backstop fired")));

    const StandInList list = stand_in_list(run.err);
    ASSERT_EQ(list.count, static_cast<long>(list.names.size())) << run.err;
    std::printf("The game over road reached %zu stand-in(s):\n", list.names.size());
    for (const std::string& n : list.names) std::printf("  %s\n", n.c_str());
    const std::set<std::string> listed = known_stand_ins("tests/data/stand_ins_game_over_road.txt");
    ASSERT_FALSE(listed.empty());
    for (const std::string& n : list.names) EXPECT_TRUE(listed.count(n)) << "a stand-in new on the road: " << n;
}

}  // namespace
