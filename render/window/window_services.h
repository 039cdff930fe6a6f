// What the game window calls of services built elsewhere: the picture hand-off,
// the front end's window hooks, the key capture of the rebinding and the pad
// layout learning, the mouse capture and the pad thread.
#pragma once

union SDL_Event;

// Presents the current picture (the frame loop's hand-off).
void picture_hand_off();

// The front end's message hook: sees every window event first; true when it
// consumed it.
bool frontend_message_hook(const SDL_Event& event);
// The front-end menu owns the window (keys go to it); its pause form is open.
bool frontend_menu_active();
bool frontend_pause_form_open();
// A menu key: action 0 up, 1 down, 2 left, 3 right, 4 confirm, 5 back, with the
// menu's code (30 confirm, 123 back, else 0); and typed text.
void frontend_menu_key(int action, int code);
void frontend_menu_text(const char* utf8);

// A key rebind capture or the pad layout learning waits for a key; the key
// pressed (an SDL scancode).
bool key_capture_waiting();
void key_capture_store(int scancode);
// The mouse capture: release it and the right-button look; re-anchor it after
// the window moved or changed size; a mouse event of the window.
void mouse_capture_release();
void mouse_capture_reanchor();
void mouse_window_event(const SDL_Event& event);
// A device came or went: the pad thread looks for pads again.
void pad_rescan_request();
