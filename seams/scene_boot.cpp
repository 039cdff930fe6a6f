// Stand-ins until the scene runs are built: no scene is ever requested.
#include "hal/level/scene_boot.h"

__attribute__((weak)) int scene_index_from_env() { return -1; }
__attribute__((weak)) int title_entry_select() { return 0; }
__attribute__((weak)) int title_loop_headless() { return 3; }
__attribute__((weak)) int scene_loop_headless() { return 3; }
__attribute__((weak)) int scene_run_windowed() { return 3; }
__attribute__((weak)) int title_entry_handoff() { return 0; }
__attribute__((weak)) int title_entry_handed_off() { return 0; }
__attribute__((weak)) int title_entry_level_prep() { return -1; }
