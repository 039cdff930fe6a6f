// Stand-ins for the front end's parts not built yet: the pause form is never
// open, no pad button is held back, and no in-game layer, menu layer or
// banner is drawn.

#include "host/frame/world/world_render_services.h"
#include "render/input/input_services.h"
#include "render/window/window_services.h"
#include "seams/weak.h"

WEAK bool frontend_pause_form_open() { return false; }

WEAK void frontend_game_layers_draw(u32*, int) {}
WEAK void frontend_menu_layer_draw(u32*, int) {}
WEAK void banner_draw(u32*, int, const char*) {}

WEAK u32 frontend_pad_held_back_mask() { return 0; }
