// Stand-ins for the level-common actor classes until they are built: their
// main slots answer 1 (done) like dActor_c's, their hit slots 0, their
// and their destructors do nothing.

#include "hosting/seats/level_common_entries.h"
#include "hosting/seats/level_common_seats.h"
#include "seams/weak.h"
#include "src/framework/brick_block.h"

WEAK s32 cshim_Seesaw_InitResources(Seesaw*) { return 1; }
WEAK s32 cshim_Seesaw_CleanupResources(Seesaw*) { return 1; }
WEAK s32 cshim_Seesaw_Behavior(Seesaw*) { return 1; }
WEAK s32 cshim_Seesaw_Render(Seesaw*) { return 1; }
WEAK void cshim_Seesaw_Dtor(Seesaw*) {}
WEAK s32 cshim_Shutter_InitResources(Shutter*) { return 1; }
WEAK s32 cshim_Shutter_CleanupResources(Shutter*) { return 1; }
WEAK s32 cshim_Shutter_Behavior(Shutter*) { return 1; }
WEAK s32 cshim_Shutter_Render(Shutter*) { return 1; }
WEAK void cshim_Shutter_Dtor(Shutter*) {}
WEAK s32 cshim_Seesaw_OnGroundPounded(Seesaw*, Player*) { return 0; }
