// The host's two passes over the game's process lists, for the frames that tick
// the lists at one point and walk the scene tree at another: the split tick of
// the frame loop, the headless scene loop and the frames of a level teardown.
#pragma once

#include "hosting/types.h"

// One list pass: the per-tick diagnostics, then the cleanup, pending and
// behaviour lists, each walked with the phase word set to its number (4, 2, 3);
// the phase word is 0 afterwards.
void k1_list_pass();
// One tree pass: the scene tree walked with the phase word 1, then 0; returns
// the walk's result (1).
int k1_tree_pass();

// The passes' counters, read by the census probes.
struct K1PassCounters {
    u32 list_passes;
    u32 list_census;
    u32 tree_passes;
    u32 tree_census;
};
const K1PassCounters& k1_pass_counters();
// The list and tree passes made since the last take (the frame census's per
// frame counts), which it clears.
void k1_pass_census_take(u32* list_passes, u32* tree_passes);
