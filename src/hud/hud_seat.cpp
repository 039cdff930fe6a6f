/*
 * Builds the process tables through which the HUD and the minimap run, and creates the processes
 * bound to them. Each main table starts as traps, takes the shared process entries for most slots,
 * then the class's own wrappers, which cast the untyped process pointer and call into Hud or
 * Minimap. The builders fill the same file-wide tables that the factories bind, so a builder
 * belongs before its factory. A separate query walks the scene tree for a HUD process.
 */
#include "src/hud/hud_seat.h"

#include <new>

#include "hosting/modules/module_data.h"
#include "hosting/seats/traps.h"
#include "src/framework/fbase.h"
#include "src/framework/heap.h"
#include "src/framework/process_list.h"
#include "src/hud/hud.h"
#include "src/hud/hud_services.h"
#include "src/hud/minimap.h"

namespace {

using namespace slot;

// The trap table before each class's table, and the tables.
ProcessSeat g_hud_before, g_hud, g_map_before, g_map;

// The graphics load's result becomes the init result, whereas map_init reports 1 whatever happens.
s32 hud_init(void* self) { return Hud_LoadGraphics(static_cast<HudProcess*>(self)); }
s32 hud_behavior(void* self) {
    Hud::Behavior(static_cast<HudProcess*>(self));
    return 1;
}
s32 hud_render(void* self) { return Hud::RenderHosted(static_cast<HudProcess*>(self)); }
s32 map_init(void* self) {
    Minimap::InitResources(static_cast<MinimapProcess*>(self));
    return 1;
}
s32 map_behavior(void* self) {
    Minimap::Behavior(static_cast<MinimapProcess*>(self));
    return 1;
}
s32 map_render(void* self) { return Minimap::RenderHosted(static_cast<MinimapProcess*>(self)); }

// Slots 0, 6 and 9 the class's own, 3 and 12 the shared no-ops, 13 and 14
// left as traps, the rest dBase_c's.
void seat(ProcessSeat& before, ProcessSeat& table, InitResources::entry_type* init, Behavior::entry_type* behavior,
          Render::entry_type* render) {
    // The traps must go in first, since they write all 18 slots and would wipe out entries placed
    // earlier.
    HudVtable_InitDefaults(table);
    HudVtable_InitDefaults(before);
    ProcessSeat shared{};
    dbase_seat_defaults(shared);
    for (int k : {1, 2, 4, 5, 7, 8, 10, 11, 15, 16, 17}) table.word[k] = shared.word[k];
    table.put<InitResources>(init);
    table.put<CleanupResources>(returns<CleanupResources, 1>);
    table.put<Behavior>(behavior);
    table.put<Render>(render);
    table.put<OnPendingDestroy>(empty<OnPendingDestroy>);
}

template <class Record> fBase_c* create(const ProcessSeat& table) {
    void* block = Memory::operator_new(sizeof(Record));
    if (!block) return nullptr;
    // The block has room for the whole Record, but only the fBase_c at its start is constructed;
    // the fields after it get no values here.
    fBase_c* process = new (block) fBase_c;
    seat_bind(process, table);
    return process;
}

}  // namespace

void HudVtable_InitDefaults(ProcessSeat& seat) {
    const ProcessSeat& traps = process_slot_trap_table();
    for (int k = 0; k < 18; ++k) seat.word[k] = traps.word[k];
}

void Hud_SeatVtable() {
    seat(g_hud_before, g_hud, &hud_init, &hud_behavior, &hud_render);
    Ov001_FillAndRelink();
}

void Minimap_SeatVtable() { seat(g_map_before, g_map, &map_init, &map_behavior, &map_render); }

const ProcessSeat& hud_table() { return g_hud; }
const ProcessSeat& minimap_table() { return g_map; }

fBase_c* hud_factory() { return create<HudProcess>(g_hud); }
fBase_c* minimap_factory() { return create<MinimapProcess>(g_map); }

bool hud_process_present() {
    const ProcessTree* tree = ProcessManager::SceneTree();
    // Bounded: a damaged tree cannot keep the walk going.
    int left = 4096;
    // Nodes without an owner are passed over. After 4096 nodes the walk ends and the answer is
    // false, even if a HUD stands further on.
    for (const ProcessTreeNode* n = tree ? tree->root.get() : nullptr; n && left > 0; n = ProcessTree::Next(n), --left) {
        if (const fBase_c* owner = n->owner.get(); owner && owner->profileId == kHudClassId) return true;
    }
    return false;
}
