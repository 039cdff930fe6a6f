// The state column of a hosting row: the class's state table, the operations
// the class runs on it, and the seat that binds and proves it, which the unit's
// seat builder runs once per process before it seats the class's table.
//
// A class with a state table names it in its row:
//
//     static constexpr char kStates[] = "Walker";
//     using states = States<ByIndex<&Walker::state>, ActorState, 2, kStates,
//                           BindTo<&walker_rows>, SeatCells<kWalkerText, kWalkerCells>>;
//
// and its methods run it through the row: Walker_row::states::ChangeState(w,
// 1), Walker_row::states::TickState(w); RunRow(w, n, half) runs one half of
// a row a routine indexes by a number of its own. The operations are the state
// toolkit's (hosting/states/actor_state_ex.h): an index past the table, a
// table never bound or an empty pair quarantines the actor with one line.
//
// Forms of the current-state field:
//   ByIndex<&C::field>       a u32 row number: ChangeState(actor, n), EnterState,
//                            TickState
//   ByRow<&C::field>         a P32 to the current row: ChangeState(actor, row),
//                            EnterState, TickState
//   ByRowNumber<&C::field>   a P32 to the current row, changed by the row's
//                            number: ChangeState(actor, n, args...), EnterState,
//                            TickState(actor, args...), StateOf(actor)
//   OneFunction<&C::field>   a u8, u16 or u32 row number of a one-function
//                            table: RunState
//   RowsOnly                 no current-state field: the class runs rows by
//                            their numbers (RunRow)
// Seats, run in order over the table:
//   BindTo<&rows_of>         the table bound to the rows rows_of() gives
//   SeatCells<text, records> proved and seated by (row, half) records
//   SeatByRows<name, records> the same by one record per row
//   HostCells<cells>         rows of the host's own, filled from the class's
//                            entries in cell order (null: an empty pair), for
//                            a class whose table the game builds in its code
//   SeatWith<&routine>       a routine of the class's own that binds and
//                            proves the table (its Part's own check); most
//                            such routines are one call of
//                            state_seat_image_or_host<image key, words key>
//                            with the class's line and its host entries
//   Also<&routine>           a routine that needs no table (another seat the
//                            class runs first, such as the enemy death states)
//   MountRecords<kind, &wrong> the class's own records in the image, one pair
//                            per state in the build's record rows of kind
//                            number `kind` (kStateRecordKindNames)
//                            (a one-function table the host rows run, bound
//                            by an earlier seat): each proved against the
//                            cartridge's word and given the row's host entry
// Without a table of the class's own, a row names only what its seat builder
// runs: NoStates, StateSeat<&routine>, StateSeats<...> or EnemyDeathStates.
#pragma once

#include <span>
#include <type_traits>

#include "hosting/p32.h"
#include "hosting/romdata/game_data.h"
#include "hosting/states/actor_state_ex.h"
#include "platform/fatal.h"

struct NoStates {};
template <auto Seat> struct StateSeat {
    static void run() { Seat(); }
};
template <class... Seats> struct StateSeats {
    static void run() { (Seats::run(), ...); }
};
struct EnemyDeathStates {
    static void run() { CheckEnemyDeathStates(); }
};

template <class States> inline void unit_state_seat() {
    if constexpr (!std::is_same_v<States, NoStates>) States::run();
}

// ---- The forms ----

template <auto Field> struct ByIndex {};
template <auto Field> struct ByRow {};
template <auto Field> struct OneFunction {};
template <auto Field> struct ByRowNumber {};
struct RowsOnly {};

namespace unit_state_detail {
template <class Form, auto& Table> struct Ops;
template <auto F, auto& T> struct Ops<ByIndex<F>, T> : StateByIndex<F, T> {};
template <auto F, auto& T> struct Ops<ByRow<F>, T> : StateByRow<F, T> {};
template <auto F, auto& T> struct Ops<OneFunction<F>, T> : StateOneFunction<F, T> {};
template <auto F, auto& T> struct Ops<ByRowNumber<F>, T> : StateRowByNumber<F, T> {};
template <auto& T> struct Ops<RowsOnly, T> {};

// The table of one class: one object per name.
template <const char* Name, StateRowType R, u32 Rows> struct Home {
    static inline StateTable<R> table{Name, Rows};
};
}  // namespace unit_state_detail

