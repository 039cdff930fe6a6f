// Stand-ins for the game's cutscene scripts until they are built: no script
// runs, the credits are never queued, and the opening words are left as they
// are.

#include "host/frame/frame_loop_services.h"
#include "hosting/init/init_services.h"
#include "seams/weak.h"
#include "src/framework/scene_services.h"
#include "src/game_services.h"

WEAK bool cutscene_running() { return false; }
WEAK void* cutscene_script_running() { return nullptr; }
WEAK void* staff_roll_queue() { return nullptr; }
WEAK void opening_words_set(void*, bool, bool, bool) {}
WEAK HostPointerSlots tarko_script_slots() { return {}; }

// No script runs, so there is none to end.
WEAK void EndTarkoScriptNow() {}
