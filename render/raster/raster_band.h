// The rasteriser's frame state shared by the driver, the band renderers and the
// reference row renderers, and the entry points of those renderers.
//
// The driver (render/raster/raster_frame.cpp) fills the context on the game thread
// before a pass; during the pass every lane only reads it, apart from the
// atomic band counter, and writes the rows of the bands it claimed.
#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

#include "hosting/types.h"
#include "render/gx/frame_triangle.h"
#include "render/raster/raster_shade.h"
#include "render/texture/texture_cache.h"

// One triangle prepared for drawing a set of rows.
struct TriSetup {
    float x0, y0, x1, y1, x2, y2;
    float dx01, dy01, dx12, dy12, dx20, dy20;
    double inv_dy[3];  // 1 / dy of edges 01, 12, 20; 0 for a horizontal edge
    double slack[3];   // columns by which rounding can move an edge's crossing
    bool one_side;     // only the orientation of the area's sign can hold pixels
    // For that orientation, per edge: the crossing's offset (x - 0.5 plus or
    // minus the slack) and whether the edge bounds the columns from above.
    double side_offset[3];
    bool side_upper[3];
    float A;           // twice the signed area
    float z[3];
    float s[3], t[3];    // texture coordinates
    float iw[3];         // 1 / w, 0 when |w| <= 1e-6
    float sw[3], tw[3];  // s / w and t / w
    float col[3][3];     // vertex k, channel red, green, blue (0..255)
    bool textured;
    TexImage image;
    float scale;
    TexWrap wrap;
    int alpha;  // 1..31
    int shade;
    u8 poly_id;
    int kind;   // kPixelNormal, kPixelShadowMask, kPixelShadowDraw
    const TexLevelChoice* level;
    int bx0, bx1, by0, by1;  // inclusive box, clipped
    bool narrow;             // span narrowing applies
    int wrap_mode_s, wrap_mode_t;  // kWrapClamp, kWrapMask, kWrapMirrorMask, kWrapOther
    bool uv_in_range;        // every covered pixel's u and v lie well inside the int range
};

// Asks for a prepared triangle's lines ahead of its use: a band walks its
// triangles in list order, and their set-ups are spread over the whole list.
inline void raster_prefetch_setup(const TriSetup& t) {
    const char* p = reinterpret_cast<const char*>(&t);
    for (std::size_t at = 0; at < sizeof(TriSetup); at += 64) __builtin_prefetch(p + at);
}

// How an axis wraps, for the several-at-a-time nearest fetch.
enum : int { kWrapClamp = 0, kWrapMask = 1, kWrapMirrorMask = 2, kWrapOther = 3 };
inline int raster_wrap_mode(int size, bool repeat, bool mirror) {
    if (!repeat) return kWrapClamp;
    if (!tex_pow2(size)) return kWrapOther;
    return mirror ? kWrapMirrorMask : kWrapMask;
}

// What a band's drawing reads of the frame: the buffers, the used area, the
// band layout and the frame-wide flags. A lane that draws a band into buffers
// of its own draws from a copy of these with its own buffer addresses
// (raster_band_context).
struct RasterBandFrame {
    const FrameTriangle* triangles = nullptr;
    int count = 0;

    // The picture and the renderer buffers, rows of PICTURE_STRIDE.
    u32* picture = nullptr;
    float* depth = nullptr;
    u8* coverage = nullptr;
    u8* stencil = nullptr;
    u8* attrid = nullptr;
    u8* tlattr = nullptr;

    int width = 0, height = 0;                        // the used area
    int rect_left = 0, rect_right = 0, rect_bottom = 0;  // the 3D rectangle, right and bottom exclusive

    int band_height = 768;
    int band_count = 1;
    int lanes = 1;
    int first_kind = 0, last_kind = 1;

    bool shadow = false;        // some triangle has polygon mode 3
    bool translucent = false;   // some triangle is of pass kind 1
    bool id_needed = false;     // attrid is written and was cleared
    bool tl_marks = false;      // tlattr was cleared: some pixel may blend
    int shade = 0;
    ToonTable toon;
    u32 tex_only = 0;

    // The renderer buffers' rows are cleared by the band that draws them,
    // just before it draws, rather than by the set-up: the rows are then in
    // the drawing lane's cache. Only on a frame with no graphics-card pass and
    // no A/B check, which read the buffers before or besides the bands.
    bool clear_in_bands = false;
    // The picture's rows too (raster_clear_and_render_frame), with this
    // frame's clear colour.
    bool clear_picture_in_bands = false;
    u32 clear_colour = 0;
    // Each lane draws a band's picture, coverage, depth, stencil, ids and
    // marks into small buffers of its own, cleared by the band; the picture
    // and coverage rows are then written into the frame's and the rest is
    // never written back: on the
    // frames whose callers read only the picture and the coverage after the
    // frame (raster_clear_and_render_frame), drawn on several lanes in bands
    // of at most kRasterLaneBandRows rows. The whole buffers then keep what the
    // frame before them left.
    bool lane_buffers = false;
    // In a lane's own buffers the picture is not cleared: a pixel whose
    // coverage is still 0 holds nothing yet and reads as the clear colour
    // (every drawn pixel lies inside the 3D rectangle), and the band's hand-back
    // writes the clear's values there.
    bool picture_unset = false;
};

