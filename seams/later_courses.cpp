// Stand-ins for the later courses' actors until they are built: the clock
// course's window reads are not rebound, the water enemies' state change.

#include "hosting/entries/entries_services.h"
#include "hosting/overlays/overlay_services.h"
#include "seams/weak.h"
#include "src/player/player_services.h"

WEAK void clk_seat_bind(int) {}
// No water enemy exists: a state change runs nothing and answers 1 (done).
WEAK u32 RippletFamily_SetStateAndEnter(void*, u32) { return 1; }

// The boss slots' files are not given back.
WEAK void ReleaseBossFiles(u32) {}
