// The count of pictures handed over, apart from the other figures so that the
// hand-off does not bring the samplers in with it.
#include "host/frame/stats/frame_stats.h"

namespace {
u64 g_pictures = 0;
}  // namespace

void frame_stats_count_picture() { ++g_pictures; }
u64 frame_stats_pictures() { return g_pictures; }
