// The desert course's modules' once blocks, cell checks and traps; the rows
// are in desert_units.h.
#include "src/actors/courses/desert_units.h"

#include <cstdio>
#include <cstdlib>

#include "hosting/image_band.h"
#include "hosting/modules/module_data.h"
#include "hosting/seats/actor_tables.h"
#include "hosting/seats/seat_services.h"
#include "src/actors/courses/module_file_refs.h"

namespace {

constexpr int kBossModule = 66;
constexpr int kCubeModule = 92;
constexpr int kCactusModule = 96;

struct DesertModules {
    ModuleFileRef boss[kOv066FileRefs];
    ModuleFileRef cube[kOv092FileRefs];
    ModuleFileRef cactus[kOv096FileRefs];
    u8 boss_files;   // ov066's static initialiser has run
    u8 boss_cells;   // the boss's cell check has run
    u8 cube_once;    // ov092's once block has run
    u8 cactus_once;  // ov096's once block has run
    u8 boss_built, cube_built, cactus_built, pad;
};
VX_IMAGE_BAND_OBJECT(DesertModules, vornax_band_desert_modules, 640);

// The text ov066's traps hand to the quarantine.
char g_ov066_reason[128];

constexpr auto kPalmaroEntries = unit_cell_entries<&Palmaro::StateRoutine, 2 * kPalmaroStateCells>;
constexpr auto kZorboxEntries = unit_cell_entries<&Zorbox::StateRoutine, kZorboxStateRecords>;
constexpr auto kPricktonEntries = unit_cell_entries<&daKakut_c::StateRoutine, kPricktonStateRecords>;

// The state order of a module's copy: for each cell, the record it takes.
// Null (with one line) when the tables give none or a record past `records`.
const u8* state_order(const char* unit, u32 key, u32 cells, u32 records) {
    const DataBound& b = data_bound(key);
    if (!b.home || b.size < cells) {
        std::fprintf(stderr, "[%s] this build's tables give no %s state order: the module's initialiser copied no "
                             "state cells\n",
                     unit, unit);
        return nullptr;
    }
    for (u32 i = 0; i < cells; ++i)
        if (b.home[i] >= records) {
            std::fprintf(stderr, "[%s] the state order's cell %u names record %u of %u: the module's initialiser "
                                 "copied no state cells\n",
                         unit, i, b.home[i], records);
            return nullptr;
        }
    return b.home;
}

// The records of a module once seated, and its state table, both as the
// tables give them (null when too short).
template <class T> T* bound_rows(u32 key, u32 count) {
    const DataBound& b = data_bound(key);
    return b.home && b.size >= count * sizeof(T) ? reinterpret_cast<T*>(b.home) : nullptr;
}

}  // namespace

extern const UnitCellCheck kPalmaroCells = {
    "ov066", DataKeyFor<void>("palmaro.states").index, DataKeyFor<void>("palmaro.state_words").index, kNoCellKey,
    2 * kPalmaroStateCells, CellLine::Rows,
    "FATAL: Palmaro state cell %d: the sinit left %08x/%u %08x/%u, the ROM's own records say %08x/0 %08x/0 -- WRONG BYTES\n",
    nullptr};

extern const UnitCellCheck kZorboxRecords = {
    "ov092",
    DataKeyFor<void>("zorbox.state_records").index,
    DataKeyFor<void>("ov092.state_seat_words").index,
    DataKeyFor<void>("ov092.state_labels").index,
    kZorboxStateRecords,
    CellLine::Labelled,
    "FATAL: ov092 state seat %s: mounted fn word reads 0x%08x, the ROM says 0x%08x\n",
    "FATAL: ov092 state seat %s: delta word is 0x%08x, every ov092 PMF record's delta is 0 in the ROM\n"};

extern const UnitCellCheck kPricktonRecords = {
    "ov096",
    DataKeyFor<void>("prickton.state_records").index,
    DataKeyFor<void>("ov096.state_seat_words").index,
    DataKeyFor<void>("ov096.state_labels").index,
    kPricktonStateRecords,
    CellLine::Labelled,
    "FATAL: ov096 state seat %s: mounted fn word reads 0x%08x, the ROM says 0x%08x\n",
    "FATAL: ov096 state seat %s: delta word is 0x%08x, every ov096 PMF record's delta is 0 in the ROM\n"};

