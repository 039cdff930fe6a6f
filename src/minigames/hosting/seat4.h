// The counted state-table seats of the minigames: nineteen of the games'
// state tables get, in every state the host runs, a wrapper that counts the
// call in the table's census and then runs the state's host body. Each of the
// nine classes that own such tables registers them once per process through
// seat4_check_pairs, which proves each pair against the cartridge's own word
// and seats the wrapper in it; the census is appended to the file that
// VORNAX_SEAT4_LOG names when the process ends.
//
// The tables live in the game's image under the keys
// mg.seat4.table_<address>; the cartridge's word of each of the 80
// cells, in census order, under mg.seat4.words. The state bodies are
// the games' (minigame_game_services.h).
//
// Start: a game's table check runs its class's registration from the overlay
// mount. Stop: the census report in the exit handlers. State: the 80 call
// counters, the nine registration latches and the report's latch, host
// statics on the game thread.
#pragma once

#include "hosting/types.h"

// A state pair of the minigames' tables: the function word (the cartridge's
// code address until a check seats it, then a host entry) and the signed
// adjustment of the object pointer.
struct Seat4Pair {
    u32 function;
    s32 adjustment;
};
static_assert(sizeof(Seat4Pair) == 8);

// One row the check walks: the pair table, its name (the eight hex digits of
// its console address), the state, the cartridge's word and what the check
// writes.
struct Seat4CheckRow {
    Seat4Pair* table;
    const char* table_name;
    u32 slot;
    u32 cartridge;
    u32 host;
};

// The check and seat loop over `count` rows: each pair that holds the row's
// cartridge word with adjustment 0 takes the row's host word; the first that
// differs prints "FATAL: <class> state table <name> slot <n>: ..." and aborts,
// the rows before it seated. The first call registers the census report with
// the exit handlers.
void seat4_check_pairs(const char* class_name, const Seat4CheckRow* rows, u32 count);

// The nine registrations, each once per process (its own latch): the class's
// tables of the census, in census order, through seat4_check_pairs. A table
// or the cartridge's words that this build's tables lack is skipped with one
// line naming it.
void seat4_register_dScMgBomroom_c();
void seat4_register_dScMgCoin_c();
void seat4_register_dScMgCurling_c();
void seat4_register_dScMgCurling2_c();
void seat4_register_dScMg3DEsp_c();
void seat4_register_dScMgGarro_c();
void seat4_register_dScMgMemory1_c();
void seat4_register_dScMgMemory2_c();
void seat4_register_dScMgSnowball_c();

// The census at exit: with VORNAX_SEAT4_LOG naming a file, appends one line a
// table, nineteen in census order ("seat4 scene=%s table=%s class=%s cells=%u
// live=%u routed=%u hits=..."); nothing when the variable is unset or empty or
// the file cannot be opened.
void seat4_census_report();

// ---- The census rows ----

inline constexpr u32 kSeat4Tables = 19, kSeat4Cells = 80;

struct Seat4CensusRow {
    const char* table_name;  // "02141708"
    const char* class_name;  // the registered name
    u32 first_cell;          // the row's first cell among the 80
    u32 cells;
};
// The nineteen rows in census order.
const Seat4CensusRow* seat4_census_rows();
// The call counter of cell `cell` (0-79); the wrappers are its only writers.
u32 seat4_cell_count(u32 cell);
// The seat4 wrapper of cell `cell` as a host entry word (0 past the last).
u32 seat4_cell_entry(u32 cell);
