// Stand-ins for what is left of the cutscene side: the credits are never
// queued, the opening words are left as they are, and no script slot is checked.

#include "host/frame/frame_loop_services.h"
#include "hosting/init/init_services.h"
#include "seams/weak.h"
#include "src/player/player_services.h"
#include "src/framework/scene_services.h"
#include "src/game_services.h"

WEAK void* staff_roll_queue() { return nullptr; }
WEAK void opening_words_set(void*, bool, bool, bool) {}
WEAK HostPointerSlots tarko_script_slots() { return {}; }

// The game's table of cutscene scripts is not hosted: no script by index.
WEAK const void* cutscene_script_by_index(int) { return nullptr; }
