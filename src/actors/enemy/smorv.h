// The slab (`Smorv`, actors 164 "SMORV" and 165 "SMORV_KING"): the slab that
// falls on a player, and its king. The class is not built yet; its row is
// marked unbuilt, and what the egg and the held player tell it by name are its
// idle members (smorv.cpp).
//
// Start: none. Stop: none. State: none. Game thread only.
#pragma once

#include "hosting/units/hosting_unit.h"

// Its actors are not hosted yet (the row lists no id).
struct Smorv_row : UnitRow {
    static constexpr Unbuilt unbuilt{"Smorv"};
};
