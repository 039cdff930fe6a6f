// The null-safe tumble countdown and the debug break.
#include <cstdio>

#include "hosting/entries/special_entries.h"
#include "src/framework/bg_actor.h"
#include "src/framework/fx_math.h"

// The byte counted is the tumble countdown of an actor with its own moving
// mesh: of the game's records it is the one byte countdown that is counted
// down by one only while above zero, and whose owner may be gone (an actor
// that was destroyed leaves its holders a null), so its reader must tolerate
// null.
u32 count_down_tumble(void* actor) {
    if (actor == nullptr) return 0;
    return DecIfAbove0_Byte(&static_cast<dBgActor_c*>(actor)->tumbleCountdown);
}

// The console's developer break (L, R, Start and Select held outside a
// download-play boot) stops at a hardware breakpoint for an attached
// debugger. Here there is none to stop for, and a trap would end the player's
// game, so the routine only says once that it was reached; the game goes on.
void debug_break() {
    static bool reported = false;
    if (reported) return;
    reported = true;
    std::fputs("  [sys] debug break reached (L+R+Start+Select): no debugger, the game goes on\n", stderr);
}
