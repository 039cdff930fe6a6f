// render/window: the game window, the dual-screen layout and the desktop entry
// points behind them, loaded from SDL. May call the platform layer, host/settings
// and the picture (render/picture).
//
// The game window and the dual-screen layout.
#pragma once

// The dual-screen layout of the run: 0 corner inset panel, non-zero stacked.
int dual_screen_layout();
// Creates the game window; null when it did not open (*system_error says why).
void* window_create(int layout, void** surface, const char* title, unsigned long* system_error);
// Gives a scene run's window the title of the adventure.
void window_retitle(void* window, int flags, const char* title);
// The window a scene run opened (the title's), or null.
void* scene_run_window();
// Sets up the sub screen for the window at the picture's scale and prints its registers.
void subscreen_setup(void* window, int scale);
int picture_scale_factor();
// The window's size for a picture size (its opening size).
void window_size_for_picture(int picture_w, int picture_h, int* window_w, int* window_h);
// Loads the 15 key bindings and 7 pad bindings once.
void bindings_init();
// Records the window, its surface, the host picture and the overlay picture for
// the picture hand-off.
void picture_hand_off_context(void* window, void* surface);
