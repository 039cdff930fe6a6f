// Stand-ins for the game's save-data queries until they are built: every area
// is shown and every level is part 0.

#include "seams/weak.h"
#include "src/framework/actor_services.h"

WEAK bool IsAreaShowing(s8) { return true; }
WEAK s32 GetLevelPart(s32) { return 0; }
