// The tables seated before main: from then on the base collision-world table
// holds host words, before any level bring-up has run.
#include <gtest/gtest.h>

#include "hal/memory/hosted_tables.h"
#include "hosting/init/init_services.h"
#include "tests/support/fresh_process.h"

namespace {

bool console_word(u32 w) { return w >= 0x01FF0000u && w <= 0x023FFFFFu; }

TEST(PreMainSeats, TheCollisionWorldTableHoldsHostWordsBeforeAnyLevel) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        const CollisionWorldSeat& t = collision_world_table();
        for (int slot = 0; slot < kCollisionWorldSlots; ++slot) c.eq(t.word[slot], 0u, "unseated");
        seat_collider_and_scene_base_tables();
        // Slots 3-5 stay empty: the game never dispatches them.
        for (int slot : {0, 1, 2, 6, 7, 8, 9, 10, 11, 12}) {
            c.expect(t.word[slot] != 0, "a host word in every dispatched slot");
            c.expect(!console_word(t.word[slot]), "no console address");
        }
    });
}

}  // namespace
