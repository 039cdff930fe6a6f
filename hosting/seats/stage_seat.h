// The Stage seat's table: the level scene's host table in the process slot
// order (20 words: the 18 slots and two past the table), its hosted slot
// bodies (the guarded slot-3 teardown among them), its named traps, the seat
// probe and the at-exit slot-3 dispatch, and the current Stage they keep.
//
// Start: the seat's build fills the table before it constructs the Stage.
// Stop: the game's own teardown runs slot 16 or 17, which forgets the current
// Stage. Hooks no register. State: the table, the current Stage, the last
// trapped slot, the fader-wipe pool holder and the host copies of the skybox's
// and the transformer class's tables are host statics on the game thread;
// VORNAX_STAGE_SLOT3_TRAP and VORNAX_STAGE_SLOT9_HOST are read once.
//
// The build itself (stage_seat_build: Stage::Stage under the Stage's profile,
// the tree-head and spawn-record checks) waits for the Stage class; until
// then its stand-in builds no Stage.
#pragma once

#include "hosting/seats/slots.h"
#include "hosting/seats/stage_current.h"

struct Stage;

// The table: 18 process slots and two words past it.
using StageSeat = Seat<ProcessInterface, 20>;
const StageSeat& stage_table();
// Writes the named trap into all 20 words, then the hosted bodies (words 18
// and 19 keep their traps).
void stage_table_fill();
// Whether a word still holds its named trap.
bool stage_slot_is_trapped(int slot);
// The names of the 20 words ("(past the table)" for 18 and 19).
const char* stage_slot_name(int slot);

// The current Stage's word (stage_current reads it).
Stage*& stage_current_slot();

// The seat probe (VORNAX_STAGE_SEAT_PROBE's value): the 20 rows; above 1 the
// negative control puts slots 3, 16 and 17 back on their traps and lists again.
void stage_seat_probe(long level);
// The at-exit slot-3 dispatch (VORNAX_STAGE_SLOT3_DISPATCH).
void stage_slot3_at_exit();
