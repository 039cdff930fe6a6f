// The key module's (ov089) once block: its static initialiser (the copy of
// the routine records into the routine table; its eight file references are
// the key's row's module data), the check of the table's eight cells and the guard of its two tail
// cells; the key's state seat; and the game's key words. The class is in key.h.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "hosting/seats/seat_services.h"
#include "hosting/units/unit_cells.h"
#include "src/actors/courses/key.h"

namespace {

struct KeyModule {
    KeyGameWords words;
};
VX_IMAGE_BAND_OBJECT(KeyModule, vornax_band_key_module, 256);

// Each cell's name in the module's lines: the variant it serves and its routine.
constexpr const char* kCellLabels[kKeyVariants] = {
    "cec[0] variant0 StepDrop", "cec[1] variant1 StepDrop",         "cec[2] variant2 StepDrop",
    "cec[3] variant3 StepThrownToSpot", "cec[4] variant4 StepDrop", "cec[5] variant5 StepDrop",
    "cec[6] variant6 StepDrop", "cec[7] variant7 StepLastStar"};

constexpr auto kEntries = unit_cell_entries<&Key::StateRoutine, kKeyVariants>;

s32 tail_cell_8(void*) { ov089_tail_cell_trap(8); }
s32 tail_cell_9(void*) { ov089_tail_cell_trap(9); }

u32 word_of(StateEntry* f) { return p32_narrow(reinterpret_cast<const void*>(f)); }

}  // namespace

KeyGameWords& key_game_words() { return vornax_band_key_module.words; }

void ov089_tail_cell_trap(u32 cell) {
    // clang-format off
    std::fprintf(stderr, "UNHOSTED: data_ov089_02132cec[%u] is past the eight cells __sinit_ov089_021328d4 fills. ov089's .bss allows ten, so this cell exists and the ROM never writes it -- see the header of port/unmatched/Ov089_StateDispatch\n", cell);
    // clang-format on
    std::fflush(stderr);
    std::abort();
}

void ov089_tail_guard(StateMemberFn* cells) {
    StateEntry* const traps[kKeyRoutineCells - kKeyVariants] = {&tail_cell_8, &tail_cell_9};
    // clang-format off
    unit_tail_guard("FATAL: ov089 tail cell cec[%u] reads %08x/%d and the ROM never writes it -- the table is longer than ov089's .bss extent says\n", cells, kKeyVariants, traps);
    // clang-format on
}

bool ov089_check_routines() {
    const DataTable<StateMemberFn> table = data_table<StateMemberFn>("key.routines");
    const DataTable<u32> words = data_table<u32>("key.routine_words");
    if (!table.rows || table.count < kKeyRoutineCells || !words.rows || words.count < kKeyVariants) {
        std::fprintf(stderr, "[ov089] this build's tables give no key routine cells: the module's state seat checked none, and seated none\n");
        return false;
    }
    for (u32 i = 0; i < kKeyVariants; ++i) {
        StateMemberFn& cell = table.rows[i];
        if (cell.function != words.rows[i] || cell.adjustment != 0) {
            std::fprintf(stderr, "FATAL: ov089 state %s: the mount holds %08x/%d, the ROM's own record says %08x/0 -- WRONG BYTES\n",
                         kCellLabels[i], cell.function, cell.adjustment, words.rows[i]);
            std::fflush(stderr);
            std::abort();
        }
        cell = {word_of(kEntries[i]), 0};
    }
    ov089_tail_guard(table.rows);
    return true;
}

void key_state_seat(StateTable<StateMemberFn>& table) {
    static StateMemberFn host[kKeyVariants];
    if (table.rows) return;
    ov089_unit_init();
    const DataTable<StateMemberFn> cells = data_table<StateMemberFn>("key.routines");
    bool seated = cells.rows && cells.count >= kKeyRoutineCells;
    for (u32 i = 0; seated && i < kKeyVariants; ++i) seated = state_word_is_host_entry(cells.rows[i].function);
    if (seated) {
        state_table_bind(table, cells.rows);
        return;
    }
    for (u32 i = 0; i < kKeyVariants; ++i) host[i] = {word_of(kEntries[i]), 0};
    state_table_bind(table, host);
}

void ov089_static_init() {
    // The module's layout check and relink ran before, in the actor
    // overlays' mount. The static initialiser: the records copied into the
    // routine table (cell v takes record v).
    const DataTable<StateMemberFn> records = data_table<StateMemberFn>("key.state_records");
    const DataTable<StateMemberFn> table = data_table<StateMemberFn>("key.routines");
    if (records.rows && records.count >= kKeyVariants && table.rows && table.count >= kKeyRoutineCells)
        std::memcpy(table.rows, records.rows, kKeyVariants * sizeof(StateMemberFn));
    ov089_check_routines();
}
