/*
 * Compares state pairs in the game's data with the console addresses that check records expect,
 * then overwrites each matching word with its host entry. mg_run_check first resolves the records
 * of all its groups into pointers, names and host entries, and only then walks the good groups, so
 * a group with a bad record is left out before anything is written. A record that does not fit
 * drops its group with a note on stderr, while a pair whose bytes differ ends the process.
 */
#include "hosting/states/mg_state_checks.h"

#include <cstdio>
#include <string>
#include <vector>

#include "hosting/romdata/game_data.h"
#include "hosting/states/line_format.h"
#include "hosting/states/mg_state_census.h"

namespace {

// clang-format off: each line whole, as it is printed.
constexpr const char* kFrameworkTableLine =
    "FATAL: dScMgBase_c framework table %s slot %u: the sinit left %08x/%d, the ROM's own pairs say %08x/0 -- WRONG BYTES\n";
constexpr const char* kSinitTableLine =
    "FATAL: dScMgBase_c framework table data_ov004_%s slot %u: __sinit_ov004_020b955c left %08x/%d, the ROM's own source pair says %08x/0 -- WRONG BYTES\n";
constexpr const char* kMinigameTableLine =
    "FATAL: %s state table %s slot %u: the sinit left %08x/%d, the ROM's own pairs say %08x/0 -- WRONG BYTES\n";
constexpr const char* kPairGlobalLine =
    "FATAL: dScMgBase_c pair global data_ov004_%s: the mount holds %08x/%d, the ROM's own bytes say %08x/0 -- WRONG BYTES\n";
// clang-format on
static_assert(format_conversions_are(kFrameworkTableLine, "suxdx"));
// The letters follow the arguments passed in mg_check_table_rows: name s, slot u, function x,
// adjustment d, expected x. The /0 in the text is literal and takes no argument.
static_assert(format_conversions_are(kSinitTableLine, "suxdx"));
static_assert(format_conversions_are(kMinigameTableLine, "ssuxdx"));
static_assert(format_conversions_are(kPairGlobalLine, "sxdx"));

MgSeatKind seat_kind(MgCheckForm form) {
    switch (form) {
    case MgCheckForm::sinit_table: return MgSeatKind::message_table;
    case MgCheckForm::pair_global: return MgSeatKind::pair_global;
    // Both the framework's effect tables and a minigame's own tables count as plain table seats.
    default: return MgSeatKind::table;
    }
}

// The name text a row of the form prints: the framework's effect tables by
// their whole data name, the message tables and pairs by the address the line
// puts after "data_ov004_", a minigame's tables by their overlay-6 data name.
std::string name_of(MgCheckForm form, u32 address) {
    // The longest text is 11 characters of prefix and 8 hex digits, 19 in all, so it fits with its
    // terminator.
    char text[32];
    switch (form) {
    case MgCheckForm::framework_table: std::snprintf(text, sizeof text, "data_ov004_%08x", address); break;
    case MgCheckForm::minigame_table: std::snprintf(text, sizeof text, "data_ov006_%08x", address); break;
    default: std::snprintf(text, sizeof text, "%08x", address); break;
    }
    return text;
}

// The pair at `address` + 8 x `slot` in the game's data, or null when the
// game's data holds no whole pair there.
MgStateTableEntry* pair_at(u32 address, u32 slot) {
    // Keeps 8 x (slot + 1) far inside 32 bits; the largest slot allowed needs 0x80000 bytes.
    if (slot > 0xffffu) return nullptr;
    auto* table = static_cast<u8*>(game_data_at(address));
    if (!table) return nullptr;
    const GameDataSpan span = game_data_span(table);
    // The bytes left from the table to the end of its span must cover the whole pair: slot 2 needs
    // 24.
    if (!span.begin || span.end < table || static_cast<std::size_t>(span.end - table) < 8u * (slot + 1u)) return nullptr;
    return reinterpret_cast<MgStateTableEntry*>(table + 8u * slot);
}

void rows_missing_note() {
    static bool said = false;
    if (said) return;
    said = true;
    std::fprintf(stderr,
                 "[scene] this build's tables carry no minigame state check rows: those tables were not checked "
                 "against the cartridge, and not seated\n");
}

struct Resolved {
    const MgCheckGroup* group;
    std::vector<MgTableCheckRow> tables;
    std::vector<MgPairCheckRow> pairs;
    std::vector<std::string> names;
};

// The group's rows in the game's data, or false after its one line.
bool resolve(const MgCheckGroup& g, Resolved& out) {
    const DataBound& b = data_bound(g.records);
    if (!b.home) {
        rows_missing_note();
        return false;
    }
    const char* key = data_key_name(g.records);
    const u32 count = b.size / u32(sizeof(MgCheckRecord));
    // The remainder is tested as well because the division drops it: 120 bytes also give 7 rows of
    // 16, with 8 bytes left over.
    if (count != g.rows || b.size % sizeof(MgCheckRecord) != 0) {
        std::fprintf(stderr, "[scene] %s: the build's tables give %u bytes of check rows, the game has %u rows of 16: not checked, not seated\n",
                     key, b.size, g.rows);
        return false;
    }
    const auto* records = reinterpret_cast<const MgCheckRecord*>(b.home);
    out.group = &g;
    out.names.reserve(count);
    for (u32 i = 0; i < count; ++i) {
        const MgCheckRecord& r = records[i];
        const bool pair_form = g.form == MgCheckForm::pair_global;
        MgStateTableEntry* at = pair_at(r.address, pair_form ? 0 : r.slot);
        // One bad row refuses the whole group, and since resolving writes nothing to the game's
        // data, the group's other pairs stay as they were.
        if (!at || r.seat >= g.seats.size() || !g.seats[r.seat] || (pair_form && r.slot != 0) ||
            (g.seat_is_row && r.seat != i)) {
            std::fprintf(stderr,
                         "[scene] %s row %u (%08x slot %u, host entry %u) lies outside the game's data or names no "
                         "host entry: not checked, not seated\n",
                         key, i, r.address, r.slot, r.seat);
            return false;
        }
        out.names.push_back(name_of(g.form, r.address));
        // A table row keeps the table's start, since the check indexes it by slot: for slot 3 the
        // pair lies 24 bytes in, and the same 24 are taken off again.
        if (pair_form)
            out.pairs.push_back({at, nullptr, r.expected, g.seats[r.seat]});
        else
            out.tables.push_back({reinterpret_cast<MgStateTableEntry*>(reinterpret_cast<u8*>(at) - 8u * r.slot),
                                  nullptr, r.slot, r.expected, g.seats[r.seat]});
    }
    // Names are pointed to only once the list is complete, because a string moved by a growing
    // list could leave its row with a stale pointer. The strings live in Resolved, which must
    // outlast the check.
    for (u32 i = 0; i < count; ++i) {
        if (g.form == MgCheckForm::pair_global)
            out.pairs[i].name = out.names[i].c_str();
        else
            out.tables[i].name = out.names[i].c_str();
    }
    return true;
}

}  // namespace

