// The water enemies' family (`Ripplet`, "RIPPLET", actor 230, with BlubFin,
// Shark, MantaRay and WaterRing), whose classes share one state change routine.
// The family is not built yet; its row is marked unbuilt, and that routine,
// which a C entry calls by name, is its idle member (ripplet.cpp).
//
// Start: none. Stop: none. State: none. Game thread only.
#pragma once

#include "hosting/units/hosting_unit.h"

// Its actors are not hosted yet (the row lists no id).
struct Ripplet_row : UnitRow {
    static constexpr Unbuilt unbuilt{"Ripplet"};
};
