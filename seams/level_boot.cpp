// Stand-ins for the level boot, the level mount registry and the level table
// until they exist: no level is mounted, the level select has no rows, and no
// level change is ever pending. The boot timing keeps no figures and prints no
// line.

#include "hal/level/level_boot.h"
#include "host/frame/frame_loop_services.h"
#include "hosting/framework/framework_services.h"
#include "seams/weak.h"

WEAK void level_mount_register_all() {}
WEAK int level_is_mounted(int) { return 0; }
WEAK int rom_level_overlay_number(int) { return 0; }
WEAK const char* level_name(int) { return nullptr; }
WEAK int debug_level_select_row_count() { return 0; }
WEAK int debug_level_select_row(int, int* entrance) {
    if (entrance) *entrance = 0;
    return -1;
}
WEAK void level_scene_root_seat(int) {}
WEAK void* level_boot_run(void*, int) { return nullptr; }
WEAK unsigned level_model_handle(void*) { return 0; }
WEAK void level_boot_prepare_globals(int) {}
WEAK void level_crossing_frame_install(int (*)(int)) {}
WEAK void level_current_record(int) {}
WEAK void pending_scene_release(const char*) {}

WEAK int level_change_pending() { return 0; }
WEAK int level_exit_fade() { return 0; }
WEAK int level_current() { return -1; }

WEAK double host_ms_now() { return 0.0; }
WEAK void lvl_perf_add(int, double) {}
WEAK void lvl_perf_report() {}

// The level part's flag words and the level's path table: host blocks of
// their size, all zero.
WEAK u32* level_part_flag_words() {
    static u32 words[16];
    return words;
}
WEAK u8* level_path_table() {
    static u8 table[6 * 256];
    return table;
}
