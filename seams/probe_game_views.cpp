// Stand-ins for the game classes and data the probes read, until each is
// built: no versus match runs,
// no buddy or chain gnarl is of a built class, and no record or word known only by its cartridge address is named here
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

// No buddy or chain gnarl is of a built class.
WEAK bool buddy_view(const fBase_c*, TalkPartnerView*) { return false; }
WEAK void buddy_arm_talk(fBase_c*, u32) {}
WEAK void buddy_state0_main(fBase_c*) {}
WEAK void buddy_set_state(fBase_c*, s32) {}
WEAK bool gnarl_view(const fBase_c*, GnarlView*) { return false; }
WEAK s32 gnarl_post_pounded(const fBase_c*) { return -1; }
WEAK void gnarl_post_pounded_clear(fBase_c*) {}

// No Player state record and no word is known by its cartridge address.
WEAK const void* player_state_record(u16) { return nullptr; }
WEAK RabbitTriggerWords rabbit_trigger_words(const Player*) { return {}; }
