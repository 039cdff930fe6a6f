// Stand-in for what the coins use of a class not built yet: the puzzle
// manager, which holds no count of coins still out.

#include "seams/weak.h"
#include "src/actors/common/coin_services.h"

WEAK u8* puzzle_manager_coins_out(dActor_c*) { return nullptr; }
