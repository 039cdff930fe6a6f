/*
 * Turns the game window's SDL mouse events into camera motion, wheel notches and a menu click
 * point, all kept in one static Mouse. mouse_window_event sorts the events to left_down,
 * right_down and motion, and readers collect the sums through the take calls, which zero them. The
 * capture and the right-button look share SDL's relative mode: both set a flag of their own, and
 * cursor_visibility derives the mode from the two. A flag therefore has to change before that
 * call.
 */
#include "render/input/mouse.h"

#include <SDL.h>

#include <cstdio>

#include "render/picture/picture_geometry.h"
#include "render/window/dual_screen_layout.h"
#include "render/window/window.h"
#include "render/window/window_services.h"

namespace {

struct Mouse {
    bool engaged = false;
    bool looking = false;
    bool left_held = false;
    SDL_Window* look_window = nullptr;
    int look_x = 0, look_y = 0;  // where the right button went down (window point)
    bool saved = false;
    int saved_x = 0, saved_y = 0;  // where the cursor was when the capture engaged (screen point)
    int dx = 0, dy = 0;
    int wheel = 0;
    MousePointer pointer{};
};

Mouse m;

// Relative mode while the capture or the look is on: the cursor is hidden and
// stays put, and motion arrives relative.
bool cursor_visibility() {
    // Either flag alone keeps the cursor hidden, so ending the look during a capture leaves
    // relative mode on. False comes back only when SDL refuses the switch; the two places that
    // start a mode then take their flag back.
    bool hide = m.engaged || m.looking;
    if (SDL_GetRelativeMouseMode() == (hide ? SDL_TRUE : SDL_FALSE)) return true;
    return SDL_SetRelativeMouseMode(hide ? SDL_TRUE : SDL_FALSE) == 0;
}

bool client_has_area(SDL_Window* w) {
    int cw = 0, ch = 0;
    SDL_GetWindowSize(w, &cw, &ch);
    return cw > 0 && ch > 0;
}

void left_down(const SDL_MouseButtonEvent& e) {
    int px = 0, py = 0, tx = 0, ty = 0;
    bool top = layout_client_to_top(e.x, e.y, &px, &py);
    bool bottom = layout_client_to_touch(e.x, e.y, &tx, &ty);
    // SDL now keeps sending motion and the button release while the pointer is outside the window,
    // so a drag that ends out there still clears left_held.
    SDL_CaptureMouse(SDL_TRUE);
    m.left_held = true;
    if (top) {
        // The clamp keeps the published point inside the picture: px = -1 becomes 0, and px =
        // picture_width becomes picture_width - 1.
        px = px < 0 ? 0 : px > picture_width - 1 ? picture_width - 1 : px;
        py = py < 0 ? 0 : py > picture_height - 1 ? picture_height - 1 : py;
        m.pointer.x = px;
        m.pointer.y = py;
        m.pointer.clicked = true;
        std::fprintf(stderr, "[mouse] click %d,%d fb\n", px, py);
    } else if (bottom) {
        std::fprintf(stderr,
                     "[mouse] click %d,%d client is on the BOTTOM screen, QV (%d,%d) -- the stylus takes it; no top-screen point published\n",
                     e.x, e.y, tx, ty);
    } else {
        std::fprintf(stderr, "[mouse] click %d,%d client off-picture (letterbox bar), not published\n", e.x, e.y);
    }
}

void right_down(const SDL_MouseButtonEvent& e) {
    SDL_Window* w = SDL_GetWindowFromID(e.windowID);
    m.look_window = w;
    m.look_x = e.x;
    m.look_y = e.y;
    m.looking = true;
    m.dx = m.dy = 0;
    SDL_CaptureMouse(SDL_TRUE);
    if (!cursor_visibility()) {
        // Without relative mode the look cannot hold the cursor: it ends at once.
        m.looking = false;
        SDL_CaptureMouse(SDL_FALSE);
    }
}

void motion(const SDL_MouseMotionEvent& e) {
    if (m.left_held && frontend_menu_active()) {
        int px = 0, py = 0;
        if (layout_client_to_top(e.x, e.y, &px, &py)) {
            m.pointer.x = px;
            m.pointer.y = py;
        }
    }
    if (m.engaged || m.looking) {
        // Several events can arrive between two takes, so the steps add up: 3 and then -1 leave 2.
        m.dx += e.xrel;
        m.dy += e.yrel;
    }
}

}  // namespace

