// The bring-up's cannon probe (VORNAX_CANNONS_OPEN, read once).
#include <cstdio>

#include "diag/probes/message_bank.h"
#include "diag/probes/probe_services.h"
#include "platform/env.h"

// While the switch is on, each call opens the cannon again and prints its line, so the caller
// decides how often that happens.
void cannons_open_probe() {
    static const bool on = env_present("VORNAX_CANNONS_OPEN");
    if (!on) return;
    OpenCannonInCurLevel();
    std::fprintf(stderr,
                 "[probe] VORNAX_CANNONS_OPEN: OpenCannonInCurLevel() for level %d -- cannon-unlock bit set through the matched save path\n",
                 static_cast<int>(game_current_level()));
}
