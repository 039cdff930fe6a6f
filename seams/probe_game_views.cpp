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
WEAK ProbeGameWords probe_game_words() { return {}; }
WEAK bool star_trace_view(const fBase_c*, StarTraceView*) { return false; }
WEAK bool rabbit_key_view(const fBase_c*, RabbitKeyView*) { return false; }

// No buddy, sign post or chain gnarl is of a built class, and no camera flag
// word is there.
WEAK bool buddy_view(const fBase_c*, TalkPartnerView*) { return false; }
WEAK void buddy_arm_talk(fBase_c*, u32) {}
WEAK void buddy_state0_main(fBase_c*) {}
WEAK void buddy_set_state(fBase_c*, s32) {}
WEAK bool sign_view(const fBase_c*, TalkPartnerView*) { return false; }
WEAK void sign_arm_talk(fBase_c*, Player*) {}
WEAK s32 sign_talk_step(fBase_c*) { return 0; }
WEAK u32 camera_flag_word() { return 0; }
WEAK bool gnarl_view(const fBase_c*, GnarlView*) { return false; }
WEAK s32 gnarl_post_pounded(const fBase_c*) { return -1; }
WEAK void gnarl_post_pounded_clear(fBase_c*) {}

// No rabbit is of a built class.
WEAK bool rabbit_view(const fBase_c*, RabbitView*) { return false; }
WEAK void rabbit_mark_eaten(fBase_c*, Player*) {}
WEAK s32 rabbit_held_step(fBase_c*) { return 0; }
