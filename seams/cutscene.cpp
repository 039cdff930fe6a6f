// Stand-ins for what is left of the cutscene side: the credits are never
// queued, the opening words are left as they are, and no script slot is checked.

#include "host/frame/frame_loop_services.h"
#include "hosting/init/init_services.h"
#include "seams/weak.h"
#include "src/framework/scene_services.h"
#include "src/game_services.h"

WEAK void* staff_roll_queue() { return nullptr; }
WEAK void opening_words_set(void*, bool, bool, bool) {}
WEAK HostPointerSlots tarko_script_slots() { return {}; }

