// Stand-ins for the game's collision until it is built.

#include "hal/level/level_boot.h"
#include "hal/savestate/savestate_services.h"
#include "hal/memory/memory_helper_services.h"
#include "host/frame/frame_loop_services.h"
#include "hosting/framework/framework_services.h"
#include "seams/weak.h"
#include "src/player/player_services.h"
#include "src/game_services.h"


// No collision mesh of the Stage to point the host's collision world at.
WEAK void collision_world_reseat(void*) {}
