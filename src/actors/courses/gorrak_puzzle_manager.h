// The villain's puzzle manager (`GorrakPuzzleManager`, "GORRAK_PUZZLE_MANAGER",
// actor 79): it counts the coins of its puzzle still out. The class is not
// built yet; its row is marked unbuilt, and the coins' read of that count is
// its idle member (gorrak_puzzle_manager.cpp).
//
// Start: none. Stop: none. State: none. Game thread only.
#pragma once

#include "hosting/units/hosting_unit.h"

// Its actor is not hosted yet (the row lists no id).
struct GorrakPuzzleManager_row : UnitRow {
    static constexpr Unbuilt unbuilt{"GorrakPuzzleManager"};
};
