// The first course's stump (`Stump`, "STUMP", actor 27): a solid stump that a
// player turns and pounds down. The class is not built yet; its row is marked
// unbuilt, and the trigger tag's link to it is its idle member (stump.cpp).
//
// Start: none. Stop: none. State: none. Game thread only.
#pragma once

#include "hosting/units/hosting_unit.h"

// Its actor is not hosted yet (the row lists no id).
struct Stump_row : UnitRow {
    static constexpr Unbuilt unbuilt{"Stump"};
};
