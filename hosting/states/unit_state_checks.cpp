/*
 * Proves state cells against the cartridge's words, then overwrites each with its host entry's
 * 32-bit address. The two-mount form accepts cells it has already seated; the plain form relies on
 * the caller's flag instead.
 */
#include "hosting/states/unit_state_checks.h"

#include "hosting/p32.h"
#include "hosting/states/line_format.h"
#include "platform/fatal.h"

namespace {

void seat_one(const char* line, u32 row, const char* where, StateMemberFn& cell, u32 rom_word, u32 host_word) {
    // Must come before the cartridge test: a seated cell no longer holds rom_word and would abort
    // there on a second run.
    if (cell.function == host_word && cell.adjustment == 0) return;
    if (cell.function != rom_word || cell.adjustment != 0)
        fatal_table_line(line, row, where, cell.function, cell.adjustment, rom_word);
    cell.function = host_word;
}

}  // namespace

void state_seat_two_mount(const char* line, std::span<const StateTwoMountRecord> records) {
    for (u32 row = 0; row < records.size(); ++row) {
        const StateTwoMountRecord& r = records[row];
        if (!r.static_cell || !r.table_cell || !r.host)
            fatal("FATAL: state row %u of a two-mount seat names no cell or no host entry\n", row);
        const u32 host_word = p32_narrow(reinterpret_cast<const void*>(r.host));
        seat_one(line, row, "static", *r.static_cell, r.rom_word, host_word);
        seat_one(line, row, "table", *r.table_cell, r.rom_word, host_word);
    }
}

void state_check_plain_once(bool& done, const char* line, StateMemberFn* cells, const u32* words,
                            std::span<StateEntry* const> entries) {
    if (done) return;
    done = true;
    // Only `entries` carries a length; `cells` and `words` must be at least as long.
    for (u32 i = 0; i < entries.size(); ++i) {
        if (!entries[i]) fatal("FATAL: state cell %u of a plain check has no host entry\n", i);
        StateMemberFn& cell = cells[i];
        // Has no already-seated case, so clearing `done` after a pass would make seated cells fail
        // here.
        if (cell.function != words[i] || cell.adjustment != 0)
            fatal_table_line(line, i, cell.function, cell.adjustment, words[i]);
        cell.function = p32_narrow(reinterpret_cast<const void*>(entries[i]));
    }
}
