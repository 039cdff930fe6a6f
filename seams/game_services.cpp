// Stand-ins until the game's framework, heaps, player and camera exist: nothing
// is created, so a level boot ends with "the entrance spawned no player".
#include "src/game_services.h"

namespace Memory {
// Both heap getters stay null even after InitializeGameHeap has run, since that call does nothing
// here.
__attribute__((weak)) void* root_heap() { return nullptr; }
__attribute__((weak)) void* game_heap() { return nullptr; }
}  // namespace Memory

__attribute__((weak)) void InitializeGameHeap(u32, void*) {}
__attribute__((weak)) u32 cshim_Heap_TotalFree(void*) { return 0; }

// Twelve words that start at zero, not as an identity matrix. Every call returns the same storage,
// so values written through the pointer remain for the next caller.
__attribute__((weak)) s32* game_current_matrix() {
    static s32 matrix[12];
    return matrix;
}

__attribute__((weak)) int GetLocalPlayerIndex() { return 0; }
// Null for every index, including the 0 that GetLocalPlayerIndex answers; a valid index does not
// mean that an actor exists.
__attribute__((weak)) void* game_player_actor(int) { return nullptr; }
__attribute__((weak)) void* game_current_camera() { return nullptr; }
__attribute__((weak)) int game_player_character(void*) { return 0; }

__attribute__((weak)) void game_mode_set(int) {}
__attribute__((weak)) void* staff_roll_queue() { return nullptr; }
__attribute__((weak)) void save_block_character_set(int) {}
__attribute__((weak)) void* legacy_player_create() { return nullptr; }
__attribute__((weak)) bool legacy_collision_load(void*, bool) { return false; }
// Writes through all three pointers without a test, so none may be null. Positions passed to
// player_position_set are dropped: after setting 100, 0, 50 this still gives 0, 0, 0.
__attribute__((weak)) void player_position_get(void*, s32* x, s32* y, s32* z) { *x = *y = *z = 0; }
__attribute__((weak)) void player_position_set(void*, s32, s32, s32) {}
__attribute__((weak)) PlayerReport player_report(void*) { return {}; }
__attribute__((weak)) StageModelReport stage_model_report(void*) { return {}; }
// Fills both outputs before answering false, so neither may be null and a written handle is no
// sign that a model was loaded.
__attribute__((weak)) bool legacy_level_model_load(int* scale_shift, unsigned* handle) {
    *scale_shift = 0;
    *handle = 0x797;
    return false;
}
__attribute__((weak)) GroundProbeReport ground_probe_at(void*) { return {}; }
__attribute__((weak)) bool collision_floor_height(float, float, float, float, float*, bool*) { return false; }
__attribute__((weak)) void* cutscene_script_running() { return nullptr; }
__attribute__((weak)) void opening_words_set(void*, bool, bool, bool) {}
__attribute__((weak)) void* watch_record_head() { return nullptr; }
__attribute__((weak)) void* watch_record_mcc() { return nullptr; }
__attribute__((weak)) void* watch_record_tracker() { return nullptr; }
__attribute__((weak)) void* game_current_fader_record() { return nullptr; }
__attribute__((weak)) void* fader_wipe_table(void*) { return nullptr; }
__attribute__((weak)) CameraReport camera_report(void*) { return {}; }
// Both flags come back true although no camera is returned, so success has to be judged by the
// pointer. The flag pointers are written untested and must not be null.
__attribute__((weak)) void* legacy_camera_create(void*, bool, bool* layout_ok, bool* init_ok) {
    *layout_ok = *init_ok = true;
    return nullptr;
}
__attribute__((weak)) void player_camera_prepare(void*) {}
__attribute__((weak)) void course_player_globals_seat() {}
