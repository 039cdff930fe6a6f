// The state column of a hosting row: which state seat the unit's seat builder
// runs, once per process, before it seats the class's table. A row names
//   NoStates                       no state table of its own (none, or its
//                                  base row's, which that row's unit seats);
//   StateSeat<&routine>            a routine of the class's own (its mount);
// and, over the state-machine toolkit (hosting/states/actor_state_ex.h):
//   StateSeatCells<table, rows_of, text, records>
//                                  the table bound to its image rows, then
//                                  seated by (row, half) records;
//   StateSeatRows<table, rows_of, name, records>
//                                  the same by one record per row;
//   StateSeatAddressed<text, records>
//                                  cells named by their place in the image;
//   EnemyDeathStates               the enemy base's shared death-state seat;
//   StateSeats<A, B, ...>          several of these in order.
// The toolkit's operation templates (StateByRow, StateByIndex,
// StateOneFunction) are the class's own: the row names only what its seat
// builder runs.
#pragma once

#include <span>
#include <type_traits>

struct NoStates {};
template <auto Seat> struct StateSeat {
    static void run() { Seat(); }
};
template <class... Seats> struct StateSeats {
    static void run() { (Seats::run(), ...); }
};

template <class States> inline void unit_state_seat() {
    if constexpr (!std::is_same_v<States, NoStates>) States::run();
}

#if __has_include("hosting/states/actor_state_ex.h")
#include "hosting/states/actor_state_ex.h"

template <auto& Table, auto RowsOf, const StateSeatText& Text, auto& Records> struct StateSeatCells {
    static void run() {
        state_table_bind(Table, RowsOf());
        state_seat_cells(Text, Table, std::span<const StateSeatRecord>(Records));
    }
};
template <auto& Table, auto RowsOf, const char* Name, auto& Records> struct StateSeatRows {
    static void run() {
        state_table_bind(Table, RowsOf());
        state_seat_rows(Name, Table, std::span<const StateSeatRowRecord>(Records));
    }
};
template <const StateSeatText& Text, auto& Records> struct StateSeatAddressed {
    static void run() { state_seat_addressed(Text, std::span<const StateSeatAddressRecord>(Records)); }
};
struct EnemyDeathStates {
    static void run() { CheckEnemyDeathStates(); }
};
#endif
