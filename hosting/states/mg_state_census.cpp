/*
 * Keeps one process-wide set of counters that the note functions raise and the other functions
 * copy out. Seated entries report through mg_census_note_entry, which turns a seat's count kind
 * into the counters it raises, while seating, dispatch, unmatched addresses and traps have note
 * functions of their own. Reading leaves the counters as they are.
 */
#include "hosting/states/mg_state_census.h"

namespace {

struct Census {
    u32 set_state_calls, dispatched, bodies_run, ticks, closure_entries;
    u32 states[kMgFlowStates];
    u32 message_init, message_bodies;
    u32 dispatch_calls, unmatched;
    u32 listed;
    // Only the first `listed` entries are filled, and listed stops at kMgUnmatchedListed.
    u32 list[kMgUnmatchedListed];
    u32 table_seats, message_table_seats, pair_seats;
    u32 traps;
};
Census g_census;

void put(u32* out, u32 value) {
    if (out) *out = value;
}

}  // namespace

void mg_census_totals(u32* set_state_calls, u32* dispatched, u32* bodies_run, u32* ticks, u32* closure_entries) {
    put(set_state_calls, g_census.set_state_calls);
    put(dispatched, g_census.dispatched);
    put(bodies_run, g_census.bodies_run);
    put(ticks, g_census.ticks);
    put(closure_entries, g_census.closure_entries);
}

// Copies the smaller of most and 20: asking for 32 fills 20, asking for 5 fills states 0 to 4.
u32 mg_census_states(u32* out, u32 most) {
    if (!out) return 0;
    const u32 n = most < kMgFlowStates ? most : kMgFlowStates;
    for (u32 i = 0; i < n; ++i) out[i] = g_census.states[i];
    return n;
}

void mg_census_dispatch(u32* calls, u32* unmatched) {
    put(calls, g_census.dispatch_calls);
    put(unmatched, g_census.unmatched);
}

u32 mg_census_unmatched_list(u32* out, u32 most) {
    if (!out) return 0;
    const u32 n = most < g_census.listed ? most : g_census.listed;
    for (u32 i = 0; i < n; ++i) out[i] = g_census.list[i];
    return n;
}

u32 mg_census_unmatched_traps() { return g_census.traps; }

void mg_census_message_bodies(u32* init, u32* update_and_draw) {
    put(init, g_census.message_init);
    put(update_and_draw, g_census.message_bodies);
}

void mg_census_seats(u32* table_seats, u32* message_table_seats, u32* pair_global_seats) {
    put(table_seats, g_census.table_seats);
    put(message_table_seats, g_census.message_table_seats);
    put(pair_global_seats, g_census.pair_seats);
}

void mg_census_note_entry(MgSeatCount count, u32 state) {
    switch (count) {
    case MgSeatCount::plain: break;
    case MgSeatCount::flow_enter:
        ++g_census.set_state_calls;
        // A state number past the table still counts in the three totals, but has no counter of
        // its own.
        if (state < kMgFlowStates) ++g_census.states[state];
        ++g_census.dispatched;
        ++g_census.bodies_run;
        break;
    case MgSeatCount::tick: ++g_census.ticks; break;
    case MgSeatCount::closure: ++g_census.closure_entries; break;
    case MgSeatCount::message_init: ++g_census.message_init; break;
    case MgSeatCount::message_body: ++g_census.message_bodies; break;
    }
}

void mg_census_note_seat(MgSeatKind kind) {
    switch (kind) {
    case MgSeatKind::table: ++g_census.table_seats; break;
    case MgSeatKind::message_table: ++g_census.message_table_seats; break;
    case MgSeatKind::pair_global: ++g_census.pair_seats; break;
    }
}

void mg_census_note_dispatch() { ++g_census.dispatch_calls; }

void mg_census_note_unmatched(u32 address) {
    ++g_census.unmatched;
    // A repeated address is counted above but listed once: addresses A, A, B leave unmatched at 3
    // and listed at 2. Once the list is full, new addresses are only counted.
    for (u32 i = 0; i < g_census.listed; ++i)
        if (g_census.list[i] == address) return;
    if (g_census.listed < kMgUnmatchedListed) g_census.list[g_census.listed++] = address;
}

void mg_census_note_trap() { ++g_census.traps; }
