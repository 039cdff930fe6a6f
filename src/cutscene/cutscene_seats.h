// The start-up checks of the cutscene code: every word below is compared with
// the value the cartridge itself holds there, and a difference stops the
// program with one "FATAL:" line ending "-- WRONG BYTES" (nothing is
// repaired). The words' places and the cartridge's values are the game's data
// (the accessors, src/cutscene/cutscene_seat_data.cpp, answer null when the
// game data lacks them; nothing is then checked or seated).
//
// - cutscene_object_tables_seat: the cast's two model tables (their slots
//   against the cartridge's relocation values, then filled from the seated
//   Model and ModelAnim tables) and the common module's 32 pointer words.
//   Run by the cutscene object's seat builder; acts once.
// - port_cutscene_state_seat: the ending screen's 69 state cells. Once, from
//   the start-up's static-initialiser stage.
// - cutscene_script_relink: the host addresses of the records the scripts
//   name, written into their unaligned 32-bit parameters. The cartridge's
//   static initialiser at 0x02073e6c (__sinit_02073e6c).
// - intro_dcc_trap_seat: the one callback word of overlay 7 that is not
//   hosted becomes a trap. Every level bring-up; acts once.
#pragma once

#include "hosting/states/state_member_fn.h"
#include "hosting/types.h"

void cutscene_object_tables_seat();
void port_cutscene_state_seat();
void cutscene_script_relink();
void intro_dcc_trap_seat();

// The ending screen's host state functions call it before their bodies: with
// VORNAX_CUTSCENE_STATES set, the (table, row) pair is counted (at most 128
// distinct pairs) and the counts are printed at exit.
void cutscene_state_census(u32 table, u32 row);
// The VORNAX_INTRO_WATCH script trace, run before the cast's Behavior.
void cutscene_script_watch();

// ---- The game's data the checks read (null: the game data lacks it) ----

// A cast model table of the image and the cartridge's relocation value of each
// slot (6 slots for the simple model, 7 for the animated one).
u32* image_cast_model_table(bool animated);
const u32* rom_cast_model_relocs(bool animated);
// One pointer word of the common module: where it is, the cartridge's value,
// the host value, and its name, a base and an offset ("g_profile_DEMO+0x0",
// "data_ov002_0210bcf0+0x4").
struct PointerSeatRow {
    u32* word;
    u32 rom;
    u32 host;
    const char* name;
};
struct PointerSeatRows {
    const PointerSeatRow* rows;
    u32 count;
};
PointerSeatRows cutscene_pointer_seat_rows();
// One ending state cell: the cell, the console address of the copied record,
// the cartridge's function word, the row, the console address of the source
// table; the host function is the screen's own for that table and row.
struct StateCellRow {
    StateMemberFn* cell;
    u32 copy;
    u32 rom;
    u32 row;
    u32 table;
};
struct StateCellRows {
    const StateCellRow* rows;
    u32 count;
};
StateCellRows ending_state_cell_rows();
// The host state function of a source table's row (null when the table or row
// is not one of the screen's).
StateEntryArg<u32>* ending_state_function(u32 table, u32 row);
// One relinked script parameter: where its four bytes are, and the console
// address and byte size of the record it names (the game data's rows name the
// parameter by its console address too).
struct ScriptRelinkRow {
    u8* parameter;
    u32 target;
    u32 targetSize;
};
struct ScriptRelinkRows {
    const ScriptRelinkRow* rows;
    u32 count;
};
ScriptRelinkRows cutscene_script_relink_rows();
// The word at data_02089dcc+0x180.
u32* intro_dcc_trap_word();
// Script 1 (the opening), traced with the pending level.
const u8* cutscene_opening_script();

// Tests only: the once flags and the census back to their start.
void cutscene_seats_reset_for_tests();
