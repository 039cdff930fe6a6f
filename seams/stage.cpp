// Stand-ins for what the Stage's neighbours have not built yet: the draw of
// the legacy boot's level model, the area switch, the level's stars, exits and doors for the
// probes.

#include <cstdio>

#include "hal/level/level_boot.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/world/world_render_services.h"
#include "hosting/seats/stage_frame_services.h"
#include "hosting/seats/stage_services.h"
#include "src/cutscene/cutscene_services.h"
#include "src/particle/particle_manager_services.h"
#include "src/camera/camera_services.h"
#include "host/frame/selftest/probe_services.h"
#include "diag/actors/actor_diag_services.h"
#include "seams/weak.h"
#include "src/player/player_services.h"
#include "src/game_services.h"
#include "src/scenes/scenes_services.h"

// The level has no stars, exits or doors for the probes.
WEAK int level_star_views(LevelMarkView*, int) { return 0; }
WEAK int level_exit_views(LevelMarkView*, int) { return 0; }
WEAK int level_door_views(LevelMarkView*, int) { return 0; }
