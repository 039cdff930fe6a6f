// The chain gnarl (`daGabuga_c`, "CHAIN_GNARL", actor 219): the ball-shaped
// biter of the first course chained to a post (a STUMP). The class is not
// built yet; its row is marked unbuilt, and what the gnarl probe reads of it by
// name is its idle member (diag/probes/unbuilt_views.cpp).
//
// Start: none. Stop: none. State: none. Game thread only.
#pragma once

#include "hosting/units/hosting_unit.h"

// Its actor is not hosted yet (the row lists no id).
struct daGabuga_c_row : UnitRow {
    static constexpr Unbuilt unbuilt{"daGabuga_c"};
};
