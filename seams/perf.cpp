// Stand-ins for the performance log until it is built: nothing is marked or
// sampled.

#include "host/frame/frame_loop_services.h"
#include "seams/weak.h"

WEAK void perf_log_sample(int) {}
WEAK void perf_stage_mark(int) {}
WEAK void perf_frame_mark(int, int) {}
WEAK void perf_mark(const char*) {}
