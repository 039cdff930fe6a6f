// The per-frame screen composition: after the 3D frame and engine A's layers,
// the game's 2D register flush, the display capture, engine B's scan-out and
// the sub screen placed by the layout (scaled into the minimap panel in the
// inset layout, left for the stacked image otherwise); then the brightness
// effect. Also the sub screen's bring-up for a window, its TAB switch and its
// report.
//
// Start: subscreen_setup (the level boot, once the game window exists) or
// sub_screen_bring_up (a scene run); each run redoes every step. Stop: nothing;
// the sub picture and the switches live for the process, main thread only.
// Registers written: DISPCNT and DISPCNT_B bits 8-12, the BG scroll registers of
// both engines (the game's shadows), POWCNT1 bit 15 and engine B's BG2/BG3
// matrix diagonals at bring-up. No registers are hooked.
#pragma once

#include "hosting/types.h"

// The frame loop's step: the composition, the panel marked in the brightness
// mask, then engine A's brightness effect.
void screen_compose_pass(u32* picture, int width, int height);
void screen_compose_frame(u32* picture, int width, int height);
// A scene frame's sub screen, composed once after engine A's layers and placed
// by the layout (the stacked image is left to the scene's presenter).
void subscreen_scene_present(u32* picture, int width, int height);
// Bring-up for a window (null: none) at a zoom of at least 1.
void sub_screen_bring_up(void* window, int zoom);
// Sets up the sub screen for the window at the picture's scale and prints its registers.
void subscreen_setup(void* window, int scale);
// The sub screen's picture for the frame; with the dual-screen layout on, the
// two-screen picture composed from the host picture (else null), with the main
// screen's place and that picture's row length.
u32* subscreen_compose(u32* picture);
// subscreen_compose in two halves, for a frame loop that keeps the picture
// between them: the composition with the panel marked in the brightness mask;
// then engine A's brightness effect and, with the dual-screen layout on, the
// two-screen picture (else null).
void subscreen_compose_layers(u32* picture);
u32* subscreen_compose_finish(u32* picture);
void subscreen_place(int* x, int* y);
void subscreen_size(int* width, int* height, int* stride);
// The last 256 x 192 sub-screen picture (0xAARRGGBB, stride 256), or null until
// one has been composed.
const u32* sub_screen_last_picture();
// Once per frame in the input phase: the sprite-template check (and once the
// OAM walk probe), TAB toggling the inset panel, the stylus, the client-point
// report.
void sub_panel_frame_input();
// The sub screen's BG mode at level boot: the game's 2D defaults, the screen
// bases and mode bits, the sub layer mask, the level's 2D graphics.
void sub_screen_bg_setup();
void sub_screen_report();
// The sub picture (256 x 192) and whether it was scanned out at least once.
const u32* sub_picture();
bool sub_picture_is_ready();
// Whether the inset panel was drawn this frame, and its frame rectangle.
bool sub_panel_drawn(int* x0, int* y0, int* x1, int* y1);
// The panel switch: on from VORNAX_SUB_PANEL at each bring-up (absent, or a
// leading number other than 0), then flipped by TAB in the inset layout. While
// it is off engine B is not scanned out, so neither the inset panel, the
// stacked image's bottom screen nor the composed star-save dialog is drawn, and
// the mouse does not touch.
bool sub_panel_on();
// There is no window the player can click: the last bring-up had no window, or
// a window self-test runs (true until the first bring-up).
bool no_interactive_window();
