// Stand-ins for the geometry probes until they are built: nothing is probed or
// reported.

#include "render/gx/gx_services.h"
#include "render/raster/raster_services.h"
#include "seams/weak.h"

WEAK void gx_probe_command(u32, const u32*, int) {}
WEAK void gx_probe_vertex(const GxVertex&, s16, s16, s16) {}
WEAK void gx_probe_frame_reset() {}
WEAK void gx_probe_frame_render() {}
