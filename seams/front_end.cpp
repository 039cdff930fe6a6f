// Stand-ins for the front end until it is built: it consumes no window event,
// its menu never owns the window, no chat line is typed, no binding capture
// waits, no pad button is held back, its message line shows nothing, and no
// in-game layer, menu layer, banner or status toast is drawn.

#include "host/frame/world/world_render_services.h"
#include "host/frame/stats/stats_services.h"
#include "host/startup/session_services.h"
#include "render/input/input_services.h"
#include "render/window/window_services.h"
#include "host/frame/input/input_step_services.h"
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

// The player chose save file 0 and the first character; the lobby holds no
// session (its plan is not valid); the waiting screen shows nothing.
WEAK int frontend_chosen_save_file() { return 0; }
WEAK int frontend_chosen_character() { return 0; }
WEAK const LobbySession& lobby_session() {
    static const LobbySession none;
    return none;
}
WEAK void rozu_wait_screen_hook(int) {}
// No glyph is drawn; the pen moves as the menu font's would.
WEAK int menu_font_draw_text(u32*, int, int, const char* text, u32, int scale) {
    int n = 0;
    while (text && text[n]) ++n;
    return 6 * scale * n;
}

WEAK bool frontend_chat_typing() { return false; }
WEAK bool frontend_binding_capture_waiting() { return false; }
WEAK void frontend_binding_capture_target(int* row, int* cell) {
    *row = -1;
    *cell = -1;
}
WEAK void frontend_binding_capture_clear() {}
WEAK u32 frontend_pad_held_back_mask() { return 0; }
WEAK void frontend_message_clear() {}
WEAK void frontend_message_show(const char*, int) {}

// The front end's in-game input takes nothing, and no host menu owns Esc.
WEAK void rozu_menu_ingame_input(bool, const PadState&) {}
WEAK bool host_menu_owns_escape() { return false; }
