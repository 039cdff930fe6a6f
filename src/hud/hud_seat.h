// The HUD's and the minimap's process tables (18 slots), their factories and
// their rows of the host's actor table. Every slot left unhosted is a trap:
// "FATAL: %s vtable slot %d (%s) is not hosted".
#pragma once

#include "hosting/seats/slots.h"
#include "hosting/units/hosting_unit.h"

struct fBase_c;

// All 18 slots the traps.
void HudVtable_InitDefaults(ProcessSeat& seat);
// The HUD's table (and the trap table before it), then overlay 1's data.
void Hud_SeatVtable();
void Minimap_SeatVtable();
const ProcessSeat& hud_table();
const ProcessSeat& minimap_table();
// The factories of rows 334 ("HUD") and 335 ("MINIMAP"): the process record
// on the game heap with the seated table; null when the heap has no room.
fBase_c* hud_factory();
fBase_c* minimap_factory();
inline constexpr u16 kHudClassId = 334, kMinimapClassId = 335;

// Whether a HUD process stands in the scene tree.
bool hud_process_present();

// The two rows of the registry: each process's factory and table builder.
struct Hud_row : UnitRow {
    static constexpr UnitId ids[] = {{kHudClassId, "HUD", true}};
    static constexpr auto factory = &hud_factory;
    static constexpr auto seat_builder = &Hud_SeatVtable;
};
struct Minimap_row : UnitRow {
    static constexpr UnitId ids[] = {{kMinimapClassId, "MINIMAP", true}};
    static constexpr auto factory = &minimap_factory;
    static constexpr auto seat_builder = &Minimap_SeatVtable;
};
