// Stand-ins for what the Stage's neighbours have not built yet: the legacy
// boot's level model, the particle archive of the level, the area switch, the
// stage state a script resets, the Stage's profile record in the image, and
// the level's stars, exits and doors for the probes.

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
#include "src/stage/window_graphics.h"
#include "src/player/player_model_probes.h"
#include "src/player/player_services.h"
#include "src/game_services.h"
#include "src/scenes/scenes_services.h"

WEAK bool legacy_level_model_load(int* scale_shift, unsigned* handle) {
    *scale_shift = 0;
    *handle = 0x797;
    return false;
}

WEAK void legacy_level_model_draw() {}

WEAK SpawnInfo* stage_spawn_record() { return nullptr; }

// No Stage state to put back after a script.
WEAK void tarko_reset_stage_after_script() {}

// The level loaded no particle archive.
WEAK const u8* particle_archive_image(u32* size) {
    *size = 0;
    return nullptr;
}

// No area switch.
WEAK void SetCurrentArea(s8) {}

// The level has no stars, exits or doors for the probes, and no coin is given.
WEAK int level_star_views(LevelMarkView*, int) { return 0; }
WEAK int level_exit_views(LevelMarkView*, int) { return 0; }
WEAK int level_door_views(LevelMarkView*, int) { return 0; }
WEAK void player_coins_give(int, int) {}

// The entry mode is 0.
WEAK u8 game_entry_mode() { return 0; }

// No area is shown.
WEAK s8 shown_area() { return -1; }

// The game's window characters and palette are not in this build.
WEAK bool window_graphics_source(WindowGraphicsSource*) { return false; }

// The level's model scale: the unit scale.
WEAK s32 level_model_scale() { return 4096; }
