// The state cells of the cave object module (ov065): its once-only check of
// the 19 cells its data holds (the enter and tick cells of the masked
// shooter's four rows, of the bat's four rows, and the lake creature's three
// step cells), each against the cartridge's own word with adjustment 0, then
// seated with its host routine; and the module's static initialisers' copy
// of the seated cells into the classes' live state tables.
//
// Start: ov065_state_record_check (hosting/seats/course_cast_entries.h) runs
// in the casts' module preparation, before the static initialisers; a wrong
// cell prints "FATAL: ov065 state %u: ..." and aborts. Stop: nothing. State:
// the check's latch in a band of the console memory image. Game thread only.
#pragma once

#include "hosting/states/actor_state_ex.h"
#include "hosting/units/unit_cells.h"

inline constexpr u32 kOv065StateCells = 19;
extern const UnitCellCheck kOv065Cells;

// The host routine of each of the 19 cells, in record order.
extern StateEntry* const kOv065CellEntries[kOv065StateCells];
// Whether the check has run in this process.
bool ov065_state_record_checked();

// The static initialisers' copy of the seated cells into the masked
// shooter's and the bat's live tables (masklet.states, duskflap.states):
// each row's enter and tick are the cells of that row. A build without the
// cells or the tables copies nothing and says so in one line.
void cave_module_state_tables();

// A cave class's state seat: its table bound to the live rows under `key`
// when the build gives them (their cells are the module's seated ones), else
// to `host`, filled with the class's entries (enter, tick by row).
void cave_state_table_seat(StateTable<ActorState>& table, u32 key, StateEntry* const (&entries)[8],
                           ActorState (&host)[4]);
