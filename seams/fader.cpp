// Stand-ins for the game's faders and the screen fades until they are built:
// there is no current fader, no brightness fade is on, and the colour fader and
// the fade mode change nothing.

#include "hal/boot/boot_services.h"
#include "host/frame/frame_loop_services.h"
#include "hosting/init/init_services.h"
#include "host/frame/world/world_render_services.h"
#include "hosting/static_init.h"
#include "hosting/entries/entries_services.h"
#include "seams/weak.h"
#include "src/game_services.h"

WEAK void* game_current_fader() { return nullptr; }
WEAK void* game_current_fader_record() { return nullptr; }
WEAK void* fader_wipe_table(void*) { return nullptr; }

WEAK void display_fade_mode_set(u32) {}
WEAK int ReadMasterBrightness(int*, int*) { return 0; }
WEAK void color_fade_start(int, int, int) {}

// No wipe record or fader table is made before main; the walk's fader check
// finds no table seated.
WEAK void wipe_record_init() {}
WEAK void seat_wipe_class_table() {}
WEAK void seat_fader_tables_checked() {}
WEAK FaderCheckFacts fader_check_facts() { return {}; }
WEAK void wipe_draw() {}
WEAK void hal_fader_wipe_make(int) {}
WEAK void hal_fader_wipe_destroy(int) {}

// The soft reset has no brightness fader of its own; a brightness fade is
// always at its end.
WEAK void* soft_reset_brightness_fader() { return nullptr; }
WEAK void fader_brightness_set_forward_time(void*, u32) {}
WEAK u32 fader_brightness_is_at_end(void*) { return 1; }
