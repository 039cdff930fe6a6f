// render/card: the graphics-card raster path. With the Renderer setting at 1 the
// opaque part of every 3D frame is drawn by OpenGL 3.3 core on the process's one
// shared device (render/present) and merged back into the software rasteriser's
// buffers; translucent polygons, shadows and everything after them still run on
// the processor. The same device can run the edge smoothing. May call the
// platform layer, host/settings, render/present, render/raster and render/texture.
//
// Start: renderer_read_env at start-up installs the two raster hooks (when the
// setting is 1); the device and the pipeline start on the first frame. Stop: the
// exit statistics are printed and every card object is released at exit.
// State: process-wide statics of render/card/card_raster.cpp, game thread only.
// No registers are hooked.
#pragma once

#include "hosting/types.h"
#include "render/raster/raster_card.h"

void renderer_read_env();
bool renderer_gpu_start();
bool renderer_gpu_active();
bool renderer_draw_opaque(const CardFrameRequest& request);
bool renderer_edge_smooth(CardSmoothRequest& request);
double renderer_readback_ms();

// One vertex as the card draws it: clip position, texture coordinates, corner
// colour 0..255, polygon alpha 1..31 and the attributes (polygon id plus 64 x
// the shading mode).
struct CardVertex {
    float position[4];
    float uv[2];
    float rgb[3];
    float alpha;
    float attributes;
};
static_assert(sizeof(CardVertex) == 44);

// The card vertex of corner k of a triangle for a render size of width x height
// and the frame's shading mode.
CardVertex card_vertex(const FrameTriangle& triangle, int corner, int width, int height, int shade_mode);

// Frames drawn on the card so far; whether the path has failed for the run.
long long renderer_frames_drawn();
long long renderer_frames_smoothed();
// Bytes of the textures held on the card now.
u64 renderer_texture_bytes();
bool renderer_failed();
