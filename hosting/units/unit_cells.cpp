/*
 * Finds state cells and their expected routine words by data key, compares the two, and puts host
 * entries in the cells that match. unit_cell_check validates the row, resolves both keys and hands
 * the pointers to unit_cell_walk, which compares the Rows form itself and passes the other two
 * forms on as records. The plain check takes a similar path behind a latch its caller holds.
 * unit_cells_copy copies whatever the cells hold at that moment, so it must follow the seating if
 * the table is to receive host entries.
 */
#include "hosting/units/unit_cells.h"

#include <cstdio>
#include <cstdlib>

#include "hosting/states/unit_state_checks.h"
#include "platform/fatal.h"

namespace {

// The least size is in bytes; a binding that is too short gives null just like a missing one, so
// callers need one test.
const u8* bound_home(u32 key, u32 least) {
    const DataBound& b = data_bound(key);
    return b.home && b.size >= least ? b.home : nullptr;
}
// The const is cast away because seating writes host entries into these same bytes.
StateMemberFn* cells_at(u32 key, u32 count) {
    return reinterpret_cast<StateMemberFn*>(const_cast<u8*>(bound_home(key, count * u32(sizeof(StateMemberFn)))));
}
const u32* words_at(u32 key, u32 count) {
    return reinterpret_cast<const u32*>(bound_home(key, count * u32(sizeof(u32))));
}

// A check whose row does not fit its entries is a broken build table.
void check_row(const UnitCellCheck& check, std::span<StateEntry* const> entries) {
    // Rows takes pairs two at a time, so 5 pairs would leave an enter without its tick. The upper
    // limit keeps the fixed record arrays of the other forms from overflowing, and the size match
    // keeps entries[i] in range.
    if (check.count == 0 || check.count > kUnitCellCheckMost || entries.size() != check.count ||
        (check.form == CellLine::Rows && check.count % 2 != 0) ||
        (check.form == CellLine::Labelled && (!check.labels || !check.delta_line)))
        fatal("FATAL: the %s state seat walks %u pairs with %zu entries: its row is wrong", check.unit, check.count,
              entries.size());
}

}  // namespace

StateMemberFn* unit_cells_of(const UnitCellCheck& check) { return cells_at(check.cells, check.count); }

const u32* unit_cell_words_of(const UnitCellCheck& check, u32 words) { return words_at(check.words, words); }

bool unit_cell_check(const UnitCellCheck& check, std::span<StateEntry* const> entries) {
    // Comes before the lookup, so a wrong row is reported even when the build binds no cells.
    check_row(check, entries);
    StateMemberFn* cells = unit_cells_of(check);
    const u32* words = unit_cell_words_of(check, check.count);
    if (!cells || !words) {
        unit_cells_missing(check.unit);
        return false;
    }
    unit_cell_walk(check, cells, words, entries);
    return true;
}

void unit_cells_missing(const char* unit) {
    std::fprintf(stderr,
                 "[%s] this build's tables give no %s state cells: the module's state seat checked none, and "
                 "seated none\n",
                 unit, unit);
}