void mg_check_table_rows(MgCheckForm form, const char* class_name, std::span<const MgTableCheckRow> rows) {
    for (const MgTableCheckRow& row : rows) {
        MgStateTableEntry& entry = row.table[row.slot];
        if (entry.function != row.expected || entry.adjustment != 0) {
            // No case needs a break, as fatal_table_line does not return.
            switch (form) {
            case MgCheckForm::framework_table:
                fatal_table_line(kFrameworkTableLine, row.name, row.slot, entry.function, entry.adjustment, row.expected);
            case MgCheckForm::sinit_table:
                fatal_table_line(kSinitTableLine, row.name, row.slot, entry.function, entry.adjustment, row.expected);
            case MgCheckForm::minigame_table:
                fatal_table_line(kMinigameTableLine, class_name ? class_name : "?", row.name, row.slot, entry.function,
                                 entry.adjustment, row.expected);
            case MgCheckForm::pair_global:
                fatal_table_line(kPairGlobalLine, row.name, entry.function, entry.adjustment, row.expected);
            }
        }
        // This replaces the word just compared, so a slot must be named by one row and checked
        // once: a second comparison would meet the host word, not the console address.
        entry.function = mg_entry_word(row.host);
        mg_census_note_seat(seat_kind(form));
    }
}

void mg_check_pair_rows(std::span<const MgPairCheckRow> rows) {
    for (const MgPairCheckRow& row : rows) {
        MgStateTableEntry& pair = *row.pair;
        if (pair.function != row.expected || pair.adjustment != 0)
            fatal_table_line(kPairGlobalLine, row.name, pair.function, pair.adjustment, row.expected);
        pair.function = mg_entry_word(row.host);
        mg_census_note_seat(MgSeatKind::pair_global);
    }
}

void mg_run_check(bool& latch, std::span<const MgCheckGroup> groups) {
    if (latch) return;
    // Set before the work, so a group refused below is not tried again.
    latch = true;
    std::vector<Resolved> resolved(groups.size());
    std::vector<bool> good(groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i) good[i] = resolve(groups[i], resolved[i]);
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (!good[i]) continue;
        const MgCheckGroup& g = groups[i];
        if (g.form == MgCheckForm::pair_global)
            mg_check_pair_rows(resolved[i].pairs);
        else
            mg_check_table_rows(g.form, g.class_name, resolved[i].tables);
    }
}
