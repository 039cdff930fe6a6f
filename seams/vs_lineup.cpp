// Stand-ins for the versus lineup stage until it exists: the runners never
// report ready, and nothing is seated for profile 346.

#include "seams/weak.h"
#include "src/versus/vs_lineup.h"

WEAK void VsLineupFollowPlayers(UnknownVsEntry*) {}
WEAK int VsLineupLocalReady(UnknownVsEntry*, int) { return 0; }
WEAK void VsLineupLocalBackToIdle(UnknownVsEntry*) {}
WEAK void VsLineupStartJumpIn(UnknownVsEntry*) {}
WEAK void vs_lineup_set_frozen(UnknownVsEntry*, bool) {}
WEAK void seat_UnknownVsEntry() {}
