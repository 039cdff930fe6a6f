// The minigame state tables' checks: every table entry and pair global that
// has a check row is compared with the cartridge's bytes before any minigame
// runs and, when it holds {expected console address, 0}, seated with its host
// entry (the adjustment stays 0); anything else prints its form's one line and
// aborts the process, the rows before it staying seated.
//
// Two row forms, constant while a check runs:
//   table row (five words): the table, its name text, the slot, the expected
//     console address, the host entry;
//   pair-global row (four words): the pair, its name text, the expected
//     console address, the host entry.
// Several rows may name the same host entry; each seats its own word.
//
// The rows' places and console words are the cartridge's: a check group reads
// them from the build tables under its key, as MgCheckRecord rows (the console
// address of the table or pair, the slot, the expected word and the number of
// the group's host entry the row seats), and the group gives the host entries.
// The framework's groups and every minigame's own tables are groups of this
// one form, run by mg_run_check; a check runs once per process, guarded by
// its own latch, and a second run looks at nothing.
//
// A build whose tables give no rows of a group checks and seats none of it
// and says so once; rows that do not fit the game's data (a place outside it,
// a count other than the group's, a host entry number past the group's) are
// refused with one line, and that group is neither checked nor seated.
//
// State: the latches are the checks' owners'; the check keeps nothing but the
// census's seat counts (hosting/states/mg_state_census.h). Game thread only.
#pragma once

#include <span>

#include "hosting/states/mg_state_table.h"
#include "hosting/types.h"

struct MgTableCheckRow {
    MgStateTableEntry* table;
    const char* name;
    u32 slot;
    u32 expected;
    StateEntry* host;
};
struct MgPairCheckRow {
    MgStateTableEntry* pair;
    const char* name;
    u32 expected;
    StateEntry* host;
};

// The four lines, one per form:
//   framework_table  the framework's effect tables
//   sinit_table      the framework's message animation tables
//   minigame_table   a minigame's own tables (the class's name first)
//   pair_global      the framework's pair globals
enum class MgCheckForm : u8 { framework_table, sinit_table, minigame_table, pair_global };

// Checks and seats `rows` in order with the form's line (a table form);
// `class_name` is the minigame form's class and is unused by the others.
void mg_check_table_rows(MgCheckForm form, const char* class_name, std::span<const MgTableCheckRow> rows);
void mg_check_pair_rows(std::span<const MgPairCheckRow> rows);

// ---- Groups read from the build tables ----

// One check row as the build tables give it (16 bytes).
struct MgCheckRecord {
    u32 address;   // console address of the table (table forms) or of the pair
    u32 slot;      // table forms: the entry checked; pair globals: 0
    u32 expected;  // the console address the cartridge's bytes hold there
    u32 seat;      // which of the group's host entries the row seats
};
static_assert(sizeof(MgCheckRecord) == 16);

struct MgCheckGroup {
    u32 records;                        // key index of the group's MgCheckRecord rows
    MgCheckForm form;
    const char* class_name;             // minigame_table: the class ("dScMgCoin_c"); else null
    std::span<StateEntry* const> seats; // the host entries, by number
    u32 rows;                           // the rows the game's tables give
    bool seat_is_row = false;           // row i must seat entry i (rows in entry order)
};

// One check: its groups in order, checked as one, once per process.
void mg_run_check(bool& latch, std::span<const MgCheckGroup> groups);

// ---- The framework's checks ----

// Every framework check in the order of the mount: the effect tables (then
// the two 3D minigame bases' checks), the message animation tables, the pair
// globals (7 message helper pairs, 29 flow execute and draw pairs, 20 flow
// enter pairs in state order). Each is latched once per process.
void mg_framework_table_checks();
void mg_effect_table_check();
void mg_message_table_check();
void mg_pair_global_check();
