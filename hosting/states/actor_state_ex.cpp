/*
 * Turns cartridge function words in state-table cells into host entries, and stops any dispatch
 * that finds no usable entry. The seat routines share one pattern: form a name for the cell, check
 * the record and its host entry, compare the cell with the cartridge word, and only then overwrite
 * the function word. A table therefore has to be bound to its rows before it is seated, and seated
 * before an actor dispatches through it. The refusals format their reason into one shared buffer
 * and hand the actor to the quarantine. The enemy death states go through a repeatable variant,
 * which a flag runs once per process.
 */
#include "hosting/states/actor_state_ex.h"

#include <cstdio>
#include <cstring>

#include "hosting/actors/quarantine.h"
#include "hosting/states/state_services.h"
#include "hosting/states/line_format.h"
#include "platform/fatal.h"

namespace {

// The reason a refusal hands the quarantine; it is printed before the
// quarantine unwinds the step, so one buffer serves (the game thread only).
char g_reason[192];

const char* half_name(StateHalf half) {
    switch (half) {
    case StateHalf::enter: return "enter";
    case StateHalf::tick: return "tick";
    case StateHalf::only: return "state";
    }
    return "?";
}

// A cell's function word is 32 bits wide, so a host entry has to be narrowed before it can be
// stored or compared.
u32 word_of(StateEntry* entry) { return p32_narrow(reinterpret_cast<const void*>(entry)); }

// The cell a seat's line names (its text before the first ": ", after
// "FATAL: "), with the given numbers.
struct Subject {
    char text[128];
    // Keeps only the part of the line before its first ": ", because the conversions after it want
    // values this constructor does not have. With row 2 and half 1, "FATAL: PathLift state %u/%u:
    // the sinit left ..." becomes "PathLift state 2/1".
    Subject(const char* line, u32 a, u32 b = 0) {
        char format[96];
        const char* from = std::strncmp(line, "FATAL: ", 7) == 0 ? line + 7 : line;
        const char* end = std::strstr(from, ": ");
        const std::size_t n = end ? std::size_t(end - from) : std::strlen(from);
        std::snprintf(format, sizeof format, "%.*s", int(n < sizeof format ? n : sizeof format - 1), from);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-extra-args"
        // The line's head is the format here, so it may take no more than two unsigned numbers. An
        // address-form head such as "Rabbit state %u" uses only the first and leaves b unread.
        std::snprintf(text, sizeof text, format, a, b);
#pragma GCC diagnostic pop
    }
};

// Runs before the cell is written: a null entry would leave a zero word, which dispatch refuses as
// an empty function.
void check_host(const char* subject, StateEntry* host) {
    if (!host) fatal("%s: the seat record gives no host entry", subject);
}

bool g_death_states_seated;

}  // namespace

namespace state_detail {

// A bound of 0 means the table was never bound, so every index lands here and gets its own reason.
// With 3 rows bound, index 3 is the first one refused.
void refuse_past_end(void* actor, const char* name, u32 index, u32 bound) {
    if (bound == 0)
        std::snprintf(g_reason, sizeof g_reason, "%s state %u: its state table was never bound to rows", name, index);
    else
        std::snprintf(g_reason, sizeof g_reason, "%s state %u is past the %u rows of its state table", name, index,
                      bound);
    actor_quarantine_msg(actor, g_reason);
}

// No return statement is needed in these three forms, because each refusal they call is declared
// noreturn.
s32 past_end_refused(void* actor, const char* name, u32 index, u32 bound) { refuse_past_end(actor, name, index, bound); }
s32 pair_refused(void* actor, const char* name, u32 row, StateHalf half, const StateMemberFn& pair) {
    refuse_pair(actor, name, row, half, pair);
}
s32 no_row_refused(void* actor, const char* name, StateHalf half) { refuse_no_row(actor, name, half); }

void refuse_pair(void* actor, const char* name, u32 row, StateHalf half, const StateMemberFn& pair) {
    // Only a zero word gets past this line, which is why both reasons below can say "empty".
    if (pair.function != 0) state_unmounted_pair(pair);
    // The outside marker is 0xFFFFFFFF and would otherwise print as row 4294967295.
    if (row == kStateRowOutside)
        std::snprintf(g_reason, sizeof g_reason, "%s state (a row outside its table) has an empty %s function", name,
                      half_name(half));
    else
        std::snprintf(g_reason, sizeof g_reason, "%s state %u has an empty %s function", name, row, half_name(half));
    actor_quarantine_msg(actor, g_reason);
}

void refuse_no_row(void* actor, const char* name, StateHalf half) {
    std::snprintf(g_reason, sizeof g_reason, "%s has no current state row to %s", name, half_name(half));
    actor_quarantine_msg(actor, g_reason);
}

void refuse_unbound_bind(const char* name) { fatal("%s: its state table was bound to no rows", name); }

}  // namespace state_detail

