// The pound probe: a test rig that makes one actor receive a reaction from
// the player at a chosen call of the frame pass. VORNAX_POUND_PROBE is the
// class id, optionally ":" and the call number (default 240), optionally ":"
// and the reaction slot (default 21); numbers take a C prefix for their base;
// read once; unset or without digits, the probe is disarmed. Every line goes
// to standard error and is flushed.
//
// Start: armed by the switch. Stop: after the call it acts on. State: the
// parsed switch and the call counter, both of this unit.
// Game thread only.
#pragma once

#include "hosting/types.h"

// Counts a call; on the chosen one dispatches the reaction and disarms.
void pound_probe();
// Counts down the watched block's frames, saying when its state changes
// (no block is watched: the block's state word is its class's, not built).
void pound_watch();

// The parsed switch, for the checks.
struct PoundProbeSetting {
    bool armed;
    u32 class_id;
    long frame;
    u32 slot;
};
PoundProbeSetting pound_probe_parse(const char* text);
