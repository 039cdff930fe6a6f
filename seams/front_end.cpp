// Stand-ins for the front end until it is built: it consumes no window event,
// its menu never owns the window, and no in-game layer, menu layer, banner or
// status toast is drawn.

#include "host/frame/world/world_render_services.h"
#include "render/window/window_services.h"
#include "seams/weak.h"

WEAK bool frontend_message_hook(const SDL_Event&) { return false; }
WEAK bool frontend_menu_active() { return false; }
WEAK bool frontend_pause_form_open() { return false; }
WEAK void frontend_menu_key(int, int) {}
WEAK void frontend_menu_text(const char*) {}

WEAK void frontend_game_layers_draw(u32*, int) {}
WEAK void frontend_menu_layer_draw(u32*, int) {}
WEAK void banner_draw(u32*, int, const char*) {}
WEAK void status_toast_draw(u32*, int) {}
