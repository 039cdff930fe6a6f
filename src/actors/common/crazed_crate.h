// The crazed crate (`CrazedCrate`, "CRAZED_CRATE", actor 193). The class is
// not built yet; its row is marked unbuilt, and its state change by entry,
// which a C entry calls by name, is its idle member (crazed_crate.cpp).
//
// Start: none. Stop: none. State: none. Game thread only.
#pragma once

#include "hosting/units/hosting_unit.h"

// Its actor is not hosted yet (the row lists no id).
struct CrazedCrate_row : UnitRow {
    static constexpr Unbuilt unbuilt{"CrazedCrate"};
};
