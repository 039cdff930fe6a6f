// The course probe's scenarios through the real course hooks: the probe line
// at the named frame (not before), drowning down to an empty health a unit a
// frame, the coin scenario's line, a death that waits for the game's own exit
// and then restores the health, the star handed to the game's collection, and
// a name without a scenario. A scenario runs once a process, so each case
// runs in a fresh one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hal/level/course_hooks.h"
#include "host/frame/selftest/probe_services.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/framework/scene.h"
#include "src/game_services.h"
#include "src/player/player_event_services.h"
#include "src/save/save_data.h"
#include "src/player/player.h"
#include "src/player/player_services.h"
#include "src/stage/stage_words.h"
#include "tests/support/fresh_process.h"

namespace {

alignas(16) u8 g_player_block[sizeof(Player)];
Player* the_player() { return reinterpret_cast<Player*>(g_player_block); }

int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Full health (8 units) for the local player, and its Player record.
void seat_player() {
    std::memset(g_player_block, 0, sizeof g_player_block);
    the_player()->mPlayerNo = u8(GetLocalPlayerIndex());
    *game_player_health(GetLocalPlayerIndex()) = 8 << 8;
}

TEST(CourseScenario, DrowningDrainsAUnitAFrameFromTheNamedFrameUntilTheHealthIsEmpty) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        seat_player();
        StderrCapture err;
        for (int f = 0; f < 30; ++f) c.expect(course_scenario_step("drown,10", f, the_player()), "a known scenario");
        const std::string text = err.text();
        c.contains(text, "[course] probe 'drown' at frame 10: hp=8 coins=", "the probe line at its frame");
        c.eq(count_of(text, "[course] probe "), 1, "one probe line:\n" + text);
        c.contains(text, "[drown] f10 drained 1, hp 7\n", "the first frame");
        c.contains(text, "[drown] f17 drained 1, hp 0\n", "the last frame");
        c.contains(text, "[drown] health empty after 8 frame(s)\n", "the end");
        c.eq(count_of(text, "[drown] f"), 8, "nothing drained past the empty health");
        c.eq(course_local_hp(), 0, "the health is empty");
    });
}

TEST(CourseScenario, WithoutAFrameTheEventBeginsOnTheFirstFrameWithAPlayer) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        seat_player();
        StderrCapture err;
        c.expect(course_scenario_step("coin", 0, nullptr), "known without a player");
        c.expect(course_scenario_step("coin", 1, nullptr), "known without a player");
        c.expect(course_scenario_step("coin", 2, the_player()), "known");
        c.expect(course_scenario_step("coin", 3, the_player()), "known");
        const std::string text = err.text();
        c.contains(text, "[course] probe 'coin' at frame 2: hp=8 coins=", "the probe line");
        c.contains(text, "[coin] a yellow and a blue coin given: coins=", "the coin line");
        c.eq(count_of(text, "[coin] "), 1, "given once:\n" + text);
    });
}

// With the health already empty the death scenario waits for the game's own
// exit; when it fires, the health is restored.
TEST(CourseScenario, TheDeathWaitsForTheGamesOwnExitAndThenRestoresTheHealth) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        seat_player();
        *game_player_health(GetLocalPlayerIndex()) = 0;
        game_level_words().pending_level = 6;
        StderrCapture err;
        for (int f = 0; f < 12; ++f) {
            if (f == 7) game_level_words().pending_level = 9;  // the game's death exit
            c.expect(course_scenario_step("death,3", f, the_player()), "known");
        }
        const std::string text = err.text();
        c.contains(text, "[course] probe 'death' at frame 3: hp=0 coins=", "the probe line");
        c.contains(text, "[death] f3 health empty; waiting for the game's own exit\n", "the wait");
        c.contains(text, "[death] f7 the game's own exit fired: next sublevel 9\n", "the exit");
        c.contains(text, "[respawn] health restored to 8, health meter released\n", "the respawn");
        c.eq(count_of(text, "[respawn] "), 1, "once:\n" + text);
        c.eq(course_local_hp(), 8, "full health");
    });
}

TEST(CourseScenario, TheStarIsHandedToTheGamesCollection) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        seat_player();
        SetEventBit(30);  // a star of this visit is in already
        StderrCapture err;
        c.expect(course_scenario_step("star,1", 1, the_player()), "known");
        c.contains(err.text(), "[course] probe 'star' at frame 1:", "the probe line");
        c.contains(err.text(), "[star] already collected this session -- ignored\n", "the collection's answer");
    });
}

TEST(CourseScenario, ANameWithoutAScenarioIsRefused) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        seat_player();
        StderrCapture err;
        for (const char* name : {"deathloop", "tarko,5", "drownx", ""})
            c.expect(!course_scenario_step(name, 5, the_player()), name);
        c.eq(err.text(), std::string(), "nothing printed");
    });
}

}  // namespace
