// Toon and highlight shading of mode-2 polygons, and the modulation table that
// every shaded channel uses.
#pragma once

#include "hosting/types.h"
#include "render/raster/raster_sample.h"

// The console's 32-entry toon table as floats 0..255 (red, green, blue).
struct ToonTable {
    float rgb[32][3] = {};
};

// Shade modes of a frame: 0 plain, 1 toon, 2 highlight.
enum RasterShade : int { kShadePlain = 0, kShadeToon = 1, kShadeHighlight = 2 };

// Entry i = i / 255: the texel channel factor.
struct ModulationTable {
    float f[256];
    constexpr ModulationTable() : f{} {
        for (int i = 0; i < 256; ++i) f[i] = static_cast<float>(i) / 255.0f;
    }
};
inline constexpr ModulationTable kModulation{};

// The backdrop: the picture outside the 3D rectangle, and the fallback clear colour.
inline constexpr u32 kRasterBackdrop = 0xff101820u;

// The toon entry of a pixel from its interpolated vertex red.
inline int raster_toon_index(float red) {
    const int i = trunc_int(red * 0.12156863f + 0.5f);
    return i < 0 ? 0 : i > 31 ? 31 : i;
}

// One shaded channel (0 red, 1 green, 2 blue) of a texel under a shade mode,
// with the pixel's interpolated vertex colours and its toon entry.
inline int raster_shade_channel(int channel, u32 texel, int shade, const float colour[3], const float toon[3]) {
    const float f = kModulation.f[(texel >> (16 - 8 * channel)) & 0xFFu];
    if (shade == kShadeToon) return tex_byte(toon[channel] * f + 0.5f);
    if (shade == kShadeHighlight) {
        const int v = trunc_int(colour[0] * f + 0.5f) + trunc_int(toon[channel]);
        return v < 0 ? 0 : v > 255 ? 255 : v;
    }
    return tex_byte(colour[channel] * f + 0.5f);
}

// The frame's shade mode, loading the toon table from the console's registers
// when shading is on (VORNAX_TOON_OFF, or no register block, gives plain).
int raster_load_shading(ToonTable& table);

// Edge smoothing of the w x h 3D picture in place, on `lanes` lanes; marks the
// frame as smoothed. Internal to the frame driver: the start of each frame
// clears the mark.
void raster_edge_smooth(u32* picture, int width, int height, int lanes);

// One row of edge smoothing for the several-pixels-at-a-time code
// (render/raster/raster_band.cpp): the scratch rows above, at and below, their lumas,
// the coverage row and the picture row written.
struct SmoothRow {
    const u32 *up, *row, *down;
    const float *luma_up, *luma, *luma_down;
    const u8* coverage;
    u32* out;
};
// Smooths columns from x on while a whole group of lanes fits before `end`;
// answers the first column not done and adds the rewritten pixels to *changed.
int raster_smooth_lanes(const SmoothRow& row, int x, int end, u64* changed);
void raster_edge_smooth_frame_begin();
// The processor's smoothing rule applied to `input` (rows of PICTURE_STRIDE)
// where `mask` is 1, writing the pixels it changes into `output`; answers their
// number. The card's smoothing is checked against it.
u64 raster_edge_smooth_reference(const u32* input, u32* output, const u8* mask, int width, int height);
