// Stand-ins for the mod API until it is built: a mod state's `vornax` table
// holds only its api_version (a mod that registers a hook fails its load with
// Lua's own error), no built-in mod is written, the menu lists no mod and no
// pack, the menu's own mod, pack and capture actions do nothing (the binding
// and colour actions still run), no HUD line is shown and no hook runs on a
// player.

#include "mods/lua/lua_library.h"

#include "frontend/menu/menu_services.h"
#include "frontend/menu/menu_settings.h"
#include "mods/lua/mod_api_services.h"
#include "seams/weak.h"
#include "src/player/player_services.h"

WEAK void mod_publish_api(lua_State* L, ModEntry*) {
    lua_createtable(L, 0, 1);
    lua_pushinteger(L, 1);
    lua_setfield(L, -2, "api_version");
    lua_setglobal(L, "vornax");
}
WEAK std::string mod_builtin_script(const char*) { return {}; }
// No mod hooks a player.
WEAK bool mods_call_hooks(int, PlayerHookState*) { return false; }
WEAK void menu_load_mods() {}
WEAK bool menu_run_action(int action) { return menu_binding_action(action); }
WEAK bool mods_run_hud_hooks(void*, std::string[], int, int* count) {
    *count = 0;
    return false;
}