template <class Form, StateRowType R, u32 Rows, const char* Name, class... Seats>
struct States : unit_state_detail::Ops<Form, unit_state_detail::Home<Name, R, Rows>::table> {
    static_assert(Rows > 0, "a state table has rows");
    using row_type = R;
    static constexpr u32 rows = Rows;
    static constexpr StateTable<R>& table = unit_state_detail::Home<Name, R, Rows>::table;
    static void run() { (Seats::run(table), ...); }
    // Runs one half of row n whatever the current state (a table that one
    // routine indexes by a number of its own): a row past the table, a table
    // never bound or an empty pair quarantines the actor with one line.
    static s32 RunRow(void* actor, u32 n, StateHalf half) {
        if (n >= table.bound) [[unlikely]]
            return state_detail::past_end_refused(actor, table.name, n, table.bound);
        const StateMemberFn* pair;
        if constexpr (std::is_same_v<R, StateMemberFn>) {
            pair = &table.rows[n];
        } else {
            pair = half == StateHalf::tick ? &table.rows[n].main : &table.rows[n].init;
        }
        return state_detail::run(actor, *pair, table.name, n, half);
    }
};

// ---- The seats ----

template <auto RowsOf> struct BindTo {
    template <class R> static void run(StateTable<R>& table) { state_table_bind(table, RowsOf()); }
};
template <const StateSeatText& Text, auto& Records> struct SeatCells {
    template <class R> static void run(StateTable<R>& table) {
        state_seat_cells(Text, table, std::span<const StateSeatRecord>(Records));
    }
};
template <const char* Name, auto& Records> struct SeatByRows {
    template <class R> static void run(StateTable<R>& table) {
        state_seat_rows(Name, table, std::span<const StateSeatRowRecord>(Records));
    }
};
template <auto Routine> struct SeatWith {
    template <class R> static void run(StateTable<R>& table) { Routine(table); }
};
template <auto Routine> struct Also {
    template <class R> static void run(StateTable<R>&) { Routine(); }
};

// MountRecords: a record that holds its cartridge word with adjustment 0
// takes the table's host entry of its state, one that holds that entry already
// is left as it is (the seat may run again), any other calls wrong(state,
// record, cartridge word), which prints the class's FATAL line and does not
// return. A build whose tables give no records of the kind leaves the image
// alone; one that gives another count than the table's rows is a broken build
// table: FATAL.
using StateRecordWrong = void (*)(u32 state, const StateMemberFn& record, u32 rom_word);
void state_seat_mount_records(u32 kind, const StateTable<StateMemberFn>& table, StateRecordWrong wrong);
template <u32 Kind, StateRecordWrong Wrong> struct MountRecords {
    static void run(StateTable<StateMemberFn>& table) { state_seat_mount_records(Kind, table, Wrong); }
};

// ---- Tables of the image or of the host ----

namespace unit_state_detail {
// Whether a seat of `rows` rows is still to bind the table (false once it is
// bound); a table of another count than the seat's is a broken class: FATAL.
template <StateRowType R> bool still_to_seat(const StateTable<R>& table, u32 rows) {
    if (table.rows) return false;
    if (table.count != rows) fatal("FATAL: %s: the state table has %u rows, its seat gives %u", table.name, table.count, rows);
    return true;
}
}  // namespace unit_state_detail

// Cell i of the rows: pair i of a one-function table; the enter (even i) or
// tick (odd i) pair of row i / 2 of a two-pair table.
template <StateRowType R> StateMemberFn& state_cell(R* rows, u32 i) {
    if constexpr (std::is_same_v<R, StateMemberFn>) {
        return rows[i];
    } else {
        return i % 2 ? rows[i / 2].main : rows[i / 2].init;
    }
}
template <StateRowType R> constexpr u32 state_cells(u32 rows) {
    return std::is_same_v<R, StateMemberFn> ? rows : 2 * rows;
}

