// The seat of a class's own state records in the image (MountRecords).
#include "hosting/units/unit_states.h"

#include <iterator>

#include "hosting/states/state_mount_rows.h"

// The host entries are read from the table's rows, so an earlier seat must have bound it; only the
// cells the build's rows name are written, not the table.
void state_seat_mount_records(u32 kind, const StateTable<StateMemberFn>& table, StateRecordWrong wrong) {
    if (!table.rows) fatal("FATAL: %s state records: the table is not bound before its records' seat", table.name);
    if (kind >= std::size(kStateRecordKindNames)) fatal("FATAL: %s state records: no record kind %u", table.name, kind);
    const StateMountBuildKind* rows = state_mount_build_kind(kStateRecordKindNames[kind]);
    if (!rows) return;  // no image records: the host rows run alone
    if (rows->count != table.count)
        fatal("FATAL: %s state records: the build's table gives %u rows, not %u", table.name, rows->count, table.count);
    for (u32 i = 0; i < table.count; ++i) {
        const StateMountBuildRow& row = rows->rows[i];
        if (!row.home) fatal("FATAL: %s state record %u: the build's table names no cell", table.name, i);
        auto* cell = reinterpret_cast<StateMemberFn*>(row.home + row.offset);
        const StateMemberFn& host = table.rows[i];
        // Tested before the cartridge word: after a first run the cell holds the host entry, and
        // the next check would take it for a wrong one.
        if (cell->adjustment == 0 && cell->function == host.function) continue;
        // The store below relies on wrong not returning, or it would overwrite the unproved cell.
        if (cell->function != row.rom_word || cell->adjustment != 0) wrong(i, *cell, row.rom_word);
        *cell = host;
    }
}
