// Stand-ins for the versus mode until it exists: no map has a level, and no
// match runs or ends.

#include "host/frame/frame_loop_services.h"
#include "host/frame/world/world_render_services.h"
#include "hosting/entries/entries_services.h"
#include "host/frame/stats/stats_services.h"
#include "render/twod/twod_services.h"
#include "diag/actors/actor_diag_services.h"
#include "seams/weak.h"
#include "src/versus/vs_mode.h"

WEAK int vs_map_level(int) { return -1; }
WEAK int PrepareVsMode(int) { return 0; }
WEAK void vs_frame_step() {}
WEAK void vs_countdown(int) {}
WEAK int vs_match_end(int) { return 0; }

WEAK const char* vs_end_banner() { return nullptr; }

// No infection mode.
WEAK const VsInfectionSwitches& vs_infection_switches() {
    static const VsInfectionSwitches none = {};
    return none;
}

// No versus target line, and the king mode is off.
WEAK bool vs_king_target_line(char*, std::size_t) { return false; }
WEAK int vs_king_target() { return 0; }

WEAK bool versus_match_running() { return false; }
