// Probes and small host routines kept with the scene harness: the self-test of
// the emulated square-root unit (VORNAX_SQRT_SELFTEST), the word fill, and the
// matrix initialisers the harness's callers use. Calls the register layer
// (qvo/io) and the platform's environment.
//
// The title overlay's four trapped routines and its two fader-table slots, the
// display fade and brightness C entries, the heap's aligned C entry, the
// particle manager's callback forwarders, the save-record reset and the scene
// key word's setter live here too (harness_entries.cpp).
//
// Start: the scene boot and the overlay mount call sqrt_selftest; it runs once
// per process. Stop: its exit report is registered with atexit. Registers: it
// writes and restores SQRTCNT 0x040002B0, SQRT_RESULT 0x040002B4 and
// SQRT_PARAM 0x040002B8-0x040002BF. State: the done flag and the entry count
// live in harness_probes.cpp.
#pragma once

#include <cstddef>

#include "hosting/types.h"
#include "src/twod/display_fade.h"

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
// Slots 0x0c and 0x10 of the colour fader's cartridge table data_0208eb2c
// (its backward and forward times): with a receiver that is a fader carrying
// that table they run the host colour fader's own bodies on a copy of it (its
// value and speed copied in and back) and answer theirs; any other receiver is
// trapped as above and answered with 0.
u32 data_0208eb2c_slot_0c(void* self, u32 frames);
u32 data_0208eb2c_slot_10(void* self, u32 frames);
// The entries of those traps so far.
u32 unmatched_body_entries();

// The particle manager's water-check, clean-up and water-ripple callback
// objects: slot 0 (Apply) or 1 (Keep, the flag passed as 0 or 1) of their
// table on the emitter; Keep's answer, 0 after Apply or without a manager.
struct ParticleEmitter;
u32 check_water_callback_forward(ParticleEmitter* emitter, int slot, u32 flag);
u32 clean_particle_callback_forward(ParticleEmitter* emitter, int slot, u32 flag);
u32 check_water_ripple_callback_forward(ParticleEmitter* emitter, int slot, u32 flag);
// Resets the game's active save record (SaveData::Reset on the save block).
void save_record_reset();
// Stores the scene key word the scene frames hand the game.
void scene_key_word_set(u16 keys);
