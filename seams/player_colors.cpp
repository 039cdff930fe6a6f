// Stand-ins for the palette presets of the player colours until they are
// built: no defaults, no preset list, and no preset action is taken.

#include <string>

#include "frontend/menu/menu_services.h"
#include "frontend/menu/menu_state.h"
#include "seams/weak.h"

WEAK void palette_defaults(int, std::string out[8]) {
    for (int i = 0; i < 8; ++i) out[i].clear();
}
WEAK bool palette_preset_action(int, MenuState&, PlayerProfile&) { return false; }
WEAK void palette_preset_list_refresh(MenuState& menu) {
    menu.preset_count = 0;
    menu.preset_index = 0;
}
