// The OAM census for the 2D register audit (run once a frame by the audit
// when it is switched on). Start and stop: none; the tables live for the
// process, main thread only. No registers are hooked; OAM A (0x07000000) and
// OAM B (0x07000400) are read.
#pragma once

#include "hosting/types.h"

struct OamCensus {
    static constexpr int kTriples = 20;
    struct Triple {
        u16 a0, a1, a2;
        u32 count;
    };
    struct Entry {
        u16 a0, a1, a2, slot;
    };
    bool called = false;
    u64 by_mode[4] = {};           // visible entries counted under their mode
    u64 mosaic = 0;
    u64 frames_with_mode[4] = {};  // calls with at least one entry of the mode
    int triple_count = 0;
    Triple triples[kTriples] = {};
    u64 overflow = 0;
    int snapshot_count = 0;
    Entry snapshot[128] = {};      // the first call's visible entries
};

// Updates the census of engine 0 (A) or 1 (B).
void oam_census(int engine);
const OamCensus& oam_census_of(int engine);
void oam_census_reset(int engine);
