// Stand-ins for the Stage until it is built: no Stage is built, its behaviour
// never runs, it has no collision mesh and no level model, and a level loads
// no object overlays. (Its slot 0's level-boot dispatch is in
// stage_level_boot.cpp, so that a program that needs only these does not take
// in the whole level boot.)

#include <cstdio>

#include "hal/level/level_boot.h"
#include "hal/level/level_services.h"
#include "host/frame/frame_loop_services.h"
#include "hosting/overlays/overlay_services.h"
#include "host/frame/world/world_render_services.h"
#include "src/cutscene/cutscene_services.h"
#include "src/level/level_objects_services.h"
#include "src/particle/particle_manager_services.h"
#include "src/camera/camera_services.h"
#include "seams/weak.h"
#include "src/framework/actor_services.h"
#include "src/game_services.h"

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
WEAK void stage_skybox_draw() {}
WEAK void stage_texture_animation_step() {}
WEAK void stage_render_first(void*) {}
WEAK void stage_render_second(void*) {}
WEAK void legacy_level_model_draw() {}
WEAK void particle_step() {}
WEAK bool particle_render_gate() { return true; }
WEAK void particle_render_report() {}

// The stage's per-part death tables: no spawn slot is dead.
WEAK const u32* level_part_death_table(s32) { return nullptr; }
WEAK void* stage_current() { return nullptr; }
WEAK void* stage_seat_build() { return nullptr; }
WEAK void stage_model_setup(void*) {}
WEAK void stage_level_release(void*, void*) {}
WEAK bool stage_marked_for_destruction(void*) { return false; }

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
