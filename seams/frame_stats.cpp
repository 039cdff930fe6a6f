// Stand-ins for the frame statistics until they are built: no stage is timed
// and nothing is reported.

#include "host/frame/frame_loop_services.h"
#include "host/frame/world/world_render_services.h"
#include "seams/weak.h"

WEAK double stage_time_ms() { return 0.0; }
WEAK void stage_time_record(int, double) {}
WEAK void frame_stats_rates() {}
WEAK void frame_stats_cpu() {}
WEAK void frame_stats_gpu() {}

WEAK FrameStatsRecord* frame_stats_fill(const char*) { return nullptr; }
WEAK void stats_overlay_draw(u32*, int, const FrameStatsRecord*) {}
