// Stand-ins for the raster checks and traces and the renderer's switches until
// they are built: every check is off, a pass is drawn as it would be without
// its check, and nothing is probed or reported.

#include "render/raster/raster_band.h"
#include "render/raster/raster_services.h"
#include "render/render_setup.h"
#include "host/frame/stats/stats_services.h"
#include "seams/weak.h"

WEAK void renderer_read_env() {}
WEAK u32 raster_tex_only() { return 0; }
WEAK void raster_probe_pixel(const FrameTriangle*, int, u32) {}
WEAK bool raster_ab_on() { return false; }
WEAK void raster_ab_pass(int first_kind, int last_kind) { raster_draw_bands(first_kind, last_kind); }
WEAK bool renderer_ab_read_switches() { return false; }
WEAK bool renderer_ab_on() { return false; }
WEAK bool renderer_ab_opaque(const CardFrameRequest& request, CardOpaqueHook hook) {
    return hook && hook(request);
}
WEAK void raster_toon_probe(int, int, const ToonTable&) {}
WEAK void raster_clear_probe(u32, u32, u16, u16, u32, int) {}
WEAK void raster_frame_report(const RasterFrameTimes&) {}

// The 3D renderer draws on the processor.
WEAK bool raster_card_active() { return false; }
