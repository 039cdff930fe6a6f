// render/raster: the software rasteriser: frame driver and worker pool, band
// renderer, sampling, shading, edge smoothing and the reference row renderers.
// Reads the triangle list (render/gx), textures (render/texture) and the picture
// geometry (render/picture); calls the platform layer, hosting and host/settings,
// and through raster_services.h the services around it.
//
// The software rasteriser: turns the frame's FrameTriangle list into the 3D part
// of the host picture (rows of PICTURE_STRIDE pixels, render/picture/picture_geometry.h).
//
// The host frame loop calls raster_clear_picture and then raster_render_frame
// once for each frame it draws, on the game thread; the worker pool draws bands
// of the picture while that thread waits.
#pragma once

#include "hosting/types.h"
#include "render/raster/raster_card.h"

// Draws the current frame's triangles into the host picture.
void raster_render_frame(u32* picture);
// raster_clear_picture and then raster_render_frame, in one: the bands clear
// their own rows of the picture just before they draw them (the rows are then
// in the drawing lane's cache), the same picture and coverage the two calls
// give. Drawn on several lanes, the frame's depth, stencil, ids and marks stay
// in each lane's own buffers: only the picture and the coverage say what the
// frame drew.
void raster_clear_and_render_frame(u32* picture);
// Fills the used area: the clear colour inside the 3D rectangle, the backdrop
// 0xff101820 around it.
void raster_clear_picture(u32* picture);
// This frame's clear colour (console registers, or 0xff101820).
u32 raster_clear_colour();

// The coverage buffer (1 where the 3D stage wrote the pixel this frame, rows of
// PICTURE_STRIDE); the 2D compositor reads it.
u8* raster_coverage_buffer();
// The 3D picture as it was just before edge smoothing when smoothing ran this
// frame, else null. Engine A writes its 2D pixels into it as well, so that the
// display capture and the semi-transparent sprites see the composed frame.
u32* raster_unsmoothed_picture();

// Edge smoothing level 0 off, 1 on (clamped).
void raster_set_edge_smoothing(int level);
int raster_edge_smoothing();
// Smoothing totals: frames smoothed and pixels rewritten.
u64 raster_edge_smooth_frames();
u64 raster_edge_smooth_pixels();

// Installs (or removes, with null) the graphics card's opaque pass; answers
// whether the card-versus-processor check is on.
bool raster_set_card_opaque_pass(CardOpaqueHook hook);
void raster_set_card_edge_smoothing(CardSmoothHook hook);

// Stops the worker pool and joins its threads (also done at exit, by the pool's
// holder made on first use; calling it twice is harmless). A later multi-lane frame draws on the
// calling thread alone.
void raster_pool_shutdown();
