// The frame driver's inner steps, for the tests and the benchmark: drawing a
// given triangle list, the frame's lane choice, and the switch rules.
#pragma once

#include "hosting/types.h"
#include "render/gx/frame_triangle.h"

class RasterPool;

// raster_render_frame and raster_clear_and_render_frame on a given list
// instead of the geometry side's.
void raster_render_triangles(u32* picture, const FrameTriangle* triangles, int count);
void raster_clear_and_render_triangles(u32* picture, const FrameTriangle* triangles, int count);
// Steps 4 to 14 of a frame: buffers cleared, flags, bins, lanes, shadow groups.
void raster_prepare_frame(u32* picture, const FrameTriangle* triangles, int count);

// What the last prepared frame chose.
struct RasterFrameStats {
    int lanes = 1;
    int band_height = 768;
    int band_count = 1;
    s64 work = 0;     // pixels of the clipped boxes
    int binned = 0;   // triangles in the bins
};
RasterFrameStats raster_frame_stats();

// Uses `threads` lanes from now on (with a pool of their own) instead of the
// process's thread count; 0 returns to the process's setting.
void raster_override_threads(int threads);

// The pool a frame of `lanes` lanes runs on (null for one lane).
RasterPool* raster_frame_pool(int lanes);

// The switch rules: the thread count from VORNAX_RASTER_THREADS (null when
// unset) and the number of hardware threads; the band height from
// VORNAX_RASTER_TILE (null when unset).
int raster_thread_count_rule(const char* value, unsigned hardware_threads);
int raster_band_height_rule(const char* value);

// The renderer buffers (rows of 1368, 768 rows), allocated on first use.
struct RasterBuffers {
    float* depth;
    u8* coverage;
    u8* stencil;
    u8* attrid;
    u8* tlattr;
};
const RasterBuffers& raster_buffers_ensure();
