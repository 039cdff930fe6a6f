// Where the console's two screens go in the window: the corner inset panel (the
// host picture alone, the bottom screen drawn small in its corner) or the
// stacked image (top screen, band, bottom screen, one above the other); the
// geometry every stage draws into, presents and hit-tests with; and the mapping
// of window points to picture and touch points.
//
// Start and stop: nothing to start; the decision is made by its first reader
// and latched for the process. State: process-wide statics of
// dual_screen_layout.cpp, main thread only. No registers are hooked.
#pragma once

#include "hosting/types.h"

// 1 stacked, 0 corner inset panel. The first call decides and latches.
int dual_screen_layout();
// A scene boot's proposal, before the layout is first read.
void dual_screen_request(bool stacked);
// A new scene's proposal after the layout may have been read: true when the
// presentation changes with it.
bool dual_screen_scene_changed(bool stacked);

// The band inputs the gap code supplies.
struct ScreenLayoutBand {
    int gap_rows = 0;         // console rows of the band, 0..96
    int fill_mode = 0;        // 0 solid, 1 ambient, 2 custom
    u32 fill_colour = 0xFF000000u;
    bool peek = false;
    const void* gap_art = nullptr;
    bool engine_a_lower = false;
    int game_gap = 0;
};

struct ScreenLayout {
    s32 gap_rows;
    s32 scale;
    s32 image_width;
    s32 image_height;
    s32 band_y;
    s32 band_height;
    s32 bottom_y;
    s32 fill_mode;
    u32 fill_colour;
    s32 peek;
    const void* gap_art;
    s32 engine_a_lower;
    s32 game_gap;
    s32 screen_x;
    s32 screen_width;
    s32 screen_height;
};

// The record at the current picture size (recomputed when the picture size or
// the band inputs changed since the last computation).
ScreenLayout& screen_layout_get();
// Refreshes the record and returns its generation, which goes up by one each
// time a recomputation changes the image height.
int screen_layout_generation();
int layout_generation_get();
// Sets the band inputs (the gap code calls it when they change).
void screen_layout_set_band(const ScreenLayoutBand& band);
// image_width and image_height; either pointer may be null.
void layout_image_size(int* width, int* height);

// The rectangle of the client area the picture was last presented in, and the
// size of what was drawn there.
struct PresentRect {
    s32 present_x, present_y, present_width, present_height;
    s32 source_width, source_height;
};
const PresentRect& layout_present_rect();
void layout_publish_present(int x, int y, int width, int height, int source_width, int source_height);
// The integer zoom of a window without a published rectangle (at least 1).
void layout_set_fallback_zoom(int zoom);

// The largest rectangle of the content's aspect inside the box, centred; all
// zero when a size is 0 or less.
void layout_fit_rect(int box_w, int box_h, int content_w, int content_h, int* x, int* y, int* w, int* h);
// Window client point to source point (the size outputs may be null).
void layout_client_to_source(int cx, int cy, int* sx, int* sy, int* source_w, int* source_h);
// Window client point to host-picture point; true when it lies on the top screen.
bool layout_client_to_top(int cx, int cy, int* px, int* py);
// Window client point to touch point 0..255 x 0..191; true when it lies on the
// bottom screen (the nearest edge coordinate is given either way).
bool layout_client_to_touch(int cx, int cy, int* tx, int* ty);

// Composes the stacked image from the host picture and the last sub-screen
// picture; null in the inset layout, before the first sub-screen picture, or
// when the image could not be allocated. Stride: image_width.
u32* stacked_image_compose(const u32* picture);
// Writes the last 256 x 192 sub-screen picture as a bitmap; false until one exists.
bool sub_picture_write_bmp(const char* path);

// The "[layout]" line (VORNAX_LAYOUT_LOG) and the stacked layout's self-test
// (VORNAX_LAYOUT_SELFTEST).
void layout_log(const char* name);
void layout_selftest();
