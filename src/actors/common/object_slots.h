// The object slot table (src/actors/common/object_slots.cpp): the active
// player count, the play-order bytes and the slot entries of the four players.
#pragma once

#include "hosting/types.h"

inline constexpr int kObjectSlotPlayers = 4;
// A slot entry; the null entry is the one an empty slot in play points at.
struct ObjectSlotEntry {
    u32 word;
};

// Sets the number of active players to n (at most four): the first n slots in
// play with the null entry and their own order, the others out (0xFF, none).
void ResetObjectSlots(int n);
// ResetObjectSlots for the game's player count (the level boot and change).
void object_slots_reset(int players);
u8 object_slots_active();
u8 object_slot_order(int player);
const ObjectSlotEntry* object_slot_entry(int player);
const ObjectSlotEntry* object_slot_null_entry();
