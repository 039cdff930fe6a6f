// Stand-ins for the game classes and data the probes read, until each is
// built: no versus match runs, and no record or word known only by its cartridge address is named here
// (the probes that need one print nothing, or 0 for it, and change nothing).

#include "diag/probes/probe_services.h"
#include "seams/weak.h"

// No versus state: no match runs (no winner), no stars, no order table.
WEAK VsProbeState vs_probe_state() {
    VsProbeState s{};
    s.result = -1;
    return s;
}

WEAK ProbeGameWords probe_game_words() { return {}; }

// No Player state record and no word is known by its cartridge address.
WEAK const void* player_state_record(u16) { return nullptr; }
WEAK RabbitTriggerWords rabbit_trigger_words(const Player*) { return {}; }
