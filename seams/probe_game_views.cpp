// Stand-ins for the game classes and data the probes read, until each is
// built: the image holds no sprite-template arrays, no cannon opens, no
// versus match runs, and no actor is a door, star, marker or feather of a
// built class (the probes that need one print nothing and change nothing).

#include "diag/probes/probe_services.h"
#include "seams/weak.h"

WEAK const u32* sprite_template_array(const char*) { return nullptr; }

WEAK void OpenCannonInCurLevel() {}
WEAK bool IsCannonOpenInCurLevel() { return false; }

WEAK bool door_view(const fBase_c*, const Player*, DoorView*) { return false; }
WEAK const void* door_state_record(int) { return nullptr; }

// No versus state: no match runs (no winner), no stars, no order table.
WEAK VsProbeState vs_probe_state() {
    VsProbeState s{};
    s.result = -1;
    return s;
}
WEAK s32 vs_stars_obtained_total() { return 0; }

// No star, marker or feather is of a built class.
WEAK bool star_view(const fBase_c*, StarView*) { return false; }
WEAK void star_arm_touch(fBase_c*, u32) {}
WEAK bool marker_view(const fBase_c*, MarkerView*) { return false; }
WEAK bool feather_arm_collect(fBase_c*, u32) { return false; }
WEAK s32 game_word_d660() { return 0; }
