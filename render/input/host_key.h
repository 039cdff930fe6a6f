// The one place every host key is read: the focus and menu gates, the per-key
// press latch, the scripted keys of VORNAX_HOST_KEY and the key state the game
// window's events keep; and the key capture of the rebinding and the pad layout
// learning.
//
// Start: none (the script is read on first use). Stop: none. Hooks: the game
// window's event pump hands every key and mouse-button event to
// host_key_event (render/window/window_events.cpp). State: the held keys by
// virtual-key code and the 256 latches, process-wide; main thread only.
#pragma once

// Whether a virtual key is held for the game: false while the front end's chat
// line or binding capture waits; true on a scripted frame; false while a
// self-test drives the input, a key capture waits, a rollback replays or the
// window has no focus; else held and not latched (a released key clears its
// latch).
bool host_key_down(int vk);
// Whether VORNAX_HOST_KEY holds the key on this frame (the script alone).
bool host_key_scripted(int vk);
// Latches all 256 keys: a key held now reads released until let go (a unit of
// its own, so that a program may stand in its own).
void host_keys_mark_held();
// The 256 latches, one per virtual key (non-zero: latched).
unsigned char* host_key_latches();
// The host frame the scripted keys are matched against (the frame loop sets it).
void host_key_set_frame(int frame);
int host_key_frame();
// A key (SDL scancode) or mouse button (1 left, 2 middle, 3 right, SDL's
// numbering) went down or up in the game window.
void host_key_event(int scancode, bool down);
void host_mouse_button_event(int button, bool down);
// The pointer's client point of the game window's last mouse event.
void host_mouse_point_event(int x, int y);
// Whether the left button is held, and where the pointer is (false before any
// mouse event).
bool host_mouse_left_down();
bool host_mouse_point(int* x, int* y);
// Every key released (the window lost the keyboard).
void host_keys_release_all();

// Whether a scripted entry list covers (code, frame): entries "hex@first" or
// "hex@first-last", comma-separated; without a last frame first .. first + 3.
bool host_script_covers(const char* script, unsigned code, int frame);
// The OR of the codes of every entry that covers the frame.
unsigned host_script_mask(const char* script, int frame);

// The key capture: the pad layout learning or the debug menu's rebind waits for
// a key; the window stores the key pressed; the waiting side takes it (its
// virtual-key code, 0 when none is pending).
bool key_capture_waiting();
void key_capture_store(int scancode);
int key_capture_take();

// Test hook: forgets the script, the held keys, the latches and any captured key.
void host_key_reset_for_test();
