// The game window's event handling, run by the frame loop's message pump: what
// a window procedure does with each message, on SDL's events.
#include <SDL.h>

#include "host/frame/quit_message.h"
#include "render/input/host_key.h"
#include "render/present/present.h"
#include "render/window/window.h"
#include "render/window/window_internal.h"
#include "render/window/window_services.h"

namespace {

// Keys of the front-end menu: Up 0, Down 1, Left 2, Right 3, Enter 4, Escape 5.
int menu_action(SDL_Keycode key) {
    switch (key) {
    case SDLK_UP: return 0;
    case SDLK_DOWN: return 1;
    case SDLK_LEFT: return 2;
    case SDLK_RIGHT: return 3;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return 4;
    case SDLK_ESCAPE: return 5;
    default: return -1;
    }
}

bool is_full_screen_key(SDL_Keycode key) { return key == SDLK_F11 || key == SDLK_F12; }

void window_event(WindowState& st, const SDL_WindowEvent& e) {
    switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
        // The window goes away and the quit message ends the frame loop.
        mouse_capture_release();
        SDL_HideWindow(st.window);
        post_quit_message();
        break;
    case SDL_WINDOWEVENT_MOVED: mouse_capture_reanchor(); break;
    case SDL_WINDOWEVENT_RESIZED:
        // The window's own size requests come back as this event too.
        if (!st.fullscreen && !(e.data1 == st.own_resize_w && e.data2 == st.own_resize_h)) st.player_sized = true;
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        if (!st.fullscreen) st.player_sized = true;
        mouse_capture_reanchor();
        picture_hand_off();
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        mouse_capture_reanchor();
        picture_hand_off();
        break;
    case SDL_WINDOWEVENT_EXPOSED: picture_hand_off(); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: mouse_capture_release(); break;
    default: break;
    }
}

// The held keys and buttons the host input reads, whoever takes the event.
void track_input(const SDL_Event& e) {
    if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
        host_key_event(e.key.keysym.scancode, e.type == SDL_KEYDOWN);
    } else if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) {
        host_mouse_point_event(e.button.x, e.button.y);
        host_mouse_button_event(e.button.button, e.type == SDL_MOUSEBUTTONDOWN);
    } else if (e.type == SDL_MOUSEMOTION) {
        host_mouse_point_event(e.motion.x, e.motion.y);
    }
}

void dispatch(WindowState& st, const SDL_Event& e) {
    track_input(e);
    if (frontend_message_hook(e)) return;
    bool key_down = e.type == SDL_KEYDOWN;
    if (frontend_menu_active()) {
        if (e.type == SDL_TEXTINPUT) {
            frontend_menu_text(e.text.text);
            return;
        }
        if (key_down) {
            if (!e.key.repeat) {
                int action = menu_action(e.key.keysym.sym);
                if (action >= 0) frontend_menu_key(action, action == 4 ? 30 : action == 5 ? 123 : 0);
            }
            if (!is_full_screen_key(e.key.keysym.sym)) return;
        } else if (e.type == SDL_KEYUP) {
            return;
        }
    }
    if (key_down && key_capture_waiting()) {
        if (!e.key.repeat) key_capture_store(e.key.keysym.scancode);
        return;
    }
    switch (e.type) {
    case SDL_QUIT:
        mouse_capture_release();
        post_quit_message();
        break;
    case SDL_WINDOWEVENT:
        if (st.window && e.window.windowID == SDL_GetWindowID(st.window)) {
            window_event(st, e.window);
        } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
            // Another window of this program (the front end's, which stays
            // up once the game opened its own): closing it ends the game too.
            if (SDL_Window* other = SDL_GetWindowFromID(e.window.windowID)) SDL_HideWindow(other);
            mouse_capture_release();
            post_quit_message();
        }
        break;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL: mouse_window_event(e); break;
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED: pad_rescan_request(); break;
    default: break;
    }
}

}  // namespace

void window_dispatch_events() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    // The events may resize the window, which SDL takes in while they are
    // read: not while the last picture's update is still being shown.
    present_update_wait();
    WindowState& st = window_state();
    SDL_Event e;
    while (SDL_PollEvent(&e)) dispatch(st, e);
}
