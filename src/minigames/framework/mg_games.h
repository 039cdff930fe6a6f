// The minigame classes the scene registry creates by scene id (361..390): one
// row each, with the class's factory and its table's seat. A test program may
// add one game of its own (mg_test_game_row), the minimal game its tests play.
//
// Start: the scene registration asks for a row's factory and runs its seat.
// Stop: none. State: none. Game thread only.
#pragma once

#include "hosting/types.h"

struct fBase_c;

struct MgGameRow {
    u16 scene;
    fBase_c* (*factory)();
    void (*seat)();
};

// The row of a minigame scene id; null outside 361..390 or for a game this
// build does not hold.
const MgGameRow* mg_game_row(u16 scene);
// Its table seated (nothing for a scene without a row).
void mg_game_seat(u16 scene);
