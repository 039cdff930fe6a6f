// Stand-ins for the boot choice by environment and the scene runs until they
// are built: no scene is ever requested, a scene run ends at once, and there is
// no scene picture or frame budget; the front-door relaunch routine is kept
// for the harness to call.

#include "hal/level/scene_boot.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/stats/stats_services.h"
#include "seams/weak.h"

WEAK int scene_index_from_env() { return -1; }
WEAK int title_entry_select() { return 0; }
WEAK int title_loop_headless() { return 3; }
WEAK int scene_loop_headless() { return 3; }
WEAK int scene_run_windowed() { return 3; }
WEAK int title_entry_handoff() { return 0; }
WEAK int title_entry_handed_off() { return 0; }
WEAK int title_entry_level_prep() { return -1; }

namespace {
FrontDoorRelaunch g_front_door = nullptr;
}  // namespace
WEAK void front_door_relaunch_install(FrontDoorRelaunch routine) { g_front_door = routine; }
WEAK FrontDoorRelaunch front_door_relaunch_routine() { return g_front_door; }

WEAK long scene_frame_budget() { return 0; }
WEAK void* scene_picture() { return nullptr; }
WEAK void scene_step(int, int) {}
WEAK int scene_window_messages(void*, int) { return 0; }
WEAK int scene_present(void*, int, void*) { return 0; }

// No scene run runs.
WEAK int scene_run_number() { return 0; }
