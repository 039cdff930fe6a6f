// Stand-ins for the frame diagnostics until they are built: the fault
// context and the debug-spawn report do nothing.

#include "hal/level/level_services.h"
#include "hal/sdat/sound_game_services.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/selftest/selftest_services.h"
#include "host/settings/env_switch.h"
#include "hosting/init/init_services.h"
#include "host/frame/world/world_render_services.h"
#include "host/startup/startup_services.h"
#include "hosting/seats/seat_services.h"
#include "render/twod/twod_services.h"
#include "hosting/seats/stage_camera_services.h"
#include "seams/weak.h"
#include "src/framework/actor_services.h"
#include "src/framework/fx_math.h"


// No report of the debug-spawned actors.
WEAK void debug_spawn_report() {}
