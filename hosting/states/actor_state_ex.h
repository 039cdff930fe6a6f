// The actor state machines: the row forms of the actors' state tables, the
// three operations a class runs on them, and the state seats that prove each
// cell of a table before writing its host entry.
//
// A class describes its machine once, by naming the field that holds its
// current state and its table; the operations are then one template per form:
//
//     StateTable<ActorStateEx> g_lift_states{"dPathLiftActor_c", 3};
//     using LiftStates = StateByIndex<&PathLift::mStateIndex, g_lift_states>;
//     LiftStates::ChangeState(lift, 1);      // stores 1, runs row 1's enter
//     LiftStates::TickState(lift);           // runs the current row's tick
//
//   StateByRow<&C::mState, table>        the actor holds a 32-bit row pointer:
//                                        ChangeState(actor, row), EnterState,
//                                        TickState; an empty enter returns 1
//   StateByIndex<&C::mState, table>      the actor holds a u32 (or s32) row number:
//                                        ChangeState(actor, n), EnterState,
//                                        TickState
//   StateOneFunction<&C::mState, table>  one StateMemberFn per row, the state
//                                        a u8, u16, u32 or s32 number: RunState
//
// A class names its operations as its own by forwarding, once its fields are
// complete (classes that share one copy share the base that holds the field):
//
//     s32 Lift::ChangeState(u32 n) { return LiftStates::ChangeState(this, n); }
//
// Any dispatch that would call an empty function word, an index at or past
// the table's row count, and a by-row tick or enter with no current row do
// not call anything: the actor is quarantined (hosting/actors/quarantine.h)
// with one line naming the table's class and the row. The fast path of each
// operation is the pair's host-entry test (state_call's), plus one range
// compare for the index forms.
//
// Start: a table is bound to its image rows (state_table_bind) and seated
// (state_seat_cells, state_seat_addressed or state_seat_rows) by the class's
// seat builder, once per process and before the class is registered for
// creation. Stop: none; a seated table is never written again. State: the
// StateTable objects are the classes' own (static storage), the rows are in
// the image, the enemy death-state seat's once flag is in this unit.
#pragma once

#include <concepts>
#include <span>
#include <type_traits>

#include "hosting/p32.h"
#include "hosting/states/state_member_fn.h"
#include "hosting/types.h"

// ---- Rows ----

// A two-pair row with one further word that the state operations do not read.
struct ActorStateEx {
    StateMemberFn init;  // enter pair
    StateMemberFn main;  // tick pair
    u32 spare;
};
static_assert(sizeof(ActorStateEx) == 20 && std::is_standard_layout_v<ActorStateEx>);

// Rows with an enter pair and a tick pair.
template <class R>
concept StateTwoPairRow = std::same_as<R, ActorState> || std::same_as<R, ActorStateEx>;
// Any row type a table may hold (a one-function table holds bare pairs).
template <class R>
concept StateRowType = StateTwoPairRow<R> || std::same_as<R, StateMemberFn>;

// Which pair of a row a dispatch or a seat record means: the enter pair or
// the tick pair of a two-pair row, or the one pair of a one-function row.
enum class StateHalf : u32 { enter = 0, tick = 1, only = 2 };

// A class's state table: the name its lines use, the number of rows the class
// gives, the rows in the image (null until bound) and the rows the operations
// may reach (0 until bound, then `count`: an unbound table refuses every
// index with the same compare that refuses one past the end).
template <StateRowType R> struct StateTable {
    using Row = R;
    const char* name;
    u32 count;
    R* rows = nullptr;
    u32 bound = 0;
};

// Points the table at its rows in the image (the class's seat builder, from
// the module data or the build tables, before the seat runs). Null rows is a
// broken build table: FATAL.
template <StateRowType R> void state_table_bind(StateTable<R>& table, R* rows);

// ---- Operations ----

namespace state_detail {
template <class M> struct MemberOf;
template <class C, class F> struct MemberOf<F C::*> {
    using actor = C;
    using field = F;
};
template <class F> struct RowOfPointer;
template <class R> struct RowOfPointer<P32<R>> {
    using row = std::remove_const_t<R>;
};

// The refusals behind the operations' fast paths (actor_state_ex.cpp). Each
// names the class and the row (an index into a table never bound is refused
// like one past its end, with its own reason); each quarantines the actor and
// does not return, except that a pair whose word is a cartridge address (its
// table was never seated) stops the program with state_unmounted_pair's FATAL
// line.
[[noreturn]] void refuse_past_end(void* actor, const char* name, u32 index, u32 bound);
[[noreturn]] void refuse_pair(void* actor, const char* name, u32 row, StateHalf half, const StateMemberFn& pair);
[[noreturn]] void refuse_no_row(void* actor, const char* name, StateHalf half);
[[noreturn]] void refuse_unbound_bind(const char* name);
// The same refusals as the fast paths reach them: with a result, so that the
// call is the operation's last step and an operation keeps no frame of its
// own for it. None of them returns.
[[gnu::cold]] s32 past_end_refused(void* actor, const char* name, u32 index, u32 bound);
[[gnu::cold]] s32 pair_refused(void* actor, const char* name, u32 row, StateHalf half, const StateMemberFn& pair);
[[gnu::cold]] s32 no_row_refused(void* actor, const char* name, StateHalf half);

// The row number of a row pointer within a table (kStateRowOutside when it
// is not one of the table's rows).
inline constexpr u32 kStateRowOutside = 0xFFFFFFFFu;
template <class R> u32 row_number(const StateTable<R>& table, const R* row);

// Runs a pair; refuses an empty or unseated one.
inline s32 run(void* actor, const StateMemberFn& pair, const char* name, u32 row, StateHalf half);
}  // namespace state_detail

