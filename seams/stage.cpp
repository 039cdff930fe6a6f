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
#include "seams/weak.h"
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
WEAK void stage_render_first(void*) {}
WEAK void stage_render_second(void*) {}
WEAK void legacy_level_model_draw() {}

// The stage's per-part death tables: no spawn slot is dead.
WEAK const u32* level_part_death_table(s32) { return nullptr; }
WEAK void* stage_seat_build() { return nullptr; }
WEAK void stage_model_setup(void*) {}
WEAK void stage_level_release(void*, void*) {}
WEAK bool stage_marked_for_destruction(void*) { return false; }

// The Stage has no particle tracker and the manager no engine.
WEAK void* stage_particle_tracker(void*) { return nullptr; }
WEAK void* game_particle_tracker_global() { return nullptr; }
WEAK ParticleEngineView particle_engine_view(void*) { return {}; }
WEAK ParticleDefinitionView particle_definition(void*, u32) { return {}; }
WEAK ParticleTextureView particle_texture(void*, u32) { return {}; }
WEAK int particle_systems(void*, ParticleSystemView*, int) { return 0; }
WEAK const s32* game_view_matrix() { return nullptr; }

// No level model, skybox or texture transformers; no level, no freeze, no
// camera; nothing is bound, advanced or drawn.
WEAK StageFrameMembers stage_frame_members(void*) { return {}; }
WEAK int stage_level_number() { return -1; }
WEAK u32 stage_level_area_count() { return 0; }
WEAK bool game_freeze_active() { return false; }
WEAK void* scene_texture_anim_file(u32) { return nullptr; }
WEAK bool texture_transformer_enabled(u32) { return false; }
WEAK void Animation_Advance(u32) {}
WEAK const fx32* game_camera_position() { return nullptr; }
WEAK void model_translation_set(Model*, fx32, fx32, fx32) {}
WEAK void Model_Render(Model*) {}

// The Stage's own methods answer as a Stage with nothing to do would; it has
// no collision world, skybox or transformers; the pool word is a host word.
WEAK s32 Stage_CleanupResources(Stage*) { return 1; }
WEAK bool Stage_BeforeInitResources(Stage*) { return true; }
WEAK s32 Stage_InitHandoff(Stage*) { return -2; }
WEAK s32 Stage_Frame(Stage*) { return 1; }
WEAK s32 Stage_Render(Stage*) { return 1; }
WEAK void Stage_Dtor(Stage*) {}
WEAK StageMembers stage_members(Stage*) { return {}; }
WEAK u32& game_fader_wipe_pool_word() {
    static u32 word = 0;
    return word;
}
WEAK void* collision_world_file_data(void*) { return nullptr; }
WEAK u32 host_model_free_entry() { return 0; }
WEAK u32 host_transformer_free_entry() { return 0; }

// No Stage state to put back after a script; the level object takes no file.
WEAK void tarko_reset_stage_after_script() {}
WEAK void level_object_take_file(void*, u16) {}

// The level loaded no particle archive; the water height is a host static
// (no water).
WEAK const u8* particle_archive_image(u32* size) {
    *size = 0;
    return nullptr;
}
WEAK s32& water_height() {
    static s32 height = static_cast<s32>(0x80000000u);
    return height;
}

// No area switch.
WEAK void SetCurrentArea(s8) {}

// No Stage, so no area table.
WEAK bool area_table_view(AreaTableView*) { return false; }
