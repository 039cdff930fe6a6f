// Stand-ins for the Stage until it is built: no Stage is built, its behaviour
// never runs, it has no collision mesh and no level model, and a level loads
// no object overlays. (Its slot 0's level-boot dispatch is in
// stage_level_boot.cpp, so that a program that needs only these does not take
// in the whole level boot.)

#include <cstdio>

#include "hal/level/level_boot.h"
#include "hal/level/level_diagnostics_services.h"
#include "hal/level/level_services.h"
#include "host/frame/frame_loop_services.h"
#include "hosting/overlays/overlay_services.h"
#include "host/frame/world/world_render_services.h"
#include "hosting/seats/particle_tracker_services.h"
#include "hosting/seats/stage_frame_services.h"
#include "hosting/seats/stage_services.h"
#include "src/cutscene/cutscene_services.h"
#include "src/level/level_objects_services.h"
#include "src/particle/particle_manager_services.h"
#include "src/camera/camera_services.h"
#include "host/frame/selftest/probe_services.h"
#include "seams/weak.h"
#include "src/player/player_services.h"
#include "src/framework/actor_services.h"
#include "src/game_services.h"
#include "src/models/animation.h"

WEAK void* stage_build() { return nullptr; }
WEAK void* stage_collision_mesh(void*) { return nullptr; }
WEAK void* game_stage() { return nullptr; }
WEAK u32 stage_behavior_run_count(void*) { return 0; }

WEAK StageModelReport stage_model_report(void*) { return {}; }
WEAK bool legacy_level_model_load(int* scale_shift, unsigned* handle) {
    *scale_shift = 0;
    *handle = 0x797;
    return false;
}
WEAK void stage_object_overlay_walk(void (*)(u32, void*), void*, int) {}

WEAK u32 stage_render_count(void*) { return 0; }
WEAK void legacy_level_model_draw() {}

// The stage's per-part death tables: no spawn slot is dead.
WEAK const u32* level_part_death_table(s32) { return nullptr; }
WEAK void* stage_seat_build() { return nullptr; }
WEAK void stage_model_setup(void*) {}
WEAK void stage_level_release(void*, void*) {}
WEAK bool stage_marked_for_destruction(void*) { return false; }

// No level model, skybox or texture transformers, no areas, no camera;
// nothing is bound.
WEAK StageFrameMembers stage_frame_members(void*) { return {}; }
WEAK u32 stage_level_area_count() { return 0; }
WEAK void* scene_texture_anim_file(u32) { return nullptr; }
WEAK bool texture_transformer_enabled(u32) { return false; }

// The Stage's own methods answer as a Stage with nothing to do would; it has
// no collision world, skybox or transformers; the pool word is a host word.
WEAK s32 Stage_CleanupResources(Stage*) { return 1; }
WEAK bool Stage_BeforeInitResources(Stage*) { return true; }
WEAK s32 Stage_InitHandoff(Stage*) { return -2; }
WEAK s32 Stage_Frame(Stage*) { return 1; }
WEAK s32 Stage_Render(Stage*) { return 1; }
WEAK void Stage_Dtor(Stage*) {}
WEAK void Stage_RenderLevelOpaque(Stage*) {}
WEAK void Stage_RenderLevelTranslucent(Stage*) {}
WEAK StageMembers stage_members(Stage*) { return {}; }
WEAK u32& game_fader_wipe_pool_word() {
    static u32 word = 0;
    return word;
}
WEAK void* collision_world_file_data(void*) { return nullptr; }
WEAK SpawnInfo* stage_spawn_record() { return nullptr; }
WEAK u32& game_transformer_array_word() {
    static u32 word = 0;
    return word;
}

// No Stage state to put back after a script; the level object takes no file.
WEAK void tarko_reset_stage_after_script() {}
WEAK void level_object_take_file(void*, u16) {}

// The level loaded no particle archive; the water height is a host static
// (no water).
WEAK const u8* particle_archive_image(u32* size) {
    *size = 0;
    return nullptr;
}
// No entry event, dialog or pause; no event flags; a plain level header.
WEAK CameraStageView camera_stage_view() { return {}; }
WEAK s32& water_height() {
    static s32 height = static_cast<s32>(0x80000000u);
    return height;
}

// No area switch.
WEAK void SetCurrentArea(s8) {}

// No Stage, so no area table.
WEAK bool area_table_view(AreaTableView*) { return false; }

// No Stage: the level has no stars, exits or doors, and no coin is given.
WEAK int level_star_views(LevelMarkView*, int) { return 0; }
WEAK int level_exit_views(LevelMarkView*, int) { return 0; }
WEAK int level_door_views(LevelMarkView*, int) { return 0; }
WEAK void player_coins_give(int, int) {}

// The entry mode is 0.
WEAK u8 game_entry_mode() { return 0; }