// By row: the actor's current state is a 32-bit pointer to a row of `Table`.
template <auto Current, auto& Table> struct StateByRow {
    using Actor = typename state_detail::MemberOf<decltype(Current)>::actor;
    using Row = typename state_detail::RowOfPointer<typename state_detail::MemberOf<decltype(Current)>::field>::row;
    static_assert(StateTwoPairRow<Row>, "a by-row state field is a P32 to an ActorState or ActorStateEx");
    static_assert(std::same_as<Row, typename std::remove_reference_t<decltype(Table)>::Row>,
                  "the field's row type is the table's");

    // Stores the row; returns 1 when its enter word is 0, else runs the enter
    // pair and returns its result. A null row quarantines.
    static s32 ChangeState(Actor* actor, const Row* row);
    // Runs the current row's enter pair again.
    static s32 EnterState(Actor* actor);
    // Runs the current row's tick pair.
    static s32 TickState(Actor* actor);
};

// By index: the actor's current state is the u32 number of a row of `Table`.
template <auto Current, auto& Table> struct StateByIndex {
    using Actor = typename state_detail::MemberOf<decltype(Current)>::actor;
    using Row = typename std::remove_reference_t<decltype(Table)>::Row;
    static_assert(StateTwoPairRow<Row>, "a by-index table holds ActorState or ActorStateEx rows");
    using Field = typename state_detail::MemberOf<decltype(Current)>::field;
    static_assert(std::same_as<Field, u32> || std::same_as<Field, s32>, "a by-index state field is a u32 or an s32");

    // Stores n and runs row n's enter pair, returning its result. n at or past
    // the row count (a negative s32 state among them), or a row with an empty
    // enter word, quarantines (n is stored only when it names a row).
    static s32 ChangeState(Actor* actor, u32 n);
    static s32 EnterState(Actor* actor);
    static s32 TickState(Actor* actor);
};

// By row, changed by number: the actor holds a 32-bit pointer to its current
// row, and a change names the row by its number in `Table` (the classes whose
// own change routine stores the address of row n). The pairs may take further
// arguments (at most one: the door classes pass the local player), given to
// ChangeState, EnterState and TickState after the actor.
template <auto Current, auto& Table> struct StateRowByNumber : StateByRow<Current, Table> {
    using typename StateByRow<Current, Table>::Actor;
    using typename StateByRow<Current, Table>::Row;

    // Stores the address of row n; returns 1 when its enter word is 0, else
    // runs the enter pair and returns its result. n at or past the row count
    // quarantines, and nothing is stored.
    template <class... A> static s32 ChangeState(Actor* actor, u32 n, A... args);
    template <class... A> static s32 EnterState(Actor* actor, A... args);
    template <class... A> static s32 TickState(Actor* actor, A... args);
    // The number of the current row; the row count when there is none.
    static u32 StateOf(const Actor* actor);
};

// One function per row: `Behavior` (or the routine it calls) runs row
// `state` once per frame; a change is a plain store into the field.
template <auto Current, auto& Table> struct StateOneFunction {
    using Actor = typename state_detail::MemberOf<decltype(Current)>::actor;
    using Field = typename state_detail::MemberOf<decltype(Current)>::field;
    static_assert(std::same_as<typename std::remove_reference_t<decltype(Table)>::Row, StateMemberFn>,
                  "a one-function table holds bare pairs");
    static_assert(std::same_as<Field, u8> || std::same_as<Field, u16> || std::same_as<Field, u32> ||
                      std::same_as<Field, s32>,
                  "a one-function state field is a u8, u16, u32 or s32");

    // Runs the row the state field names and returns its result.
    static s32 RunState(Actor* actor);
};

// ---- Host entries for seat records ----

// A state routine written as a member function `s32 C::M()` (or one returning
// another integer, or void: 0), as the host entry a seat writes into a cell.
namespace state_detail {
template <auto M> s32 method(void* self);
}
template <auto M> inline constexpr StateEntry* state_method = &state_detail::method<M>;
// A state routine that takes the pair's arguments, written as a member
// (`void Door::TickClosed(Player*)`) or as a function of the object and the
// arguments, as a cell's host entry: its result, or 1 for a routine that
// returns nothing.
namespace state_detail {
template <auto F, class T = decltype(F)> struct RoutineEntry;
template <auto F, class R, class C, class... A> struct RoutineEntry<F, R (*)(C*, A...)> {
    static s32 run(void* self, A... args) {
        if constexpr (std::is_void_v<R>) {
            F(static_cast<C*>(self), args...);
            return 1;
        } else {
            return static_cast<s32>(F(static_cast<C*>(self), args...));
        }
    }
};
template <auto F, class R, class C, class... A> struct RoutineEntry<F, R (C::*)(A...)> {
    static s32 run(void* self, A... args) {
        if constexpr (std::is_void_v<R>) {
            (static_cast<C*>(self)->*F)(args...);
            return 1;
        } else {
            return static_cast<s32>((static_cast<C*>(self)->*F)(args...));
        }
    }
};
}  // namespace state_detail
template <auto F> inline constexpr auto* state_routine = &state_detail::RoutineEntry<F>::run;

