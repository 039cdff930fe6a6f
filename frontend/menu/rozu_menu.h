// frontend/menu: the co-op front end that start-up runs before the game boots:
// its loop, pages, drawing, theme, settings and bindings, menu sound and the
// waiting screen. Calls the first run, the profile (frontend/profile), the
// lobby's view (frontend/lobby), the window, presentation and input
// (render/), the sound (hal/sdat), host/settings and the platform layer, and
// through menu_services.h what is built elsewhere.
//
// The program's front end, run once by main before any game data is loaded:
// it opens the game window on the menu (or on the first run's import when the
// game data is missing) and hands the boot back to main.
//
// Start: rozu_menu_main. Stop: it returns; a boot leaves the window and its
// presentation to the game. State: the front end's variables below (one set
// per process, main thread only) and the MenuState of menu_state.h. No
// registers are hooked.
#pragma once

#include <functional>

#include "hosting/types.h"

// Answers main:
//   1  boot the game in this process (the session is in the environment);
//   0  quit (the window was closed, or QUIT was chosen);
//  -1  error (no window, no menu picture, or the game data could not be
//      imported where there is no window to show the menu); main exits with 2.
int rozu_menu_main();

struct LobbyView;
// The menu loop's lobby steps. A create (16) or join (17) request, after the
// game files are there and the typed name is saved into the profile, or a
// start (18) or leave (19): true when the lobby client took it. Throws
// ProfileError when the profile could not be saved.
bool frontend_lobby_request(int action);
// The lobby's view into the menu (its page, room, members and status line);
// returns 2 or 3 when the view's session is ready to boot, else `action`.
int frontend_lobby_view_step(const LobbyView& view, int action);

struct FrontEndVars {
    bool menu_active = false;
    int pending_action = 0;
    int pending_sound = -1;
    bool mouse_click_pending = false;
    int mouse_x = 0, mouse_y = 0;
    bool mouse_button_held = false;
    void* menu_window = nullptr;
    void* menu_present_handle = nullptr;
    u32* menu_picture = nullptr;
};
FrontEndVars& frontend_vars();

// One key of the loop's window procedure and pad: runs menu_handle_key and
// keeps its action and sound for the frame.
void frontend_loop_key(int key, int sound);

// The window the front end opened (the game reuses it after a boot), or null.
void* frontend_menu_window();

// Test hook: called with every menu frame drawn by the loop, just before it
// is handed to the window (an empty hook: none).
using MenuFrameHook = std::function<void(const u32* picture, unsigned frame)>;
void menu_frame_hook_set(MenuFrameHook hook);
