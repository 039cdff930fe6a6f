// The two-mount state seat: a class whose state cells exist twice, once where
// its static data places them and once in its state table proper, proves
// both copies of each row against the cartridge's word and seats the host
// entry in both. A copy that already holds the host entry (adjustment 0) is
// left as it is, so the seat may run again over cells it seated.
#pragma once

#include <span>

#include "hosting/states/state_member_fn.h"

// One row: its two cells, the cartridge's word both start from, the host entry.
struct StateTwoMountRecord {
    StateMemberFn* static_cell;
    StateMemberFn* table_cell;
    u32 rom_word;
    StateEntry* host;
};

// In row order, the static cell, then the table cell: a cell that holds the
// host entry with adjustment 0 stays; one that holds the cartridge's word
// with adjustment 0 gets the host entry; anything else prints the class's
// line, a printf format taking (row, "static" or "table", the cell's word,
// its adjustment, the cartridge's word), and aborts (the cells before it stay
// seated). A record without cells or host entry is a broken build table:
// FATAL.
void state_seat_two_mount(const char* line, std::span<const StateTwoMountRecord> records);

// The plain form of a unit's check, once: when `done` is set, nothing (even
// if a cell changed since); else it is set, and each cell i must hold
// words[i] with adjustment 0, else the class's line with (i, the cell's word,
// its adjustment, words[i]) and abort; otherwise the cell gets entries[i].
void state_check_plain_once(bool& done, const char* line, StateMemberFn* cells, const u32* words,
                            std::span<StateEntry* const> entries);
