// The bodies of the state operations' templates (included by
// hosting/states/actor_state_ex.h only).
#pragma once

#include <cstdint>

namespace state_detail {

// The row's number comes from its byte distance to the table's start. With 16-byte rows and a
// count of 3, base + 32 gives 2, base + 40 fails the remainder test and base + 48 gives 3, which
// is past the end and returns kStateRowOutside.
template <class R> u32 row_number(const StateTable<R>& table, const R* row) {
    const auto base = reinterpret_cast<std::uintptr_t>(table.rows);
    const auto at = reinterpret_cast<std::uintptr_t>(row);
    if (!table.rows || at < base || (at - base) % sizeof(R) != 0 || (at - base) / sizeof(R) >= table.count)
        return kStateRowOutside;
    return static_cast<u32>((at - base) / sizeof(R));
}

inline s32 run(void* actor, const StateMemberFn& pair, const char* name, u32 row, StateHalf half) {
    const u32 word = pair.function;
    if (!state_word_is_host_entry(word)) [[unlikely]]
        return pair_refused(actor, name, row, half, pair);
    // The 32-bit word is widened to a pointer, so a host entry has to sit at an address that fits
    // in 32 bits.
    auto* fn = reinterpret_cast<StateEntry*>(static_cast<std::uintptr_t>(word));
    return fn(state_receiver(actor, pair));
}

// The same for a row reached by pointer: its number is worked out only on the
// way to the refusal.
template <class R, class... A>
inline s32 run_row(void* actor, const StateTable<R>& table, const R* row, const StateMemberFn& pair, StateHalf half,
                   A... args) {
    const u32 word = pair.function;
    if (!state_word_is_host_entry(word)) [[unlikely]]
        return pair_refused(actor, table.name, row_number(table, row), half, pair);
    // The call's signature is built from the deduced argument types, so they must match the seated
    // entry exactly: a u8 passed where the entry takes u32 makes a different function type.
    auto* fn = reinterpret_cast<s32 (*)(void*, A...)>(static_cast<std::uintptr_t>(word));
    return fn(state_receiver(actor, pair), args...);
}

// Gives a member function the plain shape that run calls. The pointer is cast straight to the
// member's class, so self must already point to that object.
template <auto M> s32 method(void* self) {
    using C = typename MemberOf<decltype(M)>::actor;
    C* object = static_cast<C*>(self);
    if constexpr (std::is_void_v<decltype((object->*M)())>) {
        (object->*M)();
        // A void body has no result to pass on, so it reports 0.
        return 0;
    } else {
        return static_cast<s32>((object->*M)());
    }
}

}  // namespace state_detail

template <StateRowType R> void state_table_bind(StateTable<R>& table, R* rows) {
    if (!rows) state_detail::refuse_unbound_bind(table.name);
    table.rows = rows;
    // Opens the whole table: the numbered and indexed operations compare with bound, not count,
    // before they read a row.
    table.bound = table.count;
}

// ---- By row ----

template <auto Current, auto& Table> s32 StateByRow<Current, Table>::ChangeState(Actor* actor, const Row* row) {
    // The row is read below, so control must not come back from this refusal.
    if (!row) [[unlikely]]
        state_detail::refuse_no_row(actor, Table.name, StateHalf::enter);
    // Stored before init runs, so init sees its own row as current, and a state change made inside
    // init is not overwritten afterwards.
    actor->*Current = const_cast<Row*>(row);
    // A row with no init still becomes current and reports 1 without a call.
    if (row->init.function == 0) return 1;
    return state_detail::run_row(actor, Table, row, row->init, StateHalf::enter);
}

// Runs init for the row already current. A zero init has no shortcut here and goes on to run_row's
// test.
template <auto Current, auto& Table> s32 StateByRow<Current, Table>::EnterState(Actor* actor) {
    const Row* row = (actor->*Current).get();
    if (!row) [[unlikely]]
        return state_detail::no_row_refused(actor, Table.name, StateHalf::enter);
    return state_detail::run_row(actor, Table, row, row->init, StateHalf::enter);
}

