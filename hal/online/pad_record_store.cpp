// The player's pad record as the frame loop and the scene input fill it: the
// held and newly pressed words of the slot in the input fan-out's pad block,
// and what the play log reads back of a slot.
#include "hal/online/fanout.h"
#include "hal/online/mp_frame_step.h"
#include "host/frame/frame_loop_services.h"
#include "render/twod/twod_services.h"

// The frame loop's store into a player's pad record: the key word and its
// newly pressed keys, for a slot the block holds.
void game_pad_record_store(int slot, u16 keys, u16 pressed) {
    if (slot < 0 || slot >= static_cast<int>(sizeof(FanoutWords::pad) / sizeof(PadData))) return;
    game_keys_current(slot) = keys;
    game_keys_pressed(slot) = pressed;
}

// What the play log prints of a slot: its pad record's held keys (the
// game's key read took them) and the key word its receive record brought.
u16 game_pad_keys(int slot) {
    if (slot < 0 || slot >= static_cast<int>(sizeof(FanoutWords::pad) / sizeof(PadData))) return 0;
    return game_keys_current(slot);
}

u16 game_raw_keys(int slot) {
    if (slot < 0 || slot >= kMpSlots) return 0;
    return mp_game_data().receive[slot].keys;
}
