// The host ARM7's touch controller: the driver of tag 6 of the inter-processor
// FIFO. It accepts exactly the two commands the game's touch layer sends, posts
// their completions from its turns, publishes an identity calibration in the
// firmware settings, and writes the host's stylus sample into the game's ring
// once a frame.
#pragma once

#include "hosting/types.h"

// A tag-6 word from the ARM9 (called by the ARM7's word function).
void tsc_on_word(u32 word);
// Once per frame from the host's touch poll, after it stored the frame's touch
// state (only while the ring switch is on); and the same without a new sample,
// from the ARM7's turn. Each returns 1 when it posted a word.
int tsc_turn_with_sample();
int tsc_turn();
// The host's replacement for the game's busy wait on pending bits.
void tsc_wait(u16 mask);
// Run by the ARM7's power-on.
void tsc_publish_calibration();
// VORNAX_TP_RING: on unless set to a value beginning with "0".
bool tp_ring_enabled();
void tsc_census();
// The touch bring-up's report lines of the cartridge main rung.
void tp_boot_report();
u64 tsc_auto_sample_count();

struct TscCounters {
    u64 words_in, commands, completions_out, auto_samples, turns, waits;
    bool wait_gave_up;
    unsigned queued;
};
TscCounters tsc_counters();

// Tests only: the controller as at process start.
void tsc_reset_for_tests();
