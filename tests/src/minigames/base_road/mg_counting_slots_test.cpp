// The counting copies of the minigame base's slots 1 and 7 on a record of the
// minimal game: each runs the base's body (its result and its work are the
// body's) and counts its entries; slot 7's copy counts its refusals and its
// runs with the pause panel open, before and after the body.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/low_stack.h"
#include "qvo/io/io.h"
#include "src/fader/fader.h"
#include "src/framework/process_create.h"
#include "src/framework/scene.h"
#include "src/framework/scene_services.h"
#include "src/game_services.h"
#include "src/minigames/framework/mg_base.h"
#include "src/minigames/framework/mg_counting_slots.h"
#include "tests/support/fresh_process.h"
#include "tests/support/game_heap.h"
#include "tests/support/mg_test_game.h"

namespace mg_counting_slots_test {

constexpr u32 kHeapAt = 0x02200000, kHeapBytes = 1u << 20;

MgTestGame* made_game() {
    if (!io_init()) return nullptr;
    FaderColor_Construct(default_fader());
    if (!game_heap::install(reinterpret_cast<u8*>(std::uintptr_t{kHeapAt}), kHeapBytes)) return nullptr;
    SetCreateGlobals(kMgTestGameScene, nullptr, 0, 0);
    return static_cast<MgTestGame*>(mg_test_game_factory());
}

void counting_copies(Checks& checks) {
    {
        MgTestGame* g = made_game();
        if (!g) return checks.expect(false, "made");
        scene_reset_for_tests();
        game_frame_step_word() = 1;

        checks.expect(MgGetWorkBuffer() == nullptr, "no work buffer before slot 1");
        const bool went_on = mg_counting_before_init_resources(g);
        checks.expect(went_on, "slot 1's copy goes on as the base does");
        checks.expect(MgGetWorkBuffer() != nullptr, "the base's slot 1 ran: the work buffer is there");
        checks.eq(mg_counting_slots().slot1_entries, 1u, "slot 1 entries");

        // Slot 1 made the wipe the current fader; the screen fully shown.
        Scene::SetFaders(default_fader());
        FaderOps::SetToStart(default_fader());
        mg_counting_before_behavior(g);  // the scene's first frame
        // The panel open on entry: the base runs the panel and holds the game
        // back; closed: the game runs.
        struct Case {
            u32 open;
            bool lets_run;
        };
        const Case cases[] = {{0, true}, {1, false}, {1, false}, {0, true}};
        MgCountingSlots before = mg_counting_slots();
        for (const Case& c : cases) {
            const std::string at = "panel " + std::to_string(c.open);
            g->panelOpen = c.open;
            g->panelReported = c.open;
            checks.eq(mg_counting_before_behavior(g), c.lets_run, at + ": as the base's slot 7");
            const MgCountingSlots now = mg_counting_slots();
            checks.eq(now.slot7_entries - before.slot7_entries, 1u, at + ": entries");
            checks.eq(now.slot7_refusals - before.slot7_refusals, c.lets_run ? 0u : 1u, at + ": refusals");
            checks.eq(now.panel_open_before - before.panel_open_before, c.open, at + ": open before");
            checks.eq(now.panel_open_after - before.panel_open_after, c.open, at + ": open after");
            before = now;
        }
        g->panelOpen = g->panelReported = 0;
    }
}

// The game's code keeps locals in its records (slot 33 opens files by a
// request record on the stack): the body runs on a low stack, as the
// program's game thread does.
TEST(MgCountingSlots, EachCopyRunsTheBasesBodyAndCountsAroundIt) {
    EXPECT_IN_FRESH_PROCESS([](Checks& checks) {
        run_on_low_stack(
            8ul << 20,
            [](void* c) {
                counting_copies(*static_cast<Checks*>(c));
                return 0;
            },
            &checks);
    });
}

}  // namespace mg_counting_slots_test
