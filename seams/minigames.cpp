// Stand-ins for the minigame framework and menu until they are built.

#include "hal/level/level_services.h"
#include "hosting/actors/actor_services.h"
#include "hosting/seats/minigame_module_seats.h"
#include "render/band/band_services.h"
#include "seams/weak.h"
#include "src/framework/scene_services.h"
#include "src/minigames/framework/mg_results_probes.h"
#include "src/twod/twod_game_services.h"

// The menu scene's own slots: no body, so the menu's seat leaves those words
// as they are.
WEAK u32 mg_menu_scene_slot_word(int) { return 0; }

// The minigame menu's two state bytes.
namespace {
u8 g_minigame_menu_state[2];
}
WEAK u8* minigame_menu_state() { return g_minigame_menu_state; }


// The framework's sprite drawers: nothing is drawn while it is not built.
WEAK s32 mg_draw_cell(const void*, s32, s32, s32, s32, const s16*) { return 0; }
WEAK s32 mg_draw_cell_nod(const void*, s32, s32, s32, const s16*) { return 0; }
WEAK s32 mg_draw_cell_nocd(const void*, s32, s32, const s16*) { return 0; }
WEAK void mg_draw_scaled(const void*, s32, s32, s32, s32) {}
WEAK u16* mg_draw_entry(const void*, s32, s32, s32, s32, s32, s32) { return nullptr; }

// The results probes' work on a live minigame: nothing is dispatched or watched.
WEAK void mg_results_probe_dispatch(int, u32) {}
WEAK void mg_results_watch_line(int, int, u32) {}

// The minigame framework has no work buffer until it is built.
WEAK void* MgGetWorkBuffer() { return nullptr; }
