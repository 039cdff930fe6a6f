// render/window: the game window, the dual-screen layout and the desktop entry
// points behind them, on SDL. May call the platform layer, host/settings, the
// picture (render/picture), the presentation (render/present), the 3D engine's
// texture cache, and, through window_services.h, the picture hand-off, the
// quit message, the front end and the host input.
//
// The game window: one SDL window with an OpenGL-capable surface, created once
// per run by the level boot, the windowed scene run or the front end; placed,
// re-shaped when the layout or the stacked image changes, switched to borderless
// full screen and back, its events pumped by the frame loop's message pump.
//
// Start: window_create (which starts SDL's video part). Stop: the window lives
// until the process ends; a closed window is hidden and posts the quit message.
// State: process-wide statics of window.cpp, main thread only. No registers are
// hooked.
#pragma once

#include "hosting/types.h"
#include "render/window/dual_screen_layout.h"
// subscreen_setup and input_window_has_focus are declared where the 2D code
// owns or calls them.
#include "render/twod/screen_compose.h"
#include "render/twod/twod_services.h"

// Creates the game window for the layout (non-zero: stacked) with the title
// (prefixed "[instance] " under VORNAX_INSTANCE); null when it did not open,
// with *system_error non-zero. *surface receives the software path's drawing
// target, the window itself (its surface is taken afresh for each picture,
// since a resize replaces it).
void* window_create(int layout, void** surface, const char* title, unsigned long* system_error);
// Gives a scene run's window a new title ("VORNAX   |   <title>").
void window_retitle(void* window, int flags, const char* title);
// The sub screen's scale factor for the picture height (2 when the picture is
// one console screen high, else twice the picture's height over a screen's).
int picture_scale_factor();
// The window's client size for a picture size in the inset layout (its opening
// size): twice the picture, scaled to the default height of the aspect.
void window_size_for_picture(int picture_w, int picture_h, int* window_w, int* window_h);
// Loads the 15 key bindings and 7 pad bindings once.
void bindings_init();
// Records the window, its surface, the host picture and the overlay picture for
// the picture hand-off.
void picture_hand_off_context(void* window, void* surface);

// A scene hands over: re-shapes the window for the layout the new scene gets.
void window_follow_layout(void* window, bool stacked, const char* scene_name);
// The stacked image of this frame (after the overlays), or null; from now on
// the picture hand-off presents it. Re-shapes the window when it grew.
void window_stack_image_set(const u32* image, void* window);
// Normal window <-> borderless full screen (F11 / F12).
void window_toggle_fullscreen(void* window);
// Dispatches the window's waiting events: paint and size hand the picture
// over, a closed window posts the quit message.
void window_dispatch_events();

// What the picture hand-off presents: the stacked image handed over for this
// layout (stride = its width), else the host picture (stride 1368, picture size).
struct PresentSource {
    const u32* pixels;  // null for the host picture: the caller knows it
    int stride;
    int width;
    int height;
    bool stacked;
};
PresentSource window_present_source();
// The client size of the window (0 x 0 when minimised or unknown); false
// without a window.
bool window_client_size(void* window, int* width, int* height);
// The software path stretches smoothly (VORNAX_PRESENT_FILTER starting h/H).
bool window_gdi_halftone();
bool window_is_fullscreen();
bool window_is_player_sized();
// The game window, or null.
void* window_game();

// Sizes for callers (integer division, picture height at least 1).
int window_client_extent_x2(int v);
int window_client_extent(int v);
int window_zoom();
// The integer scale 1..4 of host text drawn over the picture.
int overlay_text_scale();
// Halves the brightness of the rectangle's pixels inside the picture (opaque).
void picture_dim_rect(u32* picture, int stride, int picture_w, int picture_h, int x, int y, int w, int h);
// Ends the timer period begun at start-up (nothing to end on this system).
void timer_period_end();
