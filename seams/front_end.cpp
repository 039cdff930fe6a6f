// Stand-ins for the front end's in-game drawing until it is built: no in-game
// layer, menu layer, banner or status toast is drawn.

#include "host/frame/world/world_render_services.h"
#include "seams/weak.h"

WEAK void frontend_game_layers_draw(u32*, int) {}
WEAK void frontend_menu_layer_draw(u32*, int) {}
WEAK void banner_draw(u32*, int, const char*) {}
WEAK void status_toast_draw(u32*, int) {}