// ---- Seats ----

template <StateTwoPairRow R>
void state_seat_cells(StateSeatText text, StateTable<R>& table, std::span<const StateSeatRecord> records) {
    for (const StateSeatRecord& record : records) {
        const Subject subject(text.line, record.row, record.half);
        // Both table checks must precede the row reference below, which indexes table.rows
        // directly.
        if (!table.rows) fatal("%s: the seat ran before the state table %s was bound", subject.text, table.name);
        if (record.row >= table.count || record.half > 1)
            fatal("%s: the seat record is outside the %u rows of %s", subject.text, table.count, table.name);
        check_host(subject.text, record.host);
        R& row = table.rows[record.row];
        // The check above has limited half to 0 or 1, so the other branch can only mean the tick
        // pair.
        StateMemberFn& cell = record.half == 0 ? row.init : row.main;
        // The comparison also makes this seat a one-time step: once a cell holds its host word, a
        // second pass or a duplicate record no longer finds the cartridge word and aborts.
        if (cell.function != record.rom_word || cell.adjustment != 0) {
            fatal_table_line(text.line, record.row, record.half, cell.function, cell.adjustment, record.rom_word);
        }
        cell.function = word_of(record.host);
    }
}
template void state_seat_cells<ActorState>(StateSeatText, StateTable<ActorState>&, std::span<const StateSeatRecord>);
template void state_seat_cells<ActorStateEx>(StateSeatText, StateTable<ActorStateEx>&,
                                             std::span<const StateSeatRecord>);

void state_seat_addressed(StateSeatText text, std::span<const StateSeatAddressRecord> records) {
    for (u32 i = 0; i < records.size(); ++i) {
        const StateSeatAddressRecord& record = records[i];
        // Address records carry no row, so the position in the list is the number both the subject
        // and the fatal line report.
        const Subject subject(text.line, i);
        if (!record.cell) fatal("%s: the seat record names no cell", subject.text);
        check_host(subject.text, record.host);
        StateMemberFn& cell = *record.cell;
        if (cell.function != record.rom_word || cell.adjustment != 0) {
            fatal_table_line(text.line, i, cell.function, cell.adjustment, record.rom_word);
        }
        cell.function = word_of(record.host);
    }
}

void state_seat_labelled(StateSeatSplitText text, std::span<const StateSeatLabelRecord> records) {
    for (const StateSeatLabelRecord& record : records) {
        const char* label = record.label ? record.label : "(unlabelled)";
        if (!record.cell) fatal("state seat %s: the seat record names no cell", label);
        check_host(label, record.host);
        StateMemberFn& cell = *record.cell;
        // The function word is tested first, so a cell with both words wrong is reported by the
        // function line alone.
        if (cell.function != record.rom_word) fatal_table_line(text.function_line, label, cell.function, record.rom_word);
        if (cell.adjustment != 0) fatal_table_line(text.adjustment_line, label, static_cast<u32>(cell.adjustment));
        cell.function = word_of(record.host);
    }
}

