// Stand-ins for the game's save-data queries until they are built: no unlock
// bookkeeping.

#include "seams/weak.h"
#include "src/player/player_services.h"

WEAK void save_unlock_bookkeeping() {}
