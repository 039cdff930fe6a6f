// The title-entry run on the demo cartridge, as the program's default boot
// runs it: the title headless, and the game asks for the Stage after the
// title's fourth behaviour. With a level pending the run hands the adventure
// over and the level boots in the same process; without one the hand-over is
// refused and the title goes on to its frame budget.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "hal/level/level_boot.h"
#include "hal/level/level_services.h"
#include "hal/level/scene_boot.h"
#include "tests/hal/level/demo_boot/demo_boot.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// After the title's fourth behaviour the game asks for the Stage, with the
// adventure's level 1 pending or without a level.
bool g_with_level = false;
void the_game_asks(int run, Record&) {
    if (run != 4) return;
    scene_pending_id() = 3;
    scene_spawned_latch() = 0;
    if (g_with_level) {
        LevelWords& w = game_level_words();
        w.pending_level = 1;
        w.pending_entrance = 0;
        w.pending_act = 1;
    }
}

TEST(TitleEntry, TheTitleHandsTheAdventureOverOrRefuses) {
    for (bool with_level : {true, false}) {
        SCOPED_TRACE(with_level ? "a level pending" : "no level pending");
        g_with_level = with_level;
        Record r;
        BootHooks hooks;
        // What the hand-over left, as the adventure's first level boot finds it.
        hooks.before = [](int boot, Record& rec) {
            if (boot != 1) return;
            rec.values[0] = 1;
            rec.values[1] = static_cast<u64>(title_entry_handed_off());
            rec.values[2] = static_cast<u64>(level_current() + 100);
            rec.values[3] = intro_gate_armed();
            rec.values[4] = scene_pending_id();
        };
        ChildRun run = play_demo_title({{"VORNAX_ROM_LOOP", "0"}}, r, 30, &the_game_asks, hooks);
        ASSERT_TRUE(r.ok) << run.err;
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(r.values[63], 0u) << run.err;
        if (with_level) {
            EXPECT_THAT(run.err, HasSubstr("[scene] 5 frames of scene 1 (SCENE_TITLE), clean\n"))
                << "the stop test ends the run";
            // The slot and the character are the game's own words, which the
            // title's file start writes.
            EXPECT_THAT(run.err, HasSubstr("[title-entry] ENTERING THE ADVENTURE: level 1, entrance 0, save slot "));
            ASSERT_EQ(r.values[0], 1u) << "the level booted in this process\n" << run.err;
            EXPECT_EQ(r.values[1], 1u);
            EXPECT_EQ(r.values[2], 101u) << "the level the title staged";
            EXPECT_EQ(r.values[3], 1u) << "the opening's gate is armed";
            EXPECT_EQ(r.values[4], 391u) << "the pending scene is released";
        } else {
            EXPECT_THAT(run.err, HasSubstr("[scene] 5 frames of scene 1 (SCENE_TITLE), clean\n"));
            EXPECT_THAT(run.err, HasSubstr("[title-entry] REFUSED: scene 3 was requested but no level is pending"));
            EXPECT_EQ(r.values[0], 0u) << "no level booted";
            EXPECT_THAT(run.err, Not(HasSubstr("ENTERING THE ADVENTURE")));
        }
    }
}

}  // namespace
