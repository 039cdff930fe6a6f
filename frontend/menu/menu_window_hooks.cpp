// The game window's hooks while the front end runs: the front end's
// variables, its keys and typed text, and the mouse on the menu picture.
#include <SDL.h>

#include <algorithm>

#include "frontend/menu/menu_settings.h"
#include "frontend/menu/menu_state.h"
#include "frontend/menu/rozu_menu.h"
#include "platform/keycodes.h"
#include "render/picture/picture_geometry.h"
#include "render/window/dual_screen_layout.h"
#include "render/window/window.h"
#include "render/window/window_services.h"

namespace {

// Shared with the pause menu: the code below leaves actions and clicks here, and pause_menu_step
// takes and clears them.
FrontEndVars g_vars;

// The picture point of a client point of the window, clamped to the picture;
// false when the point lies outside the picture's rectangle.
bool picture_point(int cx, int cy, int* px, int* py) {
    int cw = 0, ch = 0;
    if (!window_client_size(g_vars.menu_window, &cw, &ch) || cw <= 0 || ch <= 0) return false;
    int x = 0, y = 0, w = 0, h = 0;
    layout_fit_rect(cw, ch, picture_width, picture_height, &x, &y, &w, &h);
    // The right and bottom edges are outside. A rectangle at x = 100 with w = 800 takes 100..899,
    // and on a picture 400 wide the last of these maps to 799 * 400 / 800 = 399.
    if (w <= 0 || h <= 0 || cx < x || cy < y || cx >= x + w || cy >= y + h) return false;
    *px = std::clamp((cx - x) * picture_width / w, 0, picture_width - 1);
    *py = std::clamp((cy - y) * picture_height / h, 0, picture_height - 1);
    return true;
}

}  // namespace

FrontEndVars& frontend_vars() { return g_vars; }

// Several keys can arrive before the pending action is taken. A key that returns 0 leaves an
// earlier action waiting, while a later non-zero one replaces it; the sound is replaced on every
// call.
void frontend_loop_key(int key, int sound) {
    g_vars.pending_sound = sound;
    int action = menu_handle_key(key);
    if (action != 0) g_vars.pending_action = action;
}

void* frontend_menu_window() { return g_vars.menu_window; }

// ---- The game window's hooks while the front end runs ----

bool frontend_menu_active() { return g_vars.menu_active; }

void frontend_menu_key(int action, int code) { frontend_loop_key(action, code); }

// Takes null as empty text. Bytes from 0x80 up are dropped, so a multi-byte UTF-8 character adds
// nothing.
void frontend_menu_text(const char* utf8) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); p && *p; ++p)
        if (*p < 0x80) menu_edit_char(*p);
}

// True means the event was consumed. The mouse cases return false even when they record something.
bool frontend_message_hook(const SDL_Event& e) {
    switch (e.type) {
    case SDL_KEYDOWN: {
        int vk = keycode_scancode_to_vk(e.key.keysym.scancode);
        if (vk > 0 && menu_key_message(kMsgKeyDown, vk, e.key.repeat ? kMsgRepeatFlag : 0)) return true;
        // Reached only when menu_key_message did not take the key.
        if (g_vars.menu_active && e.key.keysym.sym == SDLK_BACKSPACE && menu_state().editing) {
            menu_edit_char(8);
            return true;
        }
        return false;
    }
    case SDL_TEXTINPUT: {
        bool consumed = false;
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(e.text.text); *p; ++p)
            if (*p < 0x80 && menu_key_message(kMsgChar, *p, 0)) consumed = true;
        return consumed;
    }
    case SDL_MOUSEBUTTONDOWN:
        if (g_vars.menu_active && e.button.button == SDL_BUTTON_LEFT) {
            int px = 0, py = 0;
            if (picture_point(e.button.x, e.button.y, &px, &py)) {
                // The point is stored along with the flag because the hit test runs later, in the
                // menu's own step.
                g_vars.mouse_click_pending = true;
                g_vars.mouse_button_held = true;
                g_vars.mouse_x = px;
                g_vars.mouse_y = py;
            }
        }
        return false;
    case SDL_MOUSEMOTION:
        // A drag that leaves the picture keeps the last point inside it.
        if (g_vars.menu_active && g_vars.mouse_button_held) {
            int px = 0, py = 0;
            if (picture_point(e.motion.x, e.motion.y, &px, &py)) {
                g_vars.mouse_x = px;
                g_vars.mouse_y = py;
            }
        }
        return false;
    case SDL_MOUSEBUTTONUP:
        // Tests neither the menu nor the position, so a release after the menu closes or outside
        // the picture still ends the hold.
        if (e.button.button == SDL_BUTTON_LEFT) g_vars.mouse_button_held = false;
        return false;
    default: return false;
    }
}
