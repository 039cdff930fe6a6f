// The mouse as a camera control and a menu pointer: the capture (SDL's relative
// mouse mode: the cursor hidden and held in the window, motion reported
// relative), the right-button mouse look, the wheel, and the left clicks that
// give the front-end menu a picture point. The left button over the bottom
// screen is the stylus (stylus.h), not handled here.
//
// Start: none. Stop: mouse_capture_release (focus lost, window closed).
// Hooks: the game window's event pump hands every mouse event to
// mouse_window_event and calls mouse_capture_release and
// mouse_capture_reanchor (render/window/window_events.cpp). State: the flags,
// the accumulated motion and wheel, the menu pointer, process-wide; main
// thread only.
#pragma once

union SDL_Event;

struct MousePointer {
    int x, y;       // picture point of the last left click or drag on the picture
    bool clicked;   // a click since the menu last took it
};

// The frame loop asks for the capture each frame (`on` only when it is wanted
// and the window has the focus); asking for the state in force does nothing.
void mouse_set_capture(void* window, bool on);
// The window moved or changed size: motion restarts from here.
void mouse_reanchor(void* window);
// Ends the right-button mouse look.
void mouse_look_end();
// The window's mouse events: motion, buttons, wheel.
void mouse_window_event(const SDL_Event& event);
// Release the capture and the look (focus lost, window closed); re-anchor
// after a move or size change of the game window.
void mouse_capture_release();
void mouse_capture_reanchor();

bool mouse_capture_engaged();
bool mouse_look_active();
bool mouse_left_held();
// The motion in pixels and the wheel notches since the last take; both reset.
void mouse_motion_take(int* dx, int* dy);
int mouse_wheel_take();
// The menu pointer; the front-end menu reads it and clears the clicked flag.
MousePointer& mouse_menu_pointer();

// Test hook: everything off and zero.
void mouse_reset_for_test();