// ---- ov066 ----

void ov066_module_setup() {
    DesertModules& m = vornax_band_desert_modules;
    if (m.boss_files) return;
    m.boss_files = 1;
    m.boss_built = module_file_refs_build("ov066", DataKeyFor<void>("ov066.file_ids").index, m.boss, kOv066FileRefs) != 0;
}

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
    StateEntry* const traps[2] = {&tail_cell_9, &tail_cell_10};
    for (u32 i = kZorboxStateRecords; i < kZorboxStateCells; ++i) {
        StateMemberFn& cell = cells[i];
        if (cell.function != 0 || cell.adjustment != 0) {
            // clang-format off
            std::fprintf(stderr, "FATAL: ov092 tail cell [%u] reads %08x/%08x and the ROM never writes it -- the table is longer than ov092's .bss extent says\n", i, cell.function, static_cast<u32>(cell.adjustment));
            // clang-format on
            std::fflush(stderr);
            std::abort();
        }
        cell = {p32_narrow(reinterpret_cast<const void*>(traps[i - kZorboxStateRecords])), 0};
    }
}

void ov092_unit_init() {
    DesertModules& m = vornax_band_desert_modules;
    if (m.cube_once) return;
    m.cube_once = 1;
    module_check_and_relink(kCubeModule);
    seat_shared_actor_base_tables();
    const bool seated = unit_cell_check(kZorboxRecords, kZorboxEntries);
    auto* table = bound_rows<StateMemberFn>(DataKeyFor<void>("zorbox.states").index, kZorboxStateCells);
    auto* records = bound_rows<StateMemberFn>(kZorboxRecords.cells, kZorboxStateRecords);
    if (seated && table) {
        ov092_tail_guard(table);
        if (const u8* order = state_order("ov092", DataKeyFor<void>("ov092.state_order").index, kZorboxStateRecords,
                                          kZorboxStateRecords))
            for (u32 s = 0; s < kZorboxStateRecords; ++s) table[s] = records[order[s]];
    }
    m.cube_built = module_file_refs_build("ov092", DataKeyFor<void>("ov092.file_ids").index, m.cube, kOv092FileRefs) != 0;
}

// ---- ov096 ----

void ov096_unit_init() {
    DesertModules& m = vornax_band_desert_modules;
    if (m.cactus_once) return;
    m.cactus_once = 1;
    module_check_and_relink(kCactusModule);
    const bool seated = unit_cell_check(kPricktonRecords, kPricktonEntries);
    auto* rows = bound_rows<ActorState>(DataKeyFor<void>("prickton.states").index, kPricktonStateRows);
    auto* records = bound_rows<StateMemberFn>(kPricktonRecords.cells, kPricktonStateRecords);
    if (seated && rows) {
        if (const u8* order = state_order("ov096", DataKeyFor<void>("ov096.state_order").index,
                                          2 * kPricktonStateRows, kPricktonStateRecords))
            for (u32 c = 0; c < 2 * kPricktonStateRows; ++c)
                (c % 2 ? rows[c / 2].main : rows[c / 2].init) = records[order[c]];
    }
    m.cactus_built = module_file_refs_build("ov096", DataKeyFor<void>("ov096.file_ids").index, m.cactus, kOv096FileRefs) != 0;
}

s32 ov096_render_daKakut_c(daKakut_c* self) {
    if (self->actorFlags & 0x40000) return 1;
    actor_probe_report("PRICKTON", &self->model);
    return self->Render();
}

SharedFilePtr* desert_module_file(int module, u32 index) {
    DesertModules& m = vornax_band_desert_modules;
    switch (module) {
    case kBossModule: return m.boss_built && index < kOv066FileRefs ? &m.boss[index].ref : nullptr;
    case kCubeModule: return m.cube_built && index < kOv092FileRefs ? &m.cube[index].ref : nullptr;
    case kCactusModule: return m.cactus_built && index < kOv096FileRefs ? &m.cactus[index].ref : nullptr;
    default: return nullptr;
    }
}