template <auto Current, auto& Table> s32 StateByRow<Current, Table>::TickState(Actor* actor) {
    const Row* row = (actor->*Current).get();
    if (!row) [[unlikely]]
        return state_detail::no_row_refused(actor, Table.name, StateHalf::tick);
    return state_detail::run_row(actor, Table, row, row->main, StateHalf::tick);
}

// ---- By row, changed by number ----

template <auto Current, auto& Table>
template <class... A>
s32 StateRowByNumber<Current, Table>::ChangeState(Actor* actor, u32 n, A... args) {
    static_assert(sizeof...(A) <= 1, "a pair takes at most one argument");
    if (n >= Table.bound) [[unlikely]]
        state_detail::refuse_past_end(actor, Table.name, n, Table.bound);
    const Row* row = &Table.rows[n];
    actor->*Current = const_cast<Row*>(row);
    if (row->init.function == 0) return 1;
    return state_detail::run_row(actor, Table, row, row->init, StateHalf::enter, args...);
}

template <auto Current, auto& Table>
template <class... A>
s32 StateRowByNumber<Current, Table>::EnterState(Actor* actor, A... args) {
    const Row* row = (actor->*Current).get();
    if (!row) [[unlikely]]
        return state_detail::no_row_refused(actor, Table.name, StateHalf::enter);
    return state_detail::run_row(actor, Table, row, row->init, StateHalf::enter, args...);
}

template <auto Current, auto& Table>
template <class... A>
s32 StateRowByNumber<Current, Table>::TickState(Actor* actor, A... args) {
    const Row* row = (actor->*Current).get();
    if (!row) [[unlikely]]
        return state_detail::no_row_refused(actor, Table.name, StateHalf::tick);
    return state_detail::run_row(actor, Table, row, row->main, StateHalf::tick, args...);
}

// Turns the stored pointer back into a row number, with Table.count standing for no row of this
// table, a null pointer included.
template <auto Current, auto& Table> u32 StateRowByNumber<Current, Table>::StateOf(const Actor* actor) {
    const u32 n = state_detail::row_number(Table, (actor->*Current).get());
    return n == state_detail::kStateRowOutside ? Table.count : n;
}

// ---- By index ----

template <auto Current, auto& Table> s32 StateByIndex<Current, Table>::ChangeState(Actor* actor, u32 n) {
    if (n >= Table.bound) [[unlikely]]
        state_detail::refuse_past_end(actor, Table.name, n, Table.bound);
    // The number is stored in the field's own type, so every row number has to fit it; init then
    // runs with the new number already in place.
    actor->*Current = Field(n);
    return state_detail::run(actor, Table.rows[n].init, Table.name, n, StateHalf::enter);
}

template <auto Current, auto& Table> s32 StateByIndex<Current, Table>::EnterState(Actor* actor) {
    // Widening to u32 makes a negative number in a signed field large, so -1 becomes 0xffffffff
    // and fails the bound test below.
    const u32 n = u32(actor->*Current);
    if (n >= Table.bound) [[unlikely]]
        return state_detail::past_end_refused(actor, Table.name, n, Table.bound);
    return state_detail::run(actor, Table.rows[n].init, Table.name, n, StateHalf::enter);
}

template <auto Current, auto& Table> s32 StateByIndex<Current, Table>::TickState(Actor* actor) {
    const u32 n = u32(actor->*Current);
    if (n >= Table.bound) [[unlikely]]
        return state_detail::past_end_refused(actor, Table.name, n, Table.bound);
    return state_detail::run(actor, Table.rows[n].main, Table.name, n, StateHalf::tick);
}

// ---- One function per row ----

template <auto Current, auto& Table> s32 StateOneFunction<Current, Table>::RunState(Actor* actor) {
    const u32 n = u32(actor->*Current);
    if (n >= Table.bound) [[unlikely]]
        return state_detail::past_end_refused(actor, Table.name, n, Table.bound);
    // Each row here is itself the pair, with no init or main to choose between.
    return state_detail::run(actor, Table.rows[n], Table.name, n, StateHalf::only);
}
