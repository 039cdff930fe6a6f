#include "hosting/units/unit_cells.h"

#include <cstdio>
#include <cstdlib>

#include "platform/fatal.h"

namespace {

const u8* bound_home(u32 key, u32 least) {
    const DataBound& b = data_bound(key);
    return b.home && b.size >= least ? b.home : nullptr;
}

}  // namespace

bool unit_cell_check(const UnitCellCheck& check, std::span<StateEntry* const> entries) {
    if (check.count == 0 || check.count > kUnitCellCheckMost || entries.size() != check.count ||
        (check.form == CellLine::Rows && check.count % 2 != 0) ||
        (check.form == CellLine::Labelled && (!check.labels || !check.delta_line)))
        fatal("FATAL: the %s state seat walks %u pairs with %zu entries: its row is wrong", check.unit, check.count,
              entries.size());
    auto* cells = reinterpret_cast<StateMemberFn*>(
        const_cast<u8*>(bound_home(check.cells, check.count * u32(sizeof(StateMemberFn)))));
    const auto* words = reinterpret_cast<const u32*>(bound_home(check.words, check.count * u32(sizeof(u32))));
    if (!cells || !words) {
        std::fprintf(stderr,
                     "[%s] this build's tables give no %s state cells: the module's state seat checked none, and "
                     "seated none\n",
                     check.unit, check.unit);
        return false;
    }
    switch (check.form) {
    case CellLine::Rows: {
        // Cell r is pairs 2r (enter) and 2r + 1 (tick).
        for (u32 r = 0; r < check.count / 2; ++r) {
            StateMemberFn& enter = cells[2 * r];
            StateMemberFn& tick = cells[2 * r + 1];
            if (enter.function != words[2 * r] || enter.adjustment != 0 || tick.function != words[2 * r + 1] ||
                tick.adjustment != 0) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
                std::fprintf(stderr, check.line, static_cast<int>(r), enter.function, static_cast<u32>(enter.adjustment),
                             tick.function, static_cast<u32>(tick.adjustment), words[2 * r], words[2 * r + 1]);
#pragma GCC diagnostic pop
                std::fflush(stderr);
                std::abort();
            }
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
    return true;
}

bool unit_cells_copy(const UnitCellCheck& check, const char* what, u32 table, std::span<const u8> order) {
    for (std::size_t c = 0; c < order.size(); ++c)
        if (order[c] >= check.count)
            fatal("FATAL: the %s state copy takes pair %u of %u: its order is wrong", what, static_cast<u32>(order[c]),
                  check.count);
    const u32 pairs = static_cast<u32>(order.size());
    auto* to = reinterpret_cast<StateMemberFn*>(const_cast<u8*>(bound_home(table, pairs * u32(sizeof(StateMemberFn)))));
    const auto* from = reinterpret_cast<const StateMemberFn*>(
        bound_home(check.cells, check.count * u32(sizeof(StateMemberFn))));
    if (!to || !from) {
        std::fprintf(stderr,
                     "[%s] this build's tables give no %s state table: the module's initialiser copied no state "
                     "cells\n",
                     check.unit, what);
        return false;
    }
    for (u32 c = 0; c < pairs; ++c) to[c] = from[order[c]];
    return true;
}
