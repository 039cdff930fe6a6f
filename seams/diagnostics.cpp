// Stand-ins for the frame diagnostics until they are built: the debug-spawn
// watch and report, the oldcam view and the
// narrow-return audit do nothing.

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

WEAK void debug_spawn_watch() {}
WEAK void fault_context_frame(int) {}
WEAK void narrow_return_probe_arm() {}

WEAK void oldcam_look_at(const float*, const float*) {}

// The narrow-return audit: never armed.

WEAK bool narrowret_armed() { return false; }
WEAK void narrowret_audit(u32, u32, int, const char*, const void*) {}

// No result probe is installed.
WEAK ResultProbe* result_probe() { return nullptr; }

// No report of the debug-spawned actors.
WEAK void debug_spawn_report() {}

WEAK void spawn_tables_clear() {}
