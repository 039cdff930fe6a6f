// Stand-ins for the mods until they are built: there are none to start, the
// menu lists no mod and no pack, the menu's own mod, pack and capture actions
// do nothing (the binding and colour actions still run), no HUD line is shown
// and no hook runs on a player.

#include "frontend/menu/menu_services.h"
#include "frontend/menu/menu_settings.h"
#include "seams/weak.h"
#include "src/player/player_services.h"

WEAK bool mods_init(const char*, int, std::string*) { return true; }
// No mod hooks a player.
WEAK bool mods_call_hooks(int, PlayerHookState*) { return false; }
WEAK void menu_load_mods() {}
WEAK bool menu_run_action(int action) { return menu_binding_action(action); }
WEAK bool mods_run_hud_hooks(void*, std::string[], int, int* count) {
    *count = 0;
    return false;
}