// The picture's pixel at `o` as the frame's drawing reads it.
inline u32 raster_picture_at(const RasterBandFrame& c, std::size_t o) {
    return c.picture_unset && !c.coverage[o] ? c.clear_colour : c.picture[o];
}

// The tallest band drawn into a lane's own buffers.
inline constexpr int kRasterLaneBandRows = 64;

struct RasterContext : RasterBandFrame {
    // Bins in compressed-row form per pass kind, the shadow group of every
    // triangle, the last group, and the trilinear level records.
    std::vector<int> offsets[2];
    std::vector<int> index[2];
    std::vector<int> groups;
    int last_group = 0;
    std::vector<TexLevelChoice> levels;
    // Every binned triangle prepared over the 3D rectangle's rows (by index in
    // the list); the bands narrow it to their rows.
    std::vector<TriSetup> prepared;

    std::atomic<int> band_counter{0};
    // The next share of the frame's set-up a lane claims.
    std::atomic<int> setup_counter{0};
    // Whether the set-up prepares every triangle of the list rather than the
    // binned ones (the bins are then made alongside it), and the frame's work
    // (pixels of the clipped boxes) from the bins.
    bool setup_every_triangle = false;
    s64 work = 0;
};

// Clears rows lo..hi of the used area in the renderer buffers the frame uses:
// depth 1e30, coverage 0, and stencil, attrid and tlattr when the frame needs
// them.
void raster_clear_buffer_rows(const RasterContext& c, int lo, int hi);
// The same over columns x0..x1 - 1 of those rows only.
void raster_clear_buffer_span(const RasterContext& c, int lo, int hi, int x0, int x1);
// Clears rows lo..hi of the used area of the picture as raster_clear_picture
// does: the clear colour inside the 3D rectangle, the backdrop around it.
void raster_clear_picture_rows(const RasterContext& c, int lo, int hi);
void raster_clear_picture_span(const RasterContext& c, int lo, int hi, int x0, int x1);

// The one context of the process (the driver runs on the game thread only).
RasterContext& raster_context();
// What band `band` of the frame `frame` draws with on the calling lane: the
// frame itself, or, on a frame of lane buffers, a copy of its RasterBandFrame
// whose picture, coverage, depth, stencil, attrid and tlattr name this lane's
// own buffers at the band's rows (valid until the lane's next call; its bins are
// empty: the bins are the frame's).
const RasterContext& raster_band_context(const RasterContext& frame, int band);
// The columns a band of a frame of lane buffers draws in: from the leftmost
// to the rightmost column of its triangles' boxes, widened to whole groups of
// 64 columns (and past the last by a group of the widest lanes, which a row's
// last group may read); empty (x0 == x1) for a band without a triangle. The
// lane's buffers are cleared, and read back, only there.
void raster_band_columns(const RasterContext& frame, int band, int* x0, int* x1);
// After the band's drawing: a band drawn into the lane's own buffers writes
// its picture and coverage rows into the frame's, columns x0..x1 - 1 from the
// lane's buffers (the drawn pixels; where the coverage stayed 0, the clear's
// value) and the others as the clear leaves them (the clear colour or the
// backdrop, coverage 0).
void raster_band_done(const RasterContext& frame, const RasterContext& band_context, int band, int x0, int x1);

// Draw band b of the current pass kinds, one member per texture filter.
void raster_band_nearest(int band);
void raster_band_bilinear(int band);
void raster_band_trilinear(int band);

// Draws with lanes no wider than `lanes` (4 or 8; 0 lifts the limit) (tests).
void raster_band_lanes_at_most(int lanes);

// Reference renderers: rows first, first + step, ... up to 767, walking the
// whole triangle list for the current pass kinds, on the calling thread.
void raster_rows_nearest(int row_start, int row_step);
void raster_rows_bilinear(int row_start, int row_step);
void raster_rows_trilinear(int row_start, int row_step);

// Draws every band for pass kinds first..last: through the raster A/B check when
// it is on, else straight to raster_draw_bands.
void raster_draw_pass(int first_kind, int last_kind);
void raster_draw_bands(int first_kind, int last_kind);
// The pool job: claims bands from the shared counter until none is left.
void raster_band_job(void* context, int worker, int lanes);
