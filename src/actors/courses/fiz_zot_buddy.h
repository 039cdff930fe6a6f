// The FizZot buddy (`FizZotBuddy`, "FIZ_ZOT_BUDDY", actor 181): the friendly
// walking bomb of the first courses that talks to a player and, in its cannon
// role, opens the course's cannon hatch. The class is not built yet; its row
// is marked unbuilt, and what the talk probe reads and drives of it by name are
// its idle members (diag/probes/unbuilt_views.cpp).
//
// Start: none. Stop: none. State: none. Game thread only.
#pragma once

#include "hosting/units/hosting_unit.h"

// Its actor is not hosted yet (the row lists no id).
struct FizZotBuddy_row : UnitRow {
    static constexpr Unbuilt unbuilt{"FizZotBuddy"};
};
