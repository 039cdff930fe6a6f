// The object slot table: a reset for n players puts the first n in play (the
// null entry, their own order byte) and the rest out of play; n is held to the
// four slots, and the level's reset takes the player count.
#include <gtest/gtest.h>

#include "src/actors/common/object_slots.h"

namespace {

TEST(ObjectSlots, AResetPutsTheFirstNPlayersInPlayAndTheRestOut) {
    struct Case {
        int n;
        u8 active;
    };
    for (Case c : {Case{1, 1}, Case{4, 4}, Case{2, 2}, Case{0, 0}, Case{9, 4}, Case{-3, 0}}) {
        ResetObjectSlots(c.n);
        EXPECT_EQ(object_slots_active(), c.active) << c.n;
        for (int i = 0; i < kObjectSlotPlayers; ++i) {
            const bool in_play = i < c.active;
            EXPECT_EQ(object_slot_order(i), in_play ? u8(i) : u8(0xFF)) << c.n << " slot " << i;
            EXPECT_EQ(object_slot_entry(i), in_play ? object_slot_null_entry() : nullptr) << c.n << " slot " << i;
        }
    }
    object_slots_reset(3);
    EXPECT_EQ(object_slots_active(), 3);
    EXPECT_EQ(object_slot_order(3), 0xFF);
    EXPECT_EQ(object_slot_order(4), 0xFF) << "past the table";
    EXPECT_EQ(object_slot_entry(-1), nullptr);
    ResetObjectSlots(1);
}

}  // namespace
