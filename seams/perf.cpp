// Stand-ins for the performance log's frame sample and the frame-foot marks
// until they are built: nothing is sampled.

#include "host/frame/frame_loop_services.h"
#include "seams/weak.h"

WEAK void perf_log_sample(int) {}
WEAK void perf_mark(const char*) {}
