/*
 * Puts counting wrappers into the minigames' state tables and logs the counts at exit. kTables
 * numbers the cells of all tables in one sequence, and that number selects the counter, the
 * wrapper and the expected cartridge word alike. A class's registration collects its tables into
 * check rows, and seat4_check_pairs compares each pair with the cartridge word before overwriting
 * it. From then on a state call enters its wrapper, which counts and then runs the class's body
 * for that cell.
 */
#include "src/minigames/hosting/seat4.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "hosting/p32.h"
#include "hosting/romdata/game_data.h"
#include "platform/env.h"
#include "platform/fatal.h"
#include "src/minigames/hosting/minigame_game_services.h"

namespace {

using Bodies = const Seat4Body* (*)();

// A census row with what the host needs beside it: the table's key, its
// class's bodies and the class's first cell.
struct Seat4Table {
    Seat4CensusRow row;
    u32 key;
    // A function, not an array, so kTables can be constexpr while the bodies are fetched at the
    // time of a call.
    Bodies bodies;
    // Subtracted from a cell number to index the class's bodies, which run on across its tables:
    // cell 24 of dScMgCurling2_c is body 24 - 17 = 7.
    u32 class_first_cell;
};

// The class name text and the bodies function come from the same token, so a row found by name has
// that class's bodies.
#define VX_SEAT4_TABLE(name, cls, first, cells, class_first) \
    {{name, #cls, first, cells}, DataKeyFor<void>("mg.seat4.table_" name).index, &seat4_bodies_##cls, class_first}

// Each `first` is the sum of the cells before it, as 5 + 4 = 9 for the second dScMgCoin_c table.
// Rows of one class repeat the same class_first.
constexpr Seat4Table kTables[kSeat4Tables] = {
    VX_SEAT4_TABLE("02141708", dScMgBomroom_c, 0, 5, 0),
    VX_SEAT4_TABLE("021417c8", dScMgCoin_c, 5, 4, 5),
    VX_SEAT4_TABLE("021417e8", dScMgCoin_c, 9, 5, 5),
    VX_SEAT4_TABLE("021418c0", dScMgCurling_c, 14, 3, 14),
    VX_SEAT4_TABLE("021419a0", dScMgCurling2_c, 17, 3, 17),
    VX_SEAT4_TABLE("021419b8", dScMgCurling2_c, 20, 4, 17),
    VX_SEAT4_TABLE("021419f8", dScMgCurling2_c, 24, 4, 17),
    VX_SEAT4_TABLE("02141a18", dScMgCurling2_c, 28, 5, 17),
    VX_SEAT4_TABLE("02141f1c", dScMg3DEsp_c, 33, 2, 33),
    VX_SEAT4_TABLE("02141fac", dScMg3DEsp_c, 35, 4, 33),
    VX_SEAT4_TABLE("021421ec", dScMgGarro_c, 39, 3, 39),
    VX_SEAT4_TABLE("0214221c", dScMgGarro_c, 42, 3, 39),
    VX_SEAT4_TABLE("021422bc", dScMgMemory1_c, 45, 4, 45),
    VX_SEAT4_TABLE("02142304", dScMgMemory1_c, 49, 6, 45),
    VX_SEAT4_TABLE("021423c0", dScMgMemory2_c, 55, 4, 55),
    VX_SEAT4_TABLE("02142440", dScMgMemory2_c, 59, 10, 55),
    VX_SEAT4_TABLE("02143020", dScMgSnowball_c, 69, 3, 69),
    VX_SEAT4_TABLE("02143050", dScMgSnowball_c, 72, 4, 69),
    VX_SEAT4_TABLE("02143070", dScMgSnowball_c, 76, 4, 69),
};
#undef VX_SEAT4_TABLE

// Copies the public part of each row into an array of its own, since callers of seat4_census_rows
// step through plain Seat4CensusRow entries.
constexpr std::array<Seat4CensusRow, kSeat4Tables> census_rows() {
    std::array<Seat4CensusRow, kSeat4Tables> rows{};
    for (u32 i = 0; i < kSeat4Tables; ++i) rows[i] = kTables[i].row;
    return rows;
}
constexpr std::array<Seat4CensusRow, kSeat4Tables> kCensusRows = census_rows();

// A gap, an overlap or a wrong total stops the build. Without this, two states could share a
// counter or be checked against another state's word.
constexpr bool rows_cover_every_cell() {
    u32 next = 0;
    for (const Seat4Table& t : kTables) {
        if (t.row.first_cell != next) return false;
        next += t.row.cells;
    }
    return next == kSeat4Cells;
}
static_assert(rows_cover_every_cell(), "the census rows must give each of the 80 cells once, in order");

// Cells whose state has an empty body: slots 2 and 4 of 02141708, slot 0 of
// 021417c8, slot 4 of 02141a18.
constexpr bool cell_is_empty(u32 cell) { return cell == 2 || cell == 4 || cell == 5 || cell == 32; }

// Relies on ascending rows: cell 10 is not below 9 but is below 14, so it belongs to table 2. A
// cell past the last gives kSeat4Tables.
constexpr u32 table_of(u32 cell) {
    for (u32 i = 0; i < kSeat4Tables; ++i)
        if (cell < kTables[i].row.first_cell + kTables[i].row.cells) return i;
    return kSeat4Tables;
}

u32 g_counts[kSeat4Cells];
bool g_report_registered;

// One instance per cell, because a state call passes just the object and the record and cannot say
// which cell it came through.
template <u32 Cell> void seat4_cell(void* object, s32 record) {
    // Counted before the body is looked up, so empty states and states without a body show in the
    // census too.
    ++g_counts[Cell];
    if constexpr (cell_is_empty(Cell)) {
        return;
    } else {
        constexpr Seat4Table t = kTables[table_of(Cell)];
        const Seat4Body* bodies = t.bodies();
        if (Seat4Body body = bodies ? bodies[Cell - t.class_first_cell] : nullptr) body(object, record);
    }
}

using Wrapper = void (*)(void*, s32);
// Expands in index order, so kWrappers[n] is the wrapper that counts cell n.
template <std::size_t... C> constexpr std::array<Wrapper, sizeof...(C)> wrappers(std::index_sequence<C...>) {
    return {&seat4_cell<static_cast<u32>(C)>...};
}
constexpr std::array<Wrapper, kSeat4Cells> kWrappers = wrappers(std::make_index_sequence<kSeat4Cells>{});

void report_at_exit() { seat4_census_report(); }

// Builds the rows of one class's tables and runs the check over them.
void register_class(const char* class_name) {
    const DataTable<u32> words = data_table<u32>(DataKeyFor<u32>("mg.seat4.words"));
    // Sized for the largest class: dScMgCurling2_c has 3 + 4 + 4 + 5 = 16 cells. A class with more
    // needs a larger array.
    Seat4CheckRow rows[16];
    u32 count = 0;
    for (const Seat4Table& t : kTables) {
        if (std::string_view(t.row.class_name) != class_name) continue;
        const DataBound& b = data_bound(t.key);
        // Tested for the whole table before any row is added, so a table is either passed to the
        // check complete or left alone. The class's other tables still go on.
        if (!b.home || b.size < t.row.cells * sizeof(Seat4Pair) || words.count < t.row.first_cell + t.row.cells) {
            std::fprintf(stderr, "  [seat4] %s state table %s: not in this build's tables, left unseated\n", class_name,
                         t.row.table_name);
            continue;
        }
        auto* table = reinterpret_cast<Seat4Pair*>(b.home);
        // The slot `c` counts within the table, while the word and the wrapper are found by the
        // census-wide cell number.
        for (u32 c = 0; c < t.row.cells; ++c)
            rows[count++] = {table, t.row.table_name, c, words[t.row.first_cell + c],
                             seat4_cell_entry(t.row.first_cell + c)};
    }
    // Runs even with no rows, which still registers the exit report.
    seat4_check_pairs(class_name, rows, count);
}

// The nine registrations' latches, in the order of their classes below.
bool g_registered[9];
// A second run would find wrapper words where the check expects cartridge words and end in the
// fatal error, hence the latch.
void register_once(u32 k, const char* class_name) {
    if (g_registered[k]) return;
    g_registered[k] = true;
    register_class(class_name);
}

}  // namespace

const Seat4CensusRow* seat4_census_rows() { return kCensusRows.data(); }
u32 seat4_cell_count(u32 cell) { return cell < kSeat4Cells ? g_counts[cell] : 0; }
u32 seat4_cell_entry(u32 cell) {
    return cell < kSeat4Cells ? p32_narrow(reinterpret_cast<const void*>(kWrappers[cell])) : 0;
}

void seat4_check_pairs(const char* class_name, const Seat4CheckRow* rows, u32 count) {
    // Latched because nine classes come through here, and each further handler would append the
    // whole census again.
    if (!g_report_registered) {
        g_report_registered = true;
        std::atexit(&report_at_exit);
    }
    for (u32 i = 0; i < count; ++i) {
        const Seat4CheckRow& r = rows[i];
        Seat4Pair& pair = r.table[r.slot];
        if (pair.function != r.cartridge || pair.adjustment != 0)
            fatal("FATAL: %s state table %s slot %u: the sinit left %08x/%d, the ROM's own pairs say %08x/0 -- WRONG BYTES\n",
                  class_name, r.table_name, r.slot, pair.function, pair.adjustment, r.cartridge);
        // Only the function word changes; the adjustment has just been found to be 0 and stays so.
        pair.function = r.host;
    }
}

void seat4_register_dScMgBomroom_c() { register_once(0, "dScMgBomroom_c"); }
void seat4_register_dScMgCoin_c() { register_once(1, "dScMgCoin_c"); }
void seat4_register_dScMgCurling_c() { register_once(2, "dScMgCurling_c"); }
void seat4_register_dScMgCurling2_c() { register_once(3, "dScMgCurling2_c"); }
void seat4_register_dScMg3DEsp_c() { register_once(4, "dScMg3DEsp_c"); }
void seat4_register_dScMgGarro_c() { register_once(5, "dScMgGarro_c"); }
void seat4_register_dScMgMemory1_c() { register_once(6, "dScMgMemory1_c"); }
void seat4_register_dScMgMemory2_c() { register_once(7, "dScMgMemory2_c"); }
void seat4_register_dScMgSnowball_c() { register_once(8, "dScMgSnowball_c"); }

void seat4_census_report() {
    const char* path = env_get("VORNAX_SEAT4_LOG");
    if (!path || !*path) return;
    const char* scene = env_get("VORNAX_SCENE");
    // Append mode keeps the lines of earlier runs, and the scene field tells the runs apart.
    std::FILE* f = std::fopen(path, "a");
    if (!f) return;
    for (const Seat4CensusRow& row : kCensusRows) {
        // `live` counts the cells entered at least once and `routed` sums the calls: hits of 3,0,2
        // give live=2 and routed=5.
        u32 live = 0, routed = 0;
        for (u32 c = 0; c < row.cells; ++c) {
            const u32 n = g_counts[row.first_cell + c];
            live += n != 0;
            routed += n;
        }
        std::fprintf(f, "seat4 scene=%s table=%s class=%s cells=%u live=%u routed=%u hits=", scene ? scene : "?",
                     row.table_name, row.class_name, row.cells, live, routed);
        for (u32 c = 0; c < row.cells; ++c) std::fprintf(f, "%s%u", c ? "," : "", g_counts[row.first_cell + c]);
        std::fputc('\n', f);
    }
    std::fclose(f);
}
