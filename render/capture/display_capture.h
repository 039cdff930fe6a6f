// The display capture: the game's DISPCAPCNT requests answered once a frame
// from the composed host picture, downsampled to console resolution into a
// video-memory block, and the captured block kept in step when the game maps
// the bank elsewhere.
//
// Start and stop: nothing to start; the per-block records, the counters and
// the running hash live for the process (main thread only). No registers are
// hooked: DISPCAPCNT (0x04000064) is read each frame and its enable bit
// cleared after a request; VRAMCNT_A..D (0x04000240..0x04000243) are read.
#pragma once

#include "hosting/types.h"

// Performs a pending capture from the host picture (rows of 1368 pixels):
// returns the block number when it captured, else 0 (nothing pending) or -1
// (the request was refused).
int display_capture(const u32* picture, int width, int height);
// Copies captured blocks to where their banks are mapped now.
void capture_bank_follow();

struct CaptureCounters {
    u64 captures;
    u64 refused;
    u64 from_scratch;
    u64 hash;  // FNV-1a over every captured word, low byte first
};
CaptureCounters capture_counters();
