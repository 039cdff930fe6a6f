// Stand-ins until motion interpolation, the geometry probes and the raster
// checks and traces are built: nothing is recorded, probed or checked.
#include "render/raster/raster_band.h"
#include "render/raster/raster_services.h"

__attribute__((weak)) void smoothmotion_record_close() {}
__attribute__((weak)) void gx_probe_frame_render() {}
__attribute__((weak)) u32 raster_tex_only() { return 0; }
__attribute__((weak)) void raster_probe_pixel(const FrameTriangle*, int, u32) {}
__attribute__((weak)) bool raster_ab_on() { return false; }
__attribute__((weak)) void raster_ab_pass(int first_kind, int last_kind) { raster_draw_bands(first_kind, last_kind); }
__attribute__((weak)) bool renderer_ab_read_switches() { return false; }
__attribute__((weak)) bool renderer_ab_on() { return false; }
__attribute__((weak)) bool renderer_ab_opaque(const CardFrameRequest& request, CardOpaqueHook hook) {
    return hook && hook(request);
}
__attribute__((weak)) void raster_toon_probe(int, int, const ToonTable&) {}
__attribute__((weak)) void raster_clear_probe(u32, u32, u16, u16, u32, int) {}
__attribute__((weak)) void raster_frame_report(const RasterFrameTimes&) {}
