// Stand-ins for the lake creature's three step routines until its class is
// built: each step does nothing and answers 1.

#include "seams/weak.h"
#include "src/actors/enemy/lake_creature_states.h"

WEAK s32 Plesko_DipStep(void*) { return 1; }
WEAK s32 Plesko_RiseStep(void*) { return 1; }
WEAK s32 Plesko_SwimStep(void*) { return 1; }
