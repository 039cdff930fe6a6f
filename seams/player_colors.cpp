// Stand-ins for the player colours until they are built: no style is active and
// nothing is recoloured.

#include "render/gx/gx_services.h"
#include "seams/weak.h"

WEAK u64 player_color_style_for(u32, const char** name) {
    if (name) *name = nullptr;
    return 0;
}
WEAK void player_color_active(int* slot, int* character) {
    if (slot) *slot = -1;
    if (character) *character = 0;
}
WEAK void player_color_recolour_bound(u32*, int, int, const char*) {}

// Stand-ins for the colour presets: no default colours are known (the editor
// shows DEFAULT), no preset action is carried out and the list stays empty.
#include <string>

#include "frontend/menu/menu_services.h"
#include "frontend/menu/menu_state.h"

WEAK void palette_defaults(int, std::string out[8]) {
    for (int i = 0; i < 8; ++i) out[i].clear();
}
WEAK bool palette_preset_action(int, MenuState&, PlayerProfile&) { return false; }
WEAK void palette_preset_list_refresh(MenuState& menu) {
    menu.preset_count = 0;
    menu.preset_index = 0;
}