// ---- State seats ----

// One record per cell, by row number and half.
struct StateSeatRecord {
    u32 row;
    u32 half;      // 0 enter pair, 1 tick pair
    u32 rom_word;  // what the cartridge's table holds in that cell
    StateEntry* host;
};
// One record per cell, by the cell's place in the image (a cell of a table or
// a static source pair).
struct StateSeatAddressRecord {
    StateMemberFn* cell;
    u32 rom_word;
    StateEntry* host;
};
// One record per row, in row order: both cells of the row, enter first.
struct StateSeatRowRecord {
    u32 rom_enter;
    u32 rom_tick;
    StateEntry* host_enter;
    StateEntry* host_tick;
};

// A seat's FATAL line, the class's own, a whole printf format: with (row,
// half, the cell's word and adjustment, the cartridge's word) for the cell
// form ("FATAL: PathLift state %u/%u: the sinit left %08x/%d, ..."), with
// (record number, word, adjustment, cartridge word) for the address form
// ("FATAL: Rabbit state %u: the mount holds %08x/%d, ..."). What comes before
// its first ": " (after "FATAL: ") names the cell in the build-table faults.
struct StateSeatText {
    const char* line;
};

// In list order: each cell must hold its record's cartridge word with
// adjustment 0, else the text's line and abort (the cells before it stay
// seated); then its function word becomes the record's host entry. A record
// past the table's rows, an unbound table or a record without a host entry is
// a broken build table: FATAL.
template <StateTwoPairRow R>
void state_seat_cells(StateSeatText text, StateTable<R>& table, std::span<const StateSeatRecord> records);
// The same over cells named by their place.
void state_seat_addressed(StateSeatText text, std::span<const StateSeatAddressRecord> records);
// The labelled form of the object modules, which reports the two faults apart:
// one record per cell, named by its label ("lift/state0"). A function word
// other than the cartridge's prints the first line (label, the cell's word,
// the cartridge's word: "FATAL: ... state seat %s: mounted fn word reads
// 0x%08x, the ROM says 0x%08x\n"), a non-zero adjustment the second (label,
// the adjustment: "FATAL: ... state seat %s: delta word is 0x%08x, ...");
// either aborts. Otherwise the function word becomes the host entry.
struct StateSeatLabelRecord {
    const char* label;
    StateMemberFn* cell;
    u32 rom_word;
    StateEntry* host;
};
struct StateSeatSplitText {
    const char* function_line;
    const char* adjustment_line;
};
void state_seat_labelled(StateSeatSplitText text, std::span<const StateSeatLabelRecord> records);
// One record per row from row 0: a row whose two cells are not both their
// record's words with adjustment 0 prints "FATAL: %s state cell %d: the sinit
// left %08x/%u %08x/%u, the ROM's own records say %08x/0 %08x/0 -- WRONG
// BYTES" with the class's name and aborts.
template <StateTwoPairRow R>
void state_seat_rows(const char* name, StateTable<R>& table, std::span<const StateSeatRowRecord> records);

// ---- The enemy death states ----

inline constexpr u32 kEnemyDeathStates = 8;

// What the death-state seat walks: for each of the eight states, the record
// of its tick side and of its enter side (each naming the static source pair
// the game's initialiser copies from), and the two tables of pairs in the
// image the machine runs from.
struct EnemyDeathStateLists {
    const StateSeatAddressRecord* tick;   // 8 records
    const StateSeatAddressRecord* enter;  // 8 records
    StateMemberFn* tick_table;            // 8 cells
    StateMemberFn* enter_table;           // 8 cells
};

// For states 0 to 7: the tick side's static source ("static"), the tick table
// cell ("table"), the enter side's static source ("enter static"), the enter
// table cell ("enter table"). A cell that already holds the host entry with
// adjustment 0 is left as is; one that holds the cartridge word with
// adjustment 0 gets the host entry; anything else prints "FATAL: Enemy death
// state %u (%s): the mount holds %08x/%d, the ROM's own table says %08x/0 --
// WRONG BYTES" and aborts. May run any number of times.
void enemy_death_state_seat(const EnemyDeathStateLists& lists);
// The seat over the enemy base's lists (enemy_death_state_lists,
// hosting/states/state_services.h), run first by the enemy classes' seat
// builders: once per process; later calls return at once.
void CheckEnemyDeathStates();

#include "hosting/states/actor_state_ex_impl.h"
