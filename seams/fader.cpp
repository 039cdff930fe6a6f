// Stand-ins for what is left of the faders' start-up: the display fade mode
// changes nothing, and no wipe record or fader table check is made before main.

#include "hal/boot/boot_services.h"
#include "host/frame/frame_loop_services.h"
#include "hosting/init/init_services.h"
#include "host/frame/world/world_render_services.h"
#include "hosting/static_init.h"
#include "hosting/entries/entries_services.h"
#include "seams/weak.h"
#include "src/framework/scene_services.h"
#include "src/game_services.h"

WEAK void display_fade_mode_set(u32) {}

// No wipe record is made before main.
WEAK void wipe_record_init() {}
WEAK void seat_wipe_class_table() {}

// The global window wipe never runs.
WEAK bool dWipe_c_IsWindowEffectRunning() { return false; }
WEAK void dWipe_c_StopWindowEffect() {}
WEAK void dWipe_c_Reset() {}
