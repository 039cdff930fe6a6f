// What the software rasteriser hands the graphics-card path: the frame request
// of the card's opaque pass and the edge-smoothing request, with the two hooks
// the card path installs.
#pragma once

#include "hosting/types.h"
#include "render/gx/frame_triangle.h"

struct ToonTable;

struct CardFrameRequest {
    const FrameTriangle* triangles = nullptr;
    int triangle_count = 0;
    u32* colour = nullptr;       // the 3D picture
    float* depth = nullptr;      // the software depth buffer
    u8* coverage = nullptr;      // 1 where an opaque polygon was drawn
    u8* polygon_ids = nullptr;
    int stride = 0;              // pixels, all four buffers
    int render_width = 0;
    int render_height = 0;
    int left = 0, top = 0, width = 0, height = 0;  // the 3D picture inside the host picture
    bool store_polygon_ids = false;
    bool store_depth = false;
    int texture_filter = 0;
    u32 texture_generation = 0;
    u32 clear_colour = 0;        // the word already at (left, top), 0xFF000000 when empty
    int shade_mode = 0;          // 0 none, 1 toon, 2 highlight
    const ToonTable* toon = nullptr;
};

struct CardSmoothRequest {
    const u32* input = nullptr;  // a copy of the 3D picture
    u32* output = nullptr;       // the picture itself
    const u8* mask = nullptr;    // the coverage buffer
    int stride = 0;
    int width = 0;
    int height = 0;
    u64 changed = 0;             // filled by the card: pixels rewritten
};

// True when the card drew (opaque pass: every opaque polygon merged into the
// buffers; smoothing: the picture smoothed). False hands the work back.
using CardOpaqueHook = bool (*)(const CardFrameRequest& request);
using CardSmoothHook = bool (*)(CardSmoothRequest& request);