// HostCells<cells>: the table bound to host rows of the class's entries.
template <auto& Cells> struct HostCells {
    template <class R> static void run(StateTable<R>& table) {
        constexpr std::size_t cells = std::size(Cells);
        constexpr std::size_t per_row = std::is_same_v<R, StateMemberFn> ? 1 : 2;
        static_assert(cells % per_row == 0, "one entry per cell of whole rows");
        static R rows[cells / per_row];
        if (table.count != cells / per_row)
            fatal("FATAL: %s: the state table has %u rows, its host cells give %u", table.name, table.count,
                  u32(cells / per_row));
        for (std::size_t i = 0; i < cells; ++i) {
            StateMemberFn& cell = state_cell(rows, u32(i));
            cell = {Cells[i] ? p32_narrow(reinterpret_cast<const void*>(Cells[i])) : 0u, 0};
        }
        state_table_bind(table, rows);
    }
};

// Binds `table` to `image` with each cell proved against rom[i] (adjustment
// 0) and given entries[i], when the image's rows and the cartridge's words are
// both there ("FATAL: <subject %u>: <filler> %08x/%d, the ROM's own table says
// %08x/0 -- WRONG BYTES" on a cell that differs); else, for a build whose
// tables give no rows for the class, to `host`, rows of the same shape
// filled with the entries. True when the image's rows were seated.
template <StateRowType R, u32 Rows>
bool state_table_seat_image_or_host(StateSeatText text, StateTable<R>& table, R (&host)[Rows], R* image,
                                    const u32* rom, std::span<StateEntry* const> entries) {
    static_assert(Rows > 0);
    const u32 cells = u32(entries.size()) < state_cells<R>(Rows) ? u32(entries.size()) : state_cells<R>(Rows);
    if (image && rom) {
        StateSeatAddressRecord records[2 * 64];
        const u32 n = cells < 2 * 64 ? cells : 2 * 64;
        for (u32 i = 0; i < n; ++i) records[i] = {&state_cell(image, i), rom[i], entries[i]};
        state_seat_addressed(text, std::span<const StateSeatAddressRecord>(records, n));
        state_table_bind(table, image);
        return true;
    }
    for (u32 i = 0; i < cells; ++i) state_cell(host, i) = {p32_narrow(reinterpret_cast<const void*>(entries[i])), 0};
    state_table_bind(table, host);
    return false;
}

// The common seat of a class whose table the module's static initialiser
// copies into its data: the image's rows under the key Image and the
// cartridge's word of each cell under the key Words, proved and seated as
// state_table_seat_image_or_host does with the class's entries in cell order;
// a build whose tables give fewer rows or words than the table holds runs the
// class from host rows. Once: a bound table is left alone.
template <DataKeyFor<void> Image, DataKeyFor<void> Words, StateRowType R, std::size_t Cells>
void state_seat_image_or_host(StateSeatText text, StateTable<R>& table, StateEntry* const (&entries)[Cells]) {
    constexpr u32 rows = std::is_same_v<R, StateMemberFn> ? u32(Cells) : u32(Cells / 2);
    static_assert(rows > 0 && state_cells<R>(rows) == Cells, "one entry per cell of whole rows");
    static R host[rows];
    if (!unit_state_detail::still_to_seat(table, rows)) return;
    const DataBound& image = data_bound(Image.index);
    const DataBound& words = data_bound(Words.index);
    R* image_rows = image.home && image.size >= rows * sizeof(R) ? reinterpret_cast<R*>(image.home) : nullptr;
    const u32* rom = words.home && words.size >= Cells * sizeof(u32) ? reinterpret_cast<const u32*>(words.home) : nullptr;
    state_table_seat_image_or_host(text, table, host, image_rows, rom, std::span<StateEntry* const>(entries));
}
