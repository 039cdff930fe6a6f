// The minimap panel of the corner inset layout: the map's ratio and place, and
// with the improved panel its decoration (a plate and a plaque from two artwork
// pictures, or a panel built from the game's own data with the word MAP) and
// the square resize handle the mouse drags.
//
// Start and stop: nothing to start; the artwork, the wallpaper motif and the
// camera-button tiles are decided on first use and kept for the process.
// State: process-wide statics of minimap_panel.cpp, main thread only. No
// registers are hooked. The composition calls minimap_geometry and the
// drawing steps (render/twod/twod_services.h); the stylus the handle and the
// map rectangle (below).
#pragma once

#include "hosting/types.h"

struct MinimapArt {
    int width = 0, height = 0;
    u32* pixels = nullptr;  // 0xAARRGGBB
};

struct ScaledArt {
    const MinimapArt* art = nullptr;
    int src_x = 0, src_y = 0, src_w = 0, src_h = 0, target_w = 0, target_h = 0;
    int off_x = 0, off_y = 0;
    int cols = 0, rows = 0;
    u32* pixels = nullptr;  // 0 = transparent
    bool made = false;
};

struct MinimapPanelRects {
    int plate_x, plate_y, plate_w, plate_h;
    int plaque_x, plaque_y, plaque_w, plaque_h;
    int well_x, well_y, well_w, well_h;
    int handle_x, handle_y;
};

bool minimap_panel_rects(MinimapPanelRects& out);

// The map rectangle in picture pixels and its ratio num / den to the console
// screen.
struct MinimapRect {
    int x, y, width, height;
    int num, den;
};
MinimapRect minimap_rect();
// Called each frame with the pointer's picture point: true while the resize
// handle owns the press.
bool minimap_handle_drag(int px, int py, bool pressed_on_picture);
// Whether the handle is grabbed; letting it go (the button came up).
bool minimap_handle_grabbed();
void minimap_handle_release();
void minimap_overhang(int* left, int* top, int* right, int* bottom);
bool minimap_art_load();
// The map well of a plate, its colours and notch rows; false when there is no
// usable well.
struct MinimapWell {
    int x0, y0, x1, y1;
    int notch_rows;
    u32 palest, darkest;
};
bool minimap_find_well(const MinimapArt& plate, MinimapWell* out);
void minimap_art_scale(ScaledArt& cache, const MinimapArt& art, int src_x, int src_y, int src_w, int src_h, int target_w,
                       int target_h);
void minimap_art_blit(ScaledArt& cache, const MinimapArt& art, u32* picture, int w, int h, int src_x, int src_y,
                      int src_w, int src_h, int x, int y, int target_w, int target_h);
bool minimap_motif_build();
// A cartridge file by id, decoded with the game's LZ77 decoder (type 0x10, 32
// bytes to 1 MiB); malloc'd, the caller frees it; null when it cannot be read.
u8* game_file_unpack(u32 id, unsigned* size);
// Fills a rectangle of a picture (rows of PICTURE_STRIDE), clipped to w x h.
void picture_fill_rect(u32* picture, int w, int h, int x, int y, int width, int height, u32 colour);
void camera_button_tiles_collect();

// Test hooks: forget every decision (artwork, motif, tiles, drag, forced
// numerator) so a fixture can start over; force the numerator (0: none).
void minimap_reset_for_tests();
void minimap_force_numerator(int n);
