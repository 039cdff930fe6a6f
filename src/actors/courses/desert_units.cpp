// The desert course's modules' once blocks, cell checks and traps; the rows
// are in desert_units.h.
#include "src/actors/courses/desert_units.h"

#include <cstdio>
#include <cstdlib>

#include "hosting/image_band.h"
#include "hosting/modules/module_data.h"
#include "hosting/seats/actor_tables.h"
#include "hosting/seats/seat_services.h"

namespace {

struct DesertModules {
    u8 boss_cells;  // the boss's cell check has run
};
VX_IMAGE_BAND_OBJECT(DesertModules, vornax_band_desert_modules, 16);

// The text ov066's traps hand to the quarantine.
char g_ov066_reason[128];

constexpr auto kPalmaroEntries = idle_cells<Palmaro_row, 2 * kPalmaroStateCells>;
constexpr auto kZorboxEntries = idle_cells<Zorbox_row, kZorboxStateRecords>;
constexpr auto kPricktonEntries = idle_cells<daKakut_c_row, kPricktonStateRecords>;

// The cube's nine constant state records, in address order, each named by
// its address and the state it serves; the static initialiser copies into
// state s the record kZorboxStateOrder[s].
constexpr const char* kZorboxLabels[kZorboxStateRecords] = {
    "zorbox/02132240 state3", "zorbox/02132248 state6", "zorbox/02132250 state4",
    "zorbox/02132258 state2", "zorbox/02132260 state5", "zorbox/02132268 state0",
    "zorbox/02132270 state8", "zorbox/02132278 state7", "zorbox/02132280 state1"};
constexpr u8 kZorboxStateOrder[kZorboxStateRecords] = {5, 8, 3, 0, 2, 4, 1, 7, 6};

// The cactus's twelve state records, in address order, each named by its
// address and the row and half it serves; the static initialiser copies into
// pair c of the six rows (enter then tick by row) the record
// kPricktonStateOrder[c].
constexpr const char* kPricktonLabels[kPricktonStateRecords] = {
    "prickton/02137920 state2 tick",  "prickton/02137928 state1 tick", "prickton/02137930 state2 enter",
    "prickton/02137938 state4 enter", "prickton/02137940 state0 tick", "prickton/02137948 state0 enter",
    "prickton/02137950 state1 enter", "prickton/02137958 state5 tick", "prickton/02137960 state5 enter",
    "prickton/02137968 state4 tick",  "prickton/02137970 state3 tick", "prickton/02137978 state3 enter"};
constexpr u8 kPricktonStateOrder[2 * kPricktonStateRows] = {5, 4, 6, 1, 2, 0, 11, 10, 3, 9, 8, 7};

}  // namespace

constinit const UnitCellCheck kPalmaroCells = unit_cells_by_rows(
    "ov066", "palmaro.states", "palmaro.state_words", 2 * kPalmaroStateCells,
    "FATAL: Palmaro state cell %d: the sinit left %08x/%u %08x/%u, the ROM's own records say %08x/0 %08x/0 -- WRONG BYTES\n");

constinit const UnitCellCheck kZorboxRecords = unit_cells_labelled(
    "ov092", "zorbox.state_records", "ov092.state_seat_words", kZorboxLabels, kZorboxStateRecords,
    {"FATAL: ov092 state seat %s: mounted fn word reads 0x%08x, the ROM says 0x%08x\n",
     "FATAL: ov092 state seat %s: delta word is 0x%08x, every ov092 PMF record's delta is 0 in the ROM\n"});

constinit const UnitCellCheck kPricktonRecords = unit_cells_labelled(
    "ov096", "prickton.state_records", "ov096.state_seat_words", kPricktonLabels, kPricktonStateRecords,
    {"FATAL: ov096 state seat %s: mounted fn word reads 0x%08x, the ROM says 0x%08x\n",
     "FATAL: ov096 state seat %s: delta word is 0x%08x, every ov096 PMF record's delta is 0 in the ROM\n"});

// ---- ov066 ----

void Palmaro_CheckStateCells() {
    DesertModules& m = vornax_band_desert_modules;
    if (m.boss_cells) return;
    m.boss_cells = 1;
    unit_cell_check(kPalmaroCells, kPalmaroEntries);
}

void ov066_unhosted_slot(void* object, int slot) {
    const u32 id = object ? process_profile_id(object) : 0;
    const char* name = actor_class_name(id);
    const char* text = slot == 13 ? "vtable slot 13 fBase_c::Virtual34(u32,u32)"
                                  : "vtable slot 14 fBase_c::Virtual38(u32,u32)";
    std::fprintf(stderr, "UNHOSTED: %s is not hosted (actor id %u %s, phase %d, spawn step %d)\n", text, id, name,
                 static_cast<int>(process_phase()), static_cast<int>(spawn_step()));
    std::fflush(stderr);
    std::snprintf(g_ov066_reason, sizeof g_ov066_reason, "unhosted %s on id %u %s", text, id, name);
    actor_quarantine_msg(object, g_ov066_reason);
}

// ---- ov092 ----

void ov092_tail_cell_trap(u32 cell) {
    // clang-format off
    std::fprintf(stderr, "UNHOSTED: data_ov092_02132568[%u] is past the nine cells __sinit_ov092_021320cc fills. ov092's .bss allows eleven, so this cell exists and the ROM never writes it -- see port/unmatched/Zorbox_HostSites\n", cell);
    // clang-format on
    std::fflush(stderr);
    std::abort();
}

namespace {
s32 tail_cell_9(void*) { ov092_tail_cell_trap(9); }
s32 tail_cell_10(void*) { ov092_tail_cell_trap(10); }
}  // namespace

void ov092_tail_guard(StateMemberFn* cells) {
    StateEntry* const traps[kZorboxStateCells - kZorboxStateRecords] = {&tail_cell_9, &tail_cell_10};
    // clang-format off
    unit_tail_guard("FATAL: ov092 tail cell [%u] reads %08x/%08x and the ROM never writes it -- the table is longer than ov092's .bss extent says\n", cells, kZorboxStateRecords, traps);
    // clang-format on
}

void ov092_state_seat() {
    if (unit_cell_check(kZorboxRecords, kZorboxEntries)) {
        const DataTable<StateMemberFn> table = data_table<StateMemberFn>("zorbox.states");
        if (table.count >= kZorboxStateCells) ov092_tail_guard(table.rows);
        unit_cells_copy(kZorboxRecords, "Zorbox", DataKeyFor<void>("zorbox.states").index, kZorboxStateOrder);
    }
}

// ---- ov096 ----

void ov096_state_seat() {
    if (unit_cell_check(kPricktonRecords, kPricktonEntries))
        unit_cells_copy(kPricktonRecords, "daKakut_c", DataKeyFor<void>("prickton.states").index, kPricktonStateOrder);
}

s32 ov096_render_daKakut_c(daKakut_c* self) {
    if (self->actorFlags & 0x40000) return 1;
    actor_probe_report("PRICKTON", &self->model);
    return idle_entry<daKakut_c_row, slot::Render>(self);
}
