// Stand-ins for the game's process framework until it is built: the process
// lists and the scene tree are empty, the key read reads nothing.

#include "hal/boot/boot_services.h"
#include "host/frame/frame_loop_services.h"
#include "diag/faults/fault_services.h"
#include "qvo/backup/backup_services.h"
#include "hosting/framework/framework_services.h"
#include "hosting/actors/actor_registry.h"
#include "hosting/actors/actor_services.h"
#include "render/twod/twod_services.h"
#include "host/frame/stats/stats_services.h"
#include "seams/weak.h"
#include "src/stage/stage_services.h"
#include "src/player/player_services.h"
#include "src/framework/scene_services.h"
#include "hosting/seats/seat_services.h"
#include "src/game_services.h"
#include "host/startup/session_services.h"


// The scene tree has no node.
WEAK void* process_scene_tree_head() { return nullptr; }
// The process record's profile id (the 16-bit field after the table, serial id
// and parameter words), and the spawn step (no spawn is ever in progress).

// The actor bases' destructors have nothing to destroy.




