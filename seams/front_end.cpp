// Stand-ins for the front end's hold on the game window until it is built: it
// consumes no window event and its menu never owns the window.

#include "render/window/window_services.h"
#include "seams/weak.h"

WEAK bool frontend_message_hook(const SDL_Event&) { return false; }
WEAK bool frontend_menu_active() { return false; }
WEAK bool frontend_pause_form_open() { return false; }
WEAK void frontend_menu_key(int, int) {}
WEAK void frontend_menu_text(const char*) {}
