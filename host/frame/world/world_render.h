// host/frame/world: the frame loop's world render: the second half of every
// pass, which submits the ticked world to the 3D engine, rasterises it into the
// host picture, lays the 2D engines and the host overlays over it and hands the
// picture to the display, at once or through the motion interpolation and the
// pacer. Calls the 3D engine (render/gx, render/raster), the register layer,
// host/frame and host/settings, and through world_render_services.h the game,
// the 2D engines, presentation, online play, the front end and diagnostics.
//
// The step itself is `world_render_step` (host/frame/frame_loop_services.h);
// this header holds what it keeps for the rest of the host: the host picture,
// the view record of the frame and the interpolation clock. All of it lives for
// the process and is used on the main thread only.
#pragma once

#include "hosting/types.h"

// The host picture: 1368 x 768 pixels of 0xAARRGGBB in rows of 1368, of which
// the current picture size is used. Allocated on first use, never freed.
u32* host_picture();

// The frame's view, for the screen-space projection of the host layers: the 3D
// engine's projection, the game's current 4x3 fixed-point matrix and the
// viewport in host-picture pixels; valid once a frame has been rendered.
struct WorldView {
    float projection[16] = {};
    s32 matrix[12] = {};
    int x = 0, y = 0, width = 0, height = 0;
    bool valid = false;
};
const WorldView& world_view();

// The interpolation clock that the pacer reads: the tick's start and length in
// performance-counter units, the blended pictures of the tick and whether the
// pace divider times the frame-rate target exceeds 60.
struct InterpClock {
    u64 tick_start = 0;
    u64 tick_length = 0;
    int blended = 0;
    bool above_60 = false;
};
InterpClock& interp_clock();
// The smoothed cost of a tick in milliseconds, which the interpolation fit reads.
double interp_tick_cost_ms();
