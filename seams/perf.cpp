// Stand-in for the frame-foot marks until they are built: nothing is marked.

#include "host/frame/frame_loop_services.h"
#include "seams/weak.h"

WEAK void perf_mark(const char*) {}
