// The cave object module's 19-cell check and the copy of its rows.
#include "src/actors/courses/cave_module_states.h"

#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "hosting/seats/course_cast_entries.h"
#include "hosting/units/unit_states.h"
#include "src/actors/enemy/duskflap.h"
#include "src/actors/enemy/lake_creature_states.h"
#include "src/actors/enemy/masklet.h"

namespace {

struct CaveModuleStates {
    u8 checked;  // the check has run
    u8 pad[3];
};
VX_IMAGE_BAND_OBJECT(CaveModuleStates, vornax_band_cave_module_states, 16);

// The live tables' pairs in the cells' order: row r's enter and tick are
// cells first + 2r and first + 2r + 1.
constexpr u8 kMaskletOrder[8] = {0, 1, 2, 3, 4, 5, 6, 7};
constexpr u8 kDuskflapOrder[8] = {8, 9, 10, 11, 12, 13, 14, 15};

}  // namespace

StateEntry* const kOv065CellEntries[kOv065StateCells] = {
    // 0-7: the masked shooter's rows (shoot, bumped, wander, aim), enter then tick.
    state_method<&daYurei_Bokur_c::EnterShoot>, state_method<&daYurei_Bokur_c::TickShoot>,
    state_method<&daYurei_Bokur_c::EnterBumped>, state_method<&daYurei_Bokur_c::TickBumped>,
    state_method<&daYurei_Bokur_c::EnterWander>, state_method<&daYurei_Bokur_c::TickWander>,
    state_method<&daYurei_Bokur_c::EnterAim>, state_method<&daYurei_Bokur_c::TickAim>,
    // 8-15: the bat's rows (chase, return, hang, drop), enter then tick.
    state_method<&Duskflap::EnterChase>, state_method<&Duskflap::TickChase>,
    state_method<&Duskflap::EnterReturn>, state_method<&Duskflap::TickReturn>,
    state_method<&Duskflap::EnterHang>, state_method<&Duskflap::TickHang>,
    state_method<&Duskflap::EnterDrop>, state_method<&Duskflap::TickDrop>,
    // ---- 16-18: the lake creature's step cells (dip, rise, swim) ----
    &Plesko_DipStep, &Plesko_RiseStep, &Plesko_SwimStep,
    // ---- end of the lake creature's cells ----
};

constinit const UnitCellCheck kOv065Cells = unit_cells_addressed(
    "ov065", "cave.state_cells", "cave.state_words", kOv065StateCells,
    "FATAL: ov065 state %u: the mount holds %08x/%08x, the ROM's own record says %08x/0 -- WRONG BYTES\n");

bool ov065_state_record_checked() { return vornax_band_cave_module_states.checked != 0; }

void ov065_state_record_check() {
    CaveModuleStates& m = vornax_band_cave_module_states;
    if (m.checked) return;
    m.checked = 1;
    unit_cell_check(kOv065Cells, kOv065CellEntries);
}

void cave_module_state_tables() {
    unit_cells_copy(kOv065Cells, "daYurei_Bokur_c", DataKeyFor<void>("masklet.states").index, kMaskletOrder);
    unit_cells_copy(kOv065Cells, "Duskflap", DataKeyFor<void>("duskflap.states").index, kDuskflapOrder);
}

void cave_state_table_seat(StateTable<ActorState>& table, u32 key, StateEntry* const (&entries)[8],
                           ActorState (&host)[4]) {
    if (table.rows) return;
    const DataBound& live = data_bound(key);
    if (ov065_state_record_checked() && live.home && live.size >= sizeof host) {
        state_table_bind(table, reinterpret_cast<ActorState*>(const_cast<u8*>(live.home)));
        return;
    }
    for (u32 i = 0; i < 8; ++i)
        state_cell(host, i) = {p32_narrow(reinterpret_cast<const void*>(entries[i])), 0};
    state_table_bind(table, host);
}
