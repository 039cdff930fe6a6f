// Stand-ins for the parts of the Stage not built yet: its frame (its behaviour
// never runs and it renders nothing), its per-frame counts, its level model's
// two passes, what the camera reads of it, the legacy boot's level model, the
// particle archive of the level, the area switch, the stage state a script
// resets, the Stage's profile record in the image, and the level's stars,
// exits and doors for the probes.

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
#include "seams/weak.h"
#include "src/game_services.h"

WEAK u32 stage_behavior_run_count(void*) { return 0; }

WEAK bool legacy_level_model_load(int* scale_shift, unsigned* handle) {
    *scale_shift = 0;
    *handle = 0x797;
    return false;
}

WEAK u32 stage_render_count(void*) { return 0; }
WEAK void legacy_level_model_draw() {}


// The Stage's frame and its level model's passes do nothing.
WEAK s32 Stage_Frame(Stage*) { return 1; }
WEAK s32 Stage_Render(Stage*) { return 1; }
WEAK void Stage_RenderLevelOpaque(Stage*) {}
WEAK void Stage_RenderLevelTranslucent(Stage*) {}
WEAK SpawnInfo* stage_spawn_record() { return nullptr; }

// No Stage state to put back after a script.
WEAK void tarko_reset_stage_after_script() {}

// The level loaded no particle archive.
WEAK const u8* particle_archive_image(u32* size) {
    *size = 0;
    return nullptr;
}
// No entry event, dialog or pause; no event flags; a plain level header.
WEAK CameraStageView camera_stage_view() { return {}; }

// No area switch.
WEAK void SetCurrentArea(s8) {}

// The level has no stars, exits or doors for the probes, and no coin is given.
WEAK int level_star_views(LevelMarkView*, int) { return 0; }
WEAK int level_exit_views(LevelMarkView*, int) { return 0; }
WEAK int level_door_views(LevelMarkView*, int) { return 0; }
WEAK void player_coins_give(int, int) {}
