// Stand-ins for the game code the level and scene paths call, until each is
// built: nothing loads, nothing is drawn, no sound plays, the player number
// field is a host byte, and the probes print nothing.

#include "hal/level/level_services.h"
#include "hal/level/title_probes.h"
#include "seams/weak.h"
#include "src/player/player_services.h"
#include "src/stage/stage_services.h"

WEAK int online_player_character(int) { return 0; }
WEAK bool title_trace_view(TitleTraceView*) { return false; }
WEAK bool attract_probe_view(AttractProbeView*) { return false; }
WEAK SceneGateView scene_gate_view(void*) { return {0, 0, nullptr, 0}; }
WEAK bool session_slot_live(int) { return false; }
WEAK void player_slot_seat(int, void*, int) {}
