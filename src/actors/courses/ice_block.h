// The ice block (`IceBlock`, "ICE_BLOCK", actor 18): the block of ice that can
// encase a power star, melting or shattering to free it. The class is not built
// yet; its row is marked unbuilt, and the star's link to it is its idle member
// (ice_block.cpp).
//
// Start: none. Stop: none. State: none. Game thread only.
#pragma once

#include "hosting/units/hosting_unit.h"

// Its actor is not hosted yet (the row lists no id).
struct IceBlock_row : UnitRow {
    static constexpr Unbuilt unbuilt{"IceBlock"};
};
