// Stand-ins for the level ending's scripted phases until they are built: each
// phase does nothing and answers 1 (the run never hands over to the flight).

#include "seams/weak.h"
#include "src/player/player_event_services.h"

WEAK s32 Player_EndingDropIn(Player*) { return 1; }
WEAK s32 Player_EndingRun(Player*) { return 1; }
WEAK s32 Player_EndingFly(Player*) { return 1; }
