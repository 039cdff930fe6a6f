// The player's pad record as the frame loop and the scene input fill it: the
// held and newly pressed words of the slot in the input fan-out's pad block.
#include "hal/online/fanout.h"
#include "host/frame/frame_loop_services.h"
#include "render/twod/twod_services.h"

// The frame loop's store into a player's pad record: the key word and its
// newly pressed keys, for a slot the block holds.
void game_pad_record_store(int slot, u16 keys, u16 pressed) {
    if (slot < 0 || slot >= static_cast<int>(sizeof(FanoutWords::pad) / sizeof(PadData))) return;
    game_keys_current(slot) = keys;
    game_keys_pressed(slot) = pressed;
}
