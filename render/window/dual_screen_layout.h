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
// The layout record, the presented rectangle and the reads the 2D code makes of
// them (dual_screen_layout, screen_layout_get, layout_present_rect, the client
// point mappings, the stacked image) are declared where the 2D code calls them.
#include "render/twod/twod_services.h"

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

// Refreshes the record and returns its generation, which goes up by one each
// time a recomputation changes the image height.
int screen_layout_generation();
int layout_generation_get();
// Sets the band inputs (the gap code calls it when they change).
void screen_layout_set_band(const ScreenLayoutBand& band);
// image_width and image_height; either pointer may be null.
void layout_image_size(int* width, int* height);

// Publishes the rectangle the picture was presented in (layout_present_rect).
void layout_publish_present(int x, int y, int width, int height, int source_width, int source_height);

// The largest rectangle of the content's aspect inside the box, centred; all
// zero when a size is 0 or less.
void layout_fit_rect(int box_w, int box_h, int content_w, int content_h, int* x, int* y, int* w, int* h);

// Writes the last 256 x 192 sub-screen picture as a bitmap; false until one exists.
bool sub_picture_write_bmp(const char* path);

// The "[layout]" line (VORNAX_LAYOUT_LOG) and the stacked layout's self-test
// (VORNAX_LAYOUT_SELFTEST).
void layout_log(const char* name);
void layout_selftest();