void mouse_set_capture(void* window, bool on) {
    SDL_Window* w = static_cast<SDL_Window*>(window);
    if (on == m.engaged) return;
    if (on) {
        if (!w || !client_has_area(w)) return;
        int sx = 0, sy = 0;
        // The position is read before relative mode takes hold, because the release warps the
        // cursor back to it.
        SDL_GetGlobalMouseState(&sx, &sy);
        m.saved = true;
        m.saved_x = sx;
        m.saved_y = sy;
        m.engaged = true;
        if (!cursor_visibility()) {
            // No pointer lock on this system: the capture stays off.
            m.engaged = false;
            m.saved = false;
            return;
        }
        m.dx = m.dy = 0;
        std::fprintf(stderr, "[mouse] capture %s\n", "ENGAGED");
        return;
    }
    m.engaged = false;
    cursor_visibility();
    if (m.saved) SDL_WarpMouseGlobal(m.saved_x, m.saved_y);
    m.saved = false;
    m.dx = m.dy = 0;
    std::fprintf(stderr, "[mouse] capture %s\n", "released");
}

void mouse_reanchor(void*) {
    if (!m.engaged) return;
    m.dx = m.dy = 0;
}

void mouse_look_end() {
    if (!m.looking) return;
    m.looking = false;
    SDL_CaptureMouse(SDL_FALSE);
    cursor_visibility();
    // The cursor comes back where the drag began.
    if (!m.engaged && m.look_window) SDL_WarpMouseInWindow(m.look_window, m.look_x, m.look_y);
}

void mouse_window_event(const SDL_Event& e) {
    switch (e.type) {
    case SDL_MOUSEMOTION: motion(e.motion); break;
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) left_down(e.button);
        if (e.button.button == SDL_BUTTON_RIGHT) right_down(e.button);
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT) {
            m.left_held = false;
            // A look still in progress needs the mouse captured, so letting go of the left button
            // then leaves the release to mouse_look_end.
            if (!m.looking) SDL_CaptureMouse(SDL_FALSE);
        }
        if (e.button.button == SDL_BUTTON_RIGHT) mouse_look_end();
        break;
    case SDL_MOUSEWHEEL: {
        // Whole notches only: a partial notch of a fine wheel is lost.
        int notches = static_cast<int>(e.wheel.preciseY * 120.0f) / 120;
        // The division truncates toward zero: preciseY 1.75 gives 210 / 120 = 1, and -0.5 gives 0.
        // A flipped wheel reports the opposite sign, so it is turned back.
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        m.wheel += notches;
        break;
    }
    default: break;
    }
}

void mouse_capture_release() {
    // The capture goes first, since mouse_look_end warps the cursor back to the start of the drag
    // only when engaged is false.
    mouse_set_capture(window_game(), false);
    mouse_look_end();
}

void mouse_capture_reanchor() { mouse_reanchor(window_game()); }

bool mouse_capture_engaged() { return m.engaged; }
bool mouse_look_active() { return m.looking; }
bool mouse_left_held() { return m.left_held; }

void mouse_motion_take(int* dx, int* dy) {
    if (dx) *dx = m.dx;
    if (dy) *dy = m.dy;
    m.dx = m.dy = 0;
}

int mouse_wheel_take() {
    int n = m.wheel;
    m.wheel = 0;
    return n;
}

MousePointer& mouse_menu_pointer() { return m.pointer; }

void mouse_reset_for_test() { m = Mouse{}; }
