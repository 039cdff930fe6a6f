// The boot timing: four millisecond accumulators (teardown, boot, census,
// print) that the level path adds to and the "[lvl-perf]" line that prints and
// zeroes them once per boot.
#include <cstdio>

#include "hal/level/level_boot.h"
#include "platform/clock.h"

namespace {
double g_perf[4];
}  // namespace

double host_ms_now() { return static_cast<double>(monotonic_ns()) / 1.0e6; }

void lvl_perf_add(int index, double ms) {
    if (index < 0 || index > 3) return;
    g_perf[index] += ms;
}

void lvl_perf_report() {
    std::fprintf(stderr, "[lvl-perf] teardown=%.1fms boot=%.1fms census=%.1fms print=%.1fms\n", g_perf[0], g_perf[1],
                 g_perf[2], g_perf[3]);
    for (double& a : g_perf) a = 0.0;
}