void unit_cell_walk(const UnitCellCheck& check, StateMemberFn* cells, const u32* words,
                    std::span<StateEntry* const> entries) {
    // Repeated because callers with their own cells do not come through unit_cell_check; for them
    // null cells are fatal, not a false return.
    check_row(check, entries);
    if (!cells || !words) fatal("FATAL: the %s state seat walks no cells", check.unit);
    switch (check.form) {
    case CellLine::Rows: {
        // Cell r is pairs 2r (enter) and 2r + 1 (tick).
        for (u32 r = 0; r < check.count / 2; ++r) {
            StateMemberFn& enter = cells[2 * r];
            StateMemberFn& tick = cells[2 * r + 1];
            // Both pairs are compared before either is written, so a wrong tick leaves its enter
            // cell unseated too.
            if (enter.function != words[2 * r] || enter.adjustment != 0 || tick.function != words[2 * r + 1] ||
                tick.adjustment != 0) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
                std::fprintf(stderr, check.line, static_cast<int>(r), enter.function, static_cast<u32>(enter.adjustment),
                             tick.function, static_cast<u32>(tick.adjustment), words[2 * r], words[2 * r + 1]);
#pragma GCC diagnostic pop
                // abort is not required to flush streams, so the line is pushed out first.
                std::fflush(stderr);
                std::abort();
            }
            // The cell now holds a host entry in place of the cartridge's word, so a second walk
            // over the same cells would fail the comparison above.
            enter.function = p32_narrow(reinterpret_cast<const void*>(entries[2 * r]));
            tick.function = p32_narrow(reinterpret_cast<const void*>(entries[2 * r + 1]));
        }
        break;
    }
    case CellLine::Addressed: {
        std::array<StateSeatAddressRecord, kUnitCellCheckMost> records{};
        for (u32 i = 0; i < check.count; ++i) records[i] = {&cells[i], words[i], entries[i]};
        state_seat_addressed({check.line}, std::span<const StateSeatAddressRecord>(records.data(), check.count));
        break;
    }
    case CellLine::Labelled: {
        std::array<StateSeatLabelRecord, kUnitCellCheckMost> records{};
        for (u32 i = 0; i < check.count; ++i) records[i] = {check.labels[i], &cells[i], words[i], entries[i]};
        state_seat_labelled({check.line, check.delta_line},
                            std::span<const StateSeatLabelRecord>(records.data(), check.count));
        break;
    }
    }
}

void unit_tail_guard(const char* line, StateMemberFn* cells, u32 first, std::span<StateEntry* const> traps) {
    for (u32 t = 0; t < traps.size(); ++t) {
        // With first = 6 and two traps, cells 6 and 7 are tested; the table must reach that far,
        // since no size is passed in.
        StateMemberFn& cell = cells[first + t];
        if (cell.function != 0 || cell.adjustment != 0) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
            std::fprintf(stderr, line, first + t, cell.function, static_cast<u32>(cell.adjustment));
#pragma GCC diagnostic pop
            std::fflush(stderr);
            std::abort();
        }
        cell = {p32_narrow(reinterpret_cast<const void*>(traps[t])), 0};
    }
}

void unit_plain_check_once(bool& done, const UnitPlainCheck& check, std::span<StateEntry* const> entries) {
    if (done) return;
    StateMemberFn* cells = cells_at(check.cells, check.count);
    const u32* words = words_at(check.words, check.count);
    if (!cells || !words) {
        // Latched here because this path returns before the shared check; otherwise the line would
        // print on every call.
        done = true;
        std::fprintf(stderr, "[%s] this build's tables give no %s: not checked, none seated\n", check.unit, check.what);
        return;
    }
    unit_plain_check_cells(done, check, cells, words, entries);
}

void unit_plain_check_cells(bool& done, const UnitPlainCheck& check, StateMemberFn* cells, const u32* words,
                            std::span<StateEntry* const> entries) {
    if (entries.size() != check.count)
        fatal("FATAL: the %s plain check walks %u cells with %zu entries: its row is wrong", check.unit, check.count,
              entries.size());
    state_check_plain_once(done, check.line, cells, words, entries);
}

bool unit_cells_copy(const UnitCellCheck& check, const char* what, u32 table, std::span<const u8> order) {
    // The whole order is checked before any cell is written; with a count of 6, valid entries are
    // 0 to 5.
    for (std::size_t c = 0; c < order.size(); ++c)
        if (order[c] >= check.count)
            fatal("FATAL: the %s state copy takes pair %u of %u: its order is wrong", what, static_cast<u32>(order[c]),
                  check.count);
    const u32 pairs = static_cast<u32>(order.size());
    StateMemberFn* to = cells_at(table, pairs);
    const StateMemberFn* from = cells_at(check.cells, check.count);
    if (!to || !from) {
        std::fprintf(stderr,
                     "[%s] this build's tables give no %s state table: the module's initialiser copied no state "
                     "cells\n",
                     check.unit, what);
        return false;
    }
    // With order {2, 3, 0, 1}, to[0] takes from[2] and to[2] takes from[0].
    for (u32 c = 0; c < pairs; ++c) to[c] = from[order[c]];
    return true;
}
