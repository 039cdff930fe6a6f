// Stand-in for the player table until it is hosted: no versus character is
// chosen.

#include "seams/weak.h"
#include "src/framework/soft_reset.h"

WEAK u8 PlayerTable_VersusCharacter(int) { return 0; }
