// The course probe on the real program (vornax_synthetic on the demo
// cartridge, a child in a folder of its own): VORNAX_COURSE_PROBE stages its
// event on the demo course at the named frame and the lines say what the
// game did. "hurt" and "hurt2" hit the Player once through its own hurt entry
// (one and two units of damage); "death" hits it until the health is empty,
// waits for the game's own exit and, when none comes within 270 frames, kills
// the Player itself and restores the health.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/demo_road.h"
#include "tests/support/level_road.h"
#include "tests/support/run_vornax.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The frame the probes start on: the entrance's Player has landed and can be
// hurt by then.
constexpr int kProbeFrame = 40;

VornaxRun run_probe(const std::string& probe, int frames) {
    return run_demo_course(frames, {{"VORNAX_COURSE_PROBE", probe + "," + std::to_string(kProbeFrame)}}, 240);
}

TEST(CourseProbeProgram, HurtAndHurt2HitThePlayerOnceWithOneAndTwoUnits) {
    const struct {
        const char* probe;
        const char* hurt_line;
    } cases[] = {
        {"hurt", "[hurt] kind=1 -> Hurt returned 1, hp 8 -> 7, step="},
        {"hurt2", "[hurt] kind=2 -> Hurt returned 1, hp 8 -> 6, step="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.probe);
        const VornaxRun run = run_probe(c.probe, kProbeFrame + 10);
        ASSERT_TRUE(ended_at_level_road_end(run)) << run.exit_code << "\n" << run.err;
        EXPECT_THAT(run.err, HasSubstr(std::string("[course] probe '") + c.probe + "' at frame 40: hp=8 coins=0 "
                                                                                   "next-sublevel="));
        EXPECT_THAT(run.err, HasSubstr(c.hurt_line));
        EXPECT_THAT(run.err, HasSubstr(", state=alive\n"));
        EXPECT_EQ(occurrences(run.err, "[hurt] "), 1) << "one hit:\n" << run.err;
    }
}

// On the demo course no exit of the game's own follows the death within the
// wait, so the probe kills the Player itself: the lost life's exit is armed
// and the health restored, once.
TEST(CourseProbeProgram, TheDeathWithoutTheGamesExitKillsThePlayerAfter270Frames) {
    const VornaxRun run = run_probe("death", 700);
    ASSERT_TRUE(ended_at_level_road_end(run)) << run.exit_code << "\n" << run.err;
    EXPECT_THAT(run.err, HasSubstr("[course] probe 'death' at frame 40: hp=8 coins=0 next-sublevel="));
    EXPECT_THAT(run.err, HasSubstr("[hurt] kind=1 -> Hurt returned 1, hp 1 -> 0, step=0, state=DEAD ("));
    const std::size_t empty = run.err.find("[death] f");
    ASSERT_NE(empty, std::string::npos) << run.err;
    int empty_frame = -1, kill_frame = -1;
    ASSERT_EQ(std::sscanf(run.err.c_str() + empty, "[death] f%d health empty; waiting for the game's own exit\n",
                          &empty_frame),
              1)
        << run.err.substr(empty);
    const std::size_t kill = run.err.find("[death] f", empty + 1);
    ASSERT_NE(kill, std::string::npos) << run.err;
    ASSERT_EQ(std::sscanf(run.err.c_str() + kill, "[death] f%d no exit after 270 frames; killing the player\n", &kill_frame),
              1)
        << run.err.substr(kill);
    EXPECT_EQ(kill_frame - empty_frame, 270);
    EXPECT_THAT(run.err, HasSubstr("[death] KillPlayer: lives 4 -> next sublevel "));
    EXPECT_THAT(run.err, HasSubstr(" exit wipe 4 armed\n"));
    EXPECT_THAT(run.err, Not(HasSubstr("the game's own exit fired")));
    EXPECT_EQ(occurrences(run.err, "[respawn] health restored to 8, health meter released\n"), 1) << run.err;
    EXPECT_EQ(occurrences(run.err, "[death] KillPlayer"), 1) << run.err;
}

// The coin poke gives the coins through the game's reward: the coin watch sees
// the count grow by what was given, and a slot without a player gets none.
TEST(CourseProbeProgram, TheCoinPokeGivesCoinsThroughTheGamesReward) {
    const VornaxRun run = run_demo_course(kProbeFrame + 40, {{"VORNAX_COIN_POKE", "40,3"}, {"VORNAX_COIN_WATCH", "1"}}, 240);
    ASSERT_TRUE(ended_at_level_road_end(run)) << run.exit_code << "\n" << run.err;
    EXPECT_THAT(run.err, HasSubstr("[coinpoke] f40 gave player 0 3 coin(s)"));
    EXPECT_THAT(run.err, HasSubstr(" player 0 coins 0 -> 3\n")) << run.err;
    const VornaxRun nobody = run_demo_course(kProbeFrame + 20, {{"VORNAX_COIN_POKE", "40,3,5"}, {"VORNAX_COIN_WATCH", "1"}}, 240);
    ASSERT_TRUE(ended_at_level_road_end(nobody)) << nobody.exit_code << "\n" << nobody.err;
    EXPECT_THAT(nobody.err, Not(HasSubstr("coins 0 -> 3"))) << "no player 5, no coins";
}

}  // namespace

