// The input fan-out: the game's input words of every player (touch, held and
// newly pressed keys, released and previous keys, the shared four-key flag)
// derived from the per-slot receive records at two fixed steps of the frame
// loop, and the check that nothing else writes them between the two: a hash
// of the words taken at the end of step 0x17 is compared at the head of step
// 0x16 of the next frame.
//
// Start: none. State: the game's input words in the console image
// (`vornax_band_fanout`); the check's snapshot and counters are the host's.
// Main thread only.
#pragma once

#include "hosting/types.h"

inline constexpr u16 kFourKeyCombination = 780;

struct TouchInfo {
    u8 now, changed, x, y;
};
struct PadData {
    u16 held, pressed;
};
struct FanoutWords {
    TouchInfo touch[16];  // data_020a0de8
    u8 shared_flag;       // data_020a0e44
    u8 unused[3];
    u16 prev_down[16];  // data_020a0e48: the keys released this frame
    u16 prev_keys[16];  // data_020a0e50
    PadData pad[16];    // data_020a0e58
};
FanoutWords& fanout_words();

// Slots 0 to 3 (the game's own readers' count).
void comms_fanout_touch();
void comms_fanout_keys();
// The frame loop's two places: the end of step 0x17 and the head of 0x16.
void fanout_tail();
void fanout_head_check();
void fanout_hash(u32 out[5]);
void fanout_dump();
void fanout_counters_get(u64* frames, u64* heads, u64* tails_begun, u64* second_writes);

// Tests only: the words, the snapshot and the counters as at process start.
void fanout_reset_for_tests();
