// Stand-ins for the game's input layer until it is hosted: the soft-reset
// combination is never held.

#include "seams/weak.h"
#include "src/player/player_services.h"
#include "src/framework/soft_reset.h"

WEAK u8 ResetComboByte() { return 0; }
