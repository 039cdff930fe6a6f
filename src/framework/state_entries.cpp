// The C entries that start an actor in its first state, the null-safe
// countdown and the debug-break entry.
#include <cstdio>

#include "hosting/entries/entries_services.h"
#include "hosting/entries/special_entries.h"
#include "src/framework/bg_actor.h"
#include "src/framework/fx_math.h"

u32 cshim_Actor_EnterState0(void* actor) { return Actor_SetStateAndEnter(actor, 0); }

// Of the enemy families whose classes share one change routine instead of a
// copy each, the water enemies' (Ripplet, BlubFin, Shark, MantaRay,
// WaterRing) is the largest; this entry starts any of them in the first
// state of its own table through that shared routine.
u32 cshim_Ripplet_EnterState0(void* actor) { return RippletFamily_SetStateAndEnter(actor, 0); }

// The byte counted is the tumble countdown of an actor with its own moving
// mesh: of the game's records it is the one byte countdown that is counted
// down by one only while above zero, and whose owner may be gone (an actor
// that was destroyed leaves its holders a null), so its reader must tolerate
// null.
u32 cshim_CountDownTumble(void* actor) {
    if (actor == nullptr) return 0;
    return DecIfAbove0_Byte(&static_cast<dBgActor_c*>(actor)->tumbleCountdown);
}

// The console's developer break (L, R, Start and Select held outside a
// download-play boot) stops at a hardware breakpoint for an attached
// debugger. Here there is none to stop for, and a trap would end the player's
// game, so the entry only says once that it was reached; the game goes on.
void cshim_DebugBreak() {
    static bool reported = false;
    if (reported) return;
    reported = true;
    std::fputs("  [sys] debug break reached (L+R+Start+Select): no debugger, the game goes on\n", stderr);
}