template <StateTwoPairRow R>
void state_seat_rows(const char* name, StateTable<R>& table, std::span<const StateSeatRowRecord> records) {
    // The record's position is its row number, so records cannot skip a row. A list shorter than
    // the table leaves the remaining rows with the words they had.
    for (u32 i = 0; i < records.size(); ++i) {
        const StateSeatRowRecord& record = records[i];
        char subject[128];
        std::snprintf(subject, sizeof subject, "%s state cell %u", name, i);
        if (!table.rows) fatal("%s: the seat ran before the state table %s was bound", subject, table.name);
        if (i >= table.count) fatal("%s: the seat record is outside the %u rows of %s", subject, table.count, table.name);
        check_host(subject, record.host_enter);
        check_host(subject, record.host_tick);
        R& row = table.rows[i];
        // All four words are tested before either cell is written, so a row is seated whole or not
        // at all.
        if (row.init.function != record.rom_enter || row.init.adjustment != 0 || row.main.function != record.rom_tick ||
            row.main.adjustment != 0) {
            fatal("FATAL: %s state cell %d: the sinit left %08x/%u %08x/%u, the ROM's own records say %08x/0 %08x/0 -- WRONG BYTES\n",
                  name, int(i), row.init.function, static_cast<u32>(row.init.adjustment), row.main.function,
                  static_cast<u32>(row.main.adjustment), record.rom_enter, record.rom_tick);
        }
        row.init.function = word_of(record.host_enter);
        row.main.function = word_of(record.host_tick);
    }
}
template void state_seat_rows<ActorState>(const char*, StateTable<ActorState>&, std::span<const StateSeatRowRecord>);
template void state_seat_rows<ActorStateEx>(const char*, StateTable<ActorStateEx>&,
                                            std::span<const StateSeatRowRecord>);

// ---- The enemy death states ----

namespace {

void seat_death_cell(u32 state, const char* label, StateMemberFn& cell, u32 rom_word, StateEntry* host) {
    const u32 host_word = word_of(host);
    // Has to come before the cartridge comparison, or a second run would abort on its own result.
    // It also accepts a table cell that was copied from a static source already seated.
    if (cell.function == host_word && cell.adjustment == 0) return;
    if (cell.function != rom_word || cell.adjustment != 0) {
        fatal("FATAL: Enemy death state %u (%s): the mount holds %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n",
              state, label, cell.function, cell.adjustment, rom_word);
    }
    cell.function = host_word;
}

}  // namespace

void enemy_death_state_seat(const EnemyDeathStateLists& lists) {
    if (!lists.tick || !lists.enter || !lists.tick_table || !lists.enter_table)
        fatal("the enemy death-state lists are incomplete");
    // Each record serves two cells, its static source and the table cell for the same state.
    // Records are checked state by state, so a bad one at state 5 aborts after states 0 to 4 have
    // been seated.
    for (u32 state = 0; state < kEnemyDeathStates; ++state) {
        const StateSeatAddressRecord& tick = lists.tick[state];
        const StateSeatAddressRecord& enter = lists.enter[state];
        if (!tick.cell || !enter.cell || !tick.host || !enter.host)
            fatal("Enemy death state %u: the seat record names no static source or no host entry", state);
        seat_death_cell(state, "static", *tick.cell, tick.rom_word, tick.host);
        seat_death_cell(state, "table", lists.tick_table[state], tick.rom_word, tick.host);
        seat_death_cell(state, "enter static", *enter.cell, enter.rom_word, enter.host);
        seat_death_cell(state, "enter table", lists.enter_table[state], enter.rom_word, enter.host);
    }
}

void CheckEnemyDeathStates() {
    if (g_death_states_seated) return;
    // Set before the lists are fetched, so absent lists are reported once and not looked up again.
    g_death_states_seated = true;
    const EnemyDeathStateLists* lists = enemy_death_state_lists();
    // Absent lists produce a notice and a return, whereas lists that exist but lack a pointer are
    // fatal in enemy_death_state_seat.
    if (!lists) {
        std::fprintf(stderr,
                     "[seat] the enemy base gives no death-state lists: its death states were not checked, and none "
                     "was seated\n");
        return;
    }
    enemy_death_state_seat(*lists);
}
