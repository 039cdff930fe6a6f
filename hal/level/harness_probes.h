// Probes and small host routines kept with the scene harness: the self-test of
// the emulated square-root unit (VORNAX_SQRT_SELFTEST), the word fill, and the
// matrix initialisers the harness's callers use. Calls the register layer
// (qvo/io) and the platform's environment.
//
// Start: the scene boot and the overlay mount call sqrt_selftest; it runs once
// per process. Stop: its exit report is registered with atexit. Registers: it
// writes and restores SQRTCNT 0x040002B0, SQRT_RESULT 0x040002B4 and
// SQRT_PARAM 0x040002B8-0x040002BF. State: the done flag and the entry count
// live in harness_probes.cpp.
#pragma once

#include <cstddef>

#include "hosting/types.h"

void sqrt_selftest();
// The distance from the origin through the square-root unit: four times the
// squared distance in, the root halved with rounding.
s32 sqrt_unit_distance(s32 x, s32 y, s32 z);

// Fills whole 32-bit words while 4 more bytes fit in the length; returns the
// end pointer.
void* fill_words32(u32 value, void* buffer, std::size_t length);
// 4.12 fixed-point matrices, row by row.
s32* identity33_init(s32* m);
s32* identity44_init(s32* m);
// Rows (c, s, 0), (-s, c, 0), (0, 0, 4096).
s32* rotation_z_init(s32* m, s32 s, s32 c);
// Rows (c, 0, -s), (0, 4096, 0), (s, 0, c).
s32* rotation_y_init(s32* m, s32 s, s32 c);
// The constant one of the game's 3D display set-up routines calls for.
u32 display_setup_constant();

// The traps of the title overlay's routines that have no host body: each entry
// is counted and named on the play log and standard output, and answers 0.
s32 unmatched_title_body(const char* what);
s32 func_01ffaa34();
s32 func_02140d80();
// The entries of those traps so far.
u32 unmatched_body_entries();
