// The Stage's table form and what the host keeps of the Stage beside its row
// (src/stage/stage_row.h): the current Stage, the seat probe and the at-exit
// slot-3 dispatch.
//
// State: the current Stage lives in the image (src/stage/stage_entries.cpp);
// VORNAX_STAGE_SLOT3_TRAP and VORNAX_STAGE_SLOT9_HOST are read once.
#pragma once

#include "hosting/seats/slots.h"
#include "hosting/seats/stage_current.h"

struct Stage;

// The table: 18 process slots and two words past it.
using StageSeat = Seat<ProcessInterface, 20>;

// The current Stage's word (stage_current reads it).
Stage*& stage_current_slot();

// The seat probe (VORNAX_STAGE_SEAT_PROBE's value): the 20 rows; above 1 the
// negative control puts slots 3, 16 and 17 back on their traps and lists again.
void stage_seat_probe(long level);
// Whether VORNAX_STAGE_SLOT3_TRAP is set (slot 3 then always traps).
bool stage_slot3_trap_set();
// The at-exit slot-3 dispatch (VORNAX_STAGE_SLOT3_DISPATCH).
void stage_slot3_at_exit();
