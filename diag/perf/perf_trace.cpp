#include "diag/perf/perf_trace.h"

#include <cstdio>

#include "host/settings/env_switch.h"
#include "platform/clock.h"

namespace {
bool g_armed = false;
std::uint64_t g_start_ns = 0;
}  // namespace

int perf_trace_level() {
    static const int level = [] {
        long v = switch_number("VORNAX_PERF_TRACE", 0);
        return v < 0 ? 0 : static_cast<int>(v);
    }();
    return level;
}

void perf_trace_arm() {
    int level = perf_trace_level();
    if (level <= 0) return;
    g_armed = true;
    g_start_ns = monotonic_ns();
    std::fprintf(stderr, "[perf] VORNAX_PERF_TRACE=%d armed (%s)\n", level,
                 level >= 2 ? "stage timers + 1 ms sampler" : "stage timers");
    perf_trace_milestone("main entry");
}

void perf_trace_milestone(const char* label) {
    if (!g_armed) return;
    double ms = double(monotonic_ns() - g_start_ns) / 1e6;
    std::fprintf(stderr, "[perf] %.3f ms: %s\n", ms, label);
}
