// The state tables of the course objects whose rows the module's static
// initialiser copies into its data: a class gives its host entries in cell
// order (one per pair of a one-function table; enter then tick for each row of
// a two-pair table), and its seat binds the table once, either to the image's
// rows, each cell proved against the cartridge's own word before it takes its
// host entry, or, in a build whose tables give no rows for the class, to host
// rows of the same shape filled with the entries. The class then dispatches
// through the bound rows only.
//
// Start: the class's seat (its hosting row's prelude, and its InitResources as
// a guard), once per process. Stop: none. State: the table and the host rows
// are the class's own static storage.
#pragma once

#include <span>
#include <type_traits>

#include "hosting/p32.h"
#include "hosting/states/actor_state_ex.h"

// Cell i of the rows: pair i of a one-function table; the enter (even i) or
// tick (odd i) pair of row i / 2 of a two-pair table.
template <StateRowType R> StateMemberFn& own_state_cell(R* rows, u32 i) {
    if constexpr (std::is_same_v<R, StateMemberFn>) {
        return rows[i];
    } else {
        return i % 2 ? rows[i / 2].main : rows[i / 2].init;
    }
}
template <StateRowType R> constexpr u32 own_state_cells(u32 rows) {
    return std::is_same_v<R, StateMemberFn> ? rows : 2 * rows;
}

// How a class proves the image's cells: each against its cartridge word,
// writing the host entry (the form of its start-up line is the class's own).
template <StateRowType R>
using OwnStateProof = void (*)(R* image, const u32* rom, std::span<StateEntry* const> entries);

// The proof most classes use: cell i must hold rom[i] with adjustment 0, else
// the class's own line (state_seat_addressed).
template <StateRowType R>
void own_state_prove_addressed(StateSeatText text, R* image, const u32* rom, std::span<StateEntry* const> entries) {
    StateSeatAddressRecord records[64];
    const u32 n = u32(entries.size()) < 64 ? u32(entries.size()) : 64;
    for (u32 i = 0; i < n; ++i) records[i] = {&own_state_cell(image, i), rom[i], entries[i]};
    state_seat_addressed(text, std::span<const StateSeatAddressRecord>(records, n));
}

// Binds `table` once: to `image` proved by `prove` when both the image rows
// and the cartridge words are given, else to `host` filled with `entries`.
// True when the image's rows were seated.
template <StateRowType R, u32 Rows>
bool own_state_table_seat(StateTable<R>& table, R (&host)[Rows], R* image, const u32* rom,
                          std::span<StateEntry* const> entries, OwnStateProof<R> prove) {
    static_assert(Rows > 0);
    if (table.rows) return false;
    if (image && rom) {
        prove(image, rom, entries);
        state_table_bind(table, image);
        return true;
    }
    for (u32 i = 0; i < entries.size() && i < own_state_cells<R>(Rows); ++i) {
        StateMemberFn& cell = own_state_cell(host, i);
        cell.function = p32_narrow(reinterpret_cast<const void*>(entries[i]));
        cell.adjustment = 0;
    }
    state_table_bind(table, host);
    return false;
}

// Runs cell `half` of row `row` on the actor; a row past the table (or a
// table never bound) quarantines the actor with one line.
template <StateRowType R> s32 own_state_run(void* actor, StateTable<R>& table, u32 row, StateHalf half) {
    if (row >= table.bound) [[unlikely]]
        state_detail::refuse_past_end(actor, table.name, row, table.bound);
    const StateMemberFn* pair;
    if constexpr (std::is_same_v<R, StateMemberFn>) {
        pair = &table.rows[row];
    } else {
        pair = half == StateHalf::tick ? &table.rows[row].main : &table.rows[row].init;
    }
    return state_detail::run(actor, *pair, table.name, row, half);
}
