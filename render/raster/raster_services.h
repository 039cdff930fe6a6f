// What the rasteriser calls in the units around it: closing the motion
// recording, the geometry side's per-frame reports, and the raster checks and
// traces. Until a unit exists, its stand-in in seams/ (the file named for the
// unit, seams/README.md lists them) answers "off".
#pragma once

#include "hosting/types.h"
#include "render/gx/frame_triangle.h"
#include "render/raster/raster_card.h"

struct ToonTable;

// Motion recording: turns the recorder off and closes the recorded tick (entry
// count, closed flag, texture-cache generation). Called when the frame driver
// starts rendering a tick that was being recorded.
void smoothmotion_record_close();

// The geometry side's per-frame reports, started at the beginning of each frame
// render (each does nothing unless its switch is set).
void gx_probe_frame_render();

// The texture-key filter: 0 draws every triangle, else only triangles whose
// TEXIMAGE_PARAM equals it are binned, drawn and probed.
u32 raster_tex_only();
// The pixel cover probe over the frame's list.
void raster_probe_pixel(const FrameTriangle* triangles, int count, u32 tex_only);

// The raster A/B check: whether it is on, and one pass drawn through it (the
// reference row renderer, then the banded pass, compared).
bool raster_ab_on();
void raster_ab_pass(int first_kind, int last_kind);

// The card-versus-processor check: reads its switches (once) and answers
// whether it is on; runs the card's opaque pass under the check and answers
// whether the card drew the opaque triangles.
bool renderer_ab_read_switches();
bool renderer_ab_on();
bool renderer_ab_opaque(const CardFrameRequest& request, CardOpaqueHook hook);

// The toon probe, on frames with mode-2 polygons.
void raster_toon_probe(int mode2_triangles, int shade_mode, const ToonTable& table);
// The clear probe, past the clear colour's first rule. Reason 0: the clear
// colour (alpha nonzero), 1: the old constant (clear alpha 0), 2: the backdrop
// (no 3D layer).
void raster_clear_probe(u32 clear_color, u32 dispcnt, u16 backdrop, u16 disp3dcnt, u32 fill, int reason);

// The end of a frame: the smoothing statistics and the frame timing lines.
struct RasterFrameTimes {
    bool timed = false;        // VORNAX_FRAME_MS present: the times below are taken
    u64 start_ns = 0, opaque_start_ns = 0, rest_start_ns = 0, rest_end_ns = 0, end_ns = 0;
    int triangles = 0;
};
void raster_frame_report(const RasterFrameTimes& times);
