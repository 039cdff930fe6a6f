// The state-cell check of a course module's unit: the cells a module's data
// holds for a class are walked in order against the cartridge's own routine
// word of each, with adjustment 0, and each then gets its host entry. The
// cells and the cartridge's words come from the build's tables by key; the
// cells' labels are the unit's own texts; the class gives its entries, one
// per cell, usually made by unit_cell_entries from the class's one state
// routine. unit_cells_copy is the module's static initialiser that copies the
// seated cells into the class's state table in the module's own order.
//
// Three ways a check names a wrong cell, each its class's own printf format:
//   CellLine::Rows       by cell of two pairs (enter, tick): the class's whole
//                        line, with the cell's number, its enter word and
//                        adjustment, its tick word and adjustment, and the
//                        cartridge's enter and tick words
//   CellLine::Addressed  by pair: the class's whole line, with the pair's
//                        number, word, adjustment and the cartridge's word
//   CellLine::Labelled   by label: a function word other than the
//                        cartridge's prints the function line (label, word,
//                        cartridge word), a non-zero adjustment the delta
//                        line (label, adjustment)
// Each aborts the process after its line; the cells before the wrong one stay
// seated. A build whose tables give fewer cells or words than the check walks
// says so in one line and seats nothing.
//
// State: the check's latch is its caller's (a unit's once flag); the check
// itself keeps nothing. Game thread only.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <utility>

#include "hosting/romdata/game_data.h"
#include "hosting/states/actor_state_ex.h"

// The most pairs one check walks.
inline constexpr u32 kUnitCellCheckMost = 64;

enum class CellLine : u8 { Rows, Addressed, Labelled };

struct UnitCellCheck {
    const char* unit;           // the unit's word in the line of a build without its cells ("ov066")
    u32 cells;                  // key: the pairs the check walks, in order (two per cell for Rows)
    u32 words;                  // key: the cartridge's routine word of each pair
    const char* const* labels;  // Labelled: the unit's label of each pair, in order; else null
    u32 count;                  // pairs walked
    CellLine form;
    const char* line;           // the class's line; Labelled: the function line
    const char* delta_line;     // Labelled: the adjustment line; else null
};

// A check's row in one line, by the form of its wrong-cell line; the keys
// are checked while the code compiles.
consteval UnitCellCheck unit_cells_by_rows(const char* unit, DataKeyFor<void> cells, DataKeyFor<void> words, u32 pairs,
                                           const char* line) {
    return {unit, cells.index, words.index, nullptr, pairs, CellLine::Rows, line, nullptr};
}
consteval UnitCellCheck unit_cells_addressed(const char* unit, DataKeyFor<void> cells, DataKeyFor<void> words,
                                             u32 pairs, const char* line) {
    return {unit, cells.index, words.index, nullptr, pairs, CellLine::Addressed, line, nullptr};
}
consteval UnitCellCheck unit_cells_labelled(const char* unit, DataKeyFor<void> cells, DataKeyFor<void> words,
                                            const char* const* labels, u32 pairs, StateSeatSplitText lines) {
    return {unit, cells.index, words.index, labels, pairs, CellLine::Labelled, lines.function_line,
            lines.adjustment_line};
}

// Walks the check's pairs (see the header). False, after its one line, when
// the build's tables give too little; true when every pair was seated.
bool unit_cell_check(const UnitCellCheck& check, std::span<StateEntry* const> entries);
// The same walk over given cells and words (what the build's tables bind
// under the check's keys, or a part of a module's cells the check's row
// describes): at least check.count of each.
void unit_cell_walk(const UnitCellCheck& check, StateMemberFn* cells, const u32* words,
                    std::span<StateEntry* const> entries);
// The cells the build's tables bind under the check's key, and its words
// (at least `words` of them); null when they give fewer than the check walks.
StateMemberFn* unit_cells_of(const UnitCellCheck& check);
const u32* unit_cell_words_of(const UnitCellCheck& check, u32 words);
// The one line of a unit whose build's tables give too few of its state
// cells: "[<unit>] this build's tables give no <unit> state cells: ...".
void unit_cells_missing(const char* unit);

// The guard of the tail cells of a module's table past the ones its static
// initialiser fills (cells first .. first + traps - 1), which the cartridge
// never writes: a tail cell holding a word prints the unit's line (a printf
// format taking the cell's number, its word and its adjustment) and aborts;
// otherwise each gets its trap.
void unit_tail_guard(const char* line, StateMemberFn* cells, u32 first, std::span<StateEntry* const> traps);

// The plain check of a class's state cells, once per process: each cell i
// must hold the cartridge's word i with adjustment 0 (else the class's line
// with (i, the cell's word, its adjustment, the word), and abort), and then
// gets entries[i]. A build whose tables give fewer cells or words says so
// in one line, "[<unit>] this build's tables give no <what>: not checked,
// none seated", and checks nothing.
struct UnitPlainCheck {
    const char* unit;  // the unit's word ("ov062")
    u32 cells;         // key: the cells
    u32 words;         // key: the cartridge's word of each
    u32 count;         // cells checked
    const char* what;  // what the build lacks, in its one line
    const char* line;  // the class's line
};
consteval UnitPlainCheck unit_plain_check(const char* unit, DataKeyFor<void> cells, DataKeyFor<void> words, u32 count,
                                          const char* what, const char* line) {
    return {unit, cells.index, words.index, count, what, line};
}
// The check, latched by `done` (set by the first call, whatever it found).
void unit_plain_check_once(bool& done, const UnitPlainCheck& check, std::span<StateEntry* const> entries);
// The same over given cells and words: the plain form, latched by `done`.
void unit_plain_check_cells(bool& done, const UnitPlainCheck& check, StateMemberFn* cells, const u32* words,
                            std::span<StateEntry* const> entries);

// The module's copy of seated cells into its state table: pair c of the
// table under the key `table` (enter then tick by row, or one pair a cell)
// takes the check's pair order[c]. A build whose tables give no table, or too
// short a one, copies nothing and says so in one line naming the unit and
// `what` (the class). True when every pair was copied.
bool unit_cells_copy(const UnitCellCheck& check, const char* what, u32 table, std::span<const u8> order);

// The host entries of a class with one state routine `s32 C::Routine(u32
// pair)`: entry i runs Routine(i) on the actor.
namespace unit_cells_detail {
template <class M> struct RoutineOf;
template <class C, class R> struct RoutineOf<R (C::*)(u32)> {
    using owner = C;
};
template <auto Routine, u32 I> s32 run_pair(void* self) {
    using C = typename RoutineOf<decltype(Routine)>::owner;
    return static_cast<s32>((static_cast<C*>(self)->*Routine)(I));
}
template <auto Routine, std::size_t... I>
constexpr std::array<StateEntry*, sizeof...(I)> entries_of(std::index_sequence<I...>) {
    return {&run_pair<Routine, static_cast<u32>(I)>...};
}
}  // namespace unit_cells_detail
template <auto Routine, u32 N>
inline constexpr std::array<StateEntry*, N> unit_cell_entries =
    unit_cells_detail::entries_of<Routine>(std::make_index_sequence<N>{});
