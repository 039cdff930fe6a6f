// Stand-ins until the level boot exists: no level is mounted, no Stage is built.
#include "hal/level/level_boot.h"

__attribute__((weak)) void level_mount_register_all() {}
__attribute__((weak)) int level_is_mounted(int) { return 0; }
__attribute__((weak)) int rom_level_overlay_number(int) { return 0; }
__attribute__((weak)) const char* level_name(int) { return nullptr; }
__attribute__((weak)) int debug_level_select_row_count() { return 0; }
__attribute__((weak)) int debug_level_select_row(int, int* entrance) {
    if (entrance) *entrance = 0;
    return -1;
}
__attribute__((weak)) void* stage_build() { return nullptr; }
__attribute__((weak)) void* stage_collision_mesh(void*) { return nullptr; }
__attribute__((weak)) void level_scene_root_seat(int) {}
__attribute__((weak)) void* level_boot_run(void*, int) { return nullptr; }
__attribute__((weak)) unsigned level_model_handle(void*) { return 0; }
__attribute__((weak)) void* legacy_collision_mesh() { return nullptr; }
__attribute__((weak)) void level_overlay_record_print() {}
__attribute__((weak)) void level_boot_prepare_globals(int) {}
__attribute__((weak)) void level_crossing_frame_install(int (*)(int)) {}
__attribute__((weak)) void level_current_record(int) {}
__attribute__((weak)) void pending_scene_release(const char*) {}
