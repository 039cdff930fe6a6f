// The pound probe: a test rig that makes one actor receive a reaction from
// the player at a chosen call of the frame pass. VORNAX_POUND_PROBE is the
// class id, optionally ":" and the call number (default 240), optionally ":"
// and the reaction slot (default 21); numbers take a C prefix for their base;
// read once; unset or without digits, the probe is disarmed. Every line goes
// to standard error and is flushed.
//
// A hit from below on an item block also prints the block before and after
// and the block's gate, then watches the block.
//
// Start: armed by the switch. Stop: after the call it acts on. State: the
// parsed switch, the call counter and the watched block, all of this unit.
// Game thread only.
#pragma once

#include "hosting/types.h"

// Counts a call; on the chosen one dispatches the reaction and disarms.
void pound_probe();
struct QuestionBlock;

// Counts down the watched block's frames (90 after a hit from below), saying
// when its state changes and its final state; a block deleted meanwhile ends
// the watch with one line.
void pound_watch();
// One block line: its state, the hitter's byte and its bump speed and
// gravity, under a label ("before", "after").
void pound_block_print(const char* label, const QuestionBlock* block);

// The parsed switch, for the checks.
struct PoundProbeSetting {
    bool armed;
    u32 class_id;
    long frame;
    u32 slot;
};
PoundProbeSetting pound_probe_parse(const char* text);
