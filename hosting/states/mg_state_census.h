// The minigame state census: host counters that the seated minigame entries,
// the table checks and the unseated-word dispatch raise, and their read-out
// for the at-exit summaries of the minigame seat blocks.
//
// A seat is the host entry a check puts into a table or pair: it counts, then
// calls its body with the receiver. What it counts depends on what it seats:
//   flow enter   a call into dMgState_c::SetState, its state's own counter, a
//                dispatched state and a state body
//   tick         a per-frame tick (the flow's execute and draw bodies)
//   closure      a closure entry: a pair reached because another body stored
//                it (the fade-back, bonus-check and game-over bodies, the
//                message helpers)
//   message init / message body   the message animations' two counters
//   plain        nothing of its own (the effect tables)
//
// State: 32-bit counters, zero at start and only counted up, and the list of
// the first sixteen distinct unmatched addresses, for the life of the
// process. Game thread only.
#pragma once

#include <array>
#include <cstddef>
#include <utility>

#include "hosting/states/state_member_fn.h"
#include "hosting/types.h"

inline constexpr u32 kMgFlowStates = 20;
inline constexpr u32 kMgUnmatchedListed = 16;

// ---- Read-out ----

// The framework state setter's totals; each out-parameter may be null.
void mg_census_totals(u32* set_state_calls, u32* dispatched, u32* bodies_run, u32* ticks, u32* closure_entries);
// The flow states' own counters, states 0 up, at most `most` of the 20;
// returns how many were filled.
u32 mg_census_states(u32* out, u32 most);
// The dispatch's calls and unmatched addresses; each out-parameter may be null.
void mg_census_dispatch(u32* calls, u32* unmatched);
// The listed unmatched addresses, first seen first, at most `most`; returns
// how many were filled.
u32 mg_census_unmatched_list(u32* out, u32 most);
// Entries into unmatched minigame trap sites.
u32 mg_census_unmatched_traps();
// The message animations' init bodies and their update and draw bodies.
void mg_census_message_bodies(u32* init, u32* update_and_draw);
// Seats made: of the framework's and the minigames' state tables, of the
// message animation tables, of pair globals.
void mg_census_seats(u32* table_seats, u32* message_table_seats, u32* pair_global_seats);

// ---- Counting ----

enum class MgSeatCount : u8 { plain, flow_enter, tick, closure, message_init, message_body };
enum class MgSeatKind : u8 { table, message_table, pair_global };

void mg_census_note_entry(MgSeatCount count, u32 state);
void mg_census_note_seat(MgSeatKind kind);
void mg_census_note_dispatch();
// Counts an unmatched address and lists it when it is new and fewer than
// sixteen are listed.
void mg_census_note_unmatched(u32 address);
void mg_census_note_trap();

// ---- Seats ----

// The body a seat calls: the receiver and the body's number in its group
// (the flow state, the animation style, the effect kind, the helper).
using MgSeatBody = s32(void* receiver, u32 number);

namespace mg_census_detail {
template <MgSeatCount C, auto Body, u32 N> s32 seat(void* self) {
    mg_census_note_entry(C, N);
    return Body(self, N);
}
template <auto Body, auto CountOf, std::size_t... N>
constexpr std::array<StateEntry*, sizeof...(N)> seats_of(std::index_sequence<N...>) {
    return {&seat<CountOf(static_cast<u32>(N)), Body, static_cast<u32>(N)>...};
}
}  // namespace mg_census_detail

// The `Count` seats of a group, seat n counting as CountOf(n) says and then
// running Body(receiver, n).
template <auto Body, u32 Count, auto CountOf>
inline constexpr std::array<StateEntry*, Count> mg_seats =
    mg_census_detail::seats_of<Body, CountOf>(std::make_index_sequence<Count>{});
