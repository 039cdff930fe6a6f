// Stand-ins for the host's debug menu until it is built: the menu is closed,
// no row asks for a load, and no key rebind capture waits.

#include "frontend/menu/menu_services.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/world/world_render_services.h"
#include "render/input/input_services.h"
#include "host/frame/input/input_step_services.h"
#include "seams/weak.h"

WEAK bool debug_menu_load_row_take() { return false; }
WEAK bool debug_key_rebind_waiting() { return false; }

WEAK void debug_menu_draw(u32*, int) {}
WEAK void debug_menu_input(bool, const PadState&) {}
// The menu never closes, so its release flag is never set.
WEAK bool* debug_menu_release_flag() {
    static bool released = false;
    return &released;
}
