// The gap band between the stacked screens: the composition of the stacked
// image (both screens, the band's fill, the peek or ghost layer), the edge
// analysis the layers and the ambient fill read, and the gap art.
//
// Start and stop: nothing to start; gap_band_reset clears the edge state on
// every recomputation of the screen layout. State: process-wide statics of
// gap_band.cpp (edge state, band buffers, ghost grids) and gap_art.cpp (the
// art and the ambient followers), main thread only. No registers are hooked.
#pragma once

#include <cstdio>

#include "hosting/types.h"

struct ScreenLayout;

// Declared for the dual-screen layout in render/window/layout_services.h:
// void gap_band_compose(u32* image, const ScreenLayout&, const u32* picture, const u32* sub_picture);

void gap_band_reset();
void gap_band_fill(u32* image, int stride, const ScreenLayout& layout);
void gap_band_fill_solid(u32* image, int stride, const ScreenLayout& layout, u32 colour);
void gap_edge_analysis(u32* image, int stride, const ScreenLayout& layout);
void gap_peek_layer(u32* image, int stride, const ScreenLayout& layout);
void gap_ghost_layer(u32* image, int stride, const ScreenLayout& layout);
// The band rows [first, end) an engine may draw into.
void gap_engine_rows(const ScreenLayout& layout, bool lower, int* first, int* end);

// The edge state the ambient fill reads ([edge][QV column]).
struct GapEdgeState {
    u8 sprite_mask[2][256];
    u32 colour[2][256];
    u32 smooth[2][256][3];  // 8.8 fixed point
    bool smooth_started;
    u8 diff_mask[2][256];
    bool dropped[2];
};
const GapEdgeState& gap_edge_state();
// The smoothed edge colour of an edge and column (0xFF000000 | channels).
u32 gap_edge_smoothed(int edge, int column);
bool gap_band_fix_on();

// ---- the gap art and the ambient fill ----

const u32* gap_art_load(int scene_id, int rows, bool custom);
u32* gap_art_read_bmp(std::FILE* file, const char* path, int rows, int scene_id, bool custom);
void gap_band_draw_art(u32* image, int stride, const ScreenLayout& layout);
void gap_ambient_fill(u32* image, int stride, const ScreenLayout& layout);
// The per-channel average of host columns start .. end - 1 of an edge row,
// leaving out sprite-covered columns and pulling toward the smoothed colours
// (either mask pointer may be null; `smooth` is 256 smoothed colours or null).
void gap_edge_average(const u32* row, int start, int end, const u8* sprite_mask, const u8* diff_mask,
                      const u32* smooth, int width, int* r, int* g, int* b);
void gap_average_pixels(const u32* row, int start, int end, int* r, int* g, int* b);
int gap_ambient_smooth(int edge, int segment, int channel, int value);
// Clears the ambient followers' started flag.
void gap_ambient_reset();
