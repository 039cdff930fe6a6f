// The host's counts of the Stage's frame slots, and their report at exit
// (VORNAX_STAGE_FRAME_COUNT, read at the first real call of either thunk).
#include <cstdio>
#include <cstdlib>

#include "host/settings/env_switch.h"
#include "src/stage/stage_frame_counts.h"

namespace {
u32 g_behaviors, g_renders;

void report() {
    std::fprintf(stderr, "[stageframe] Stage::Behavior ran %u time(s), Stage::Render ran %u time(s)\n", g_behaviors,
                 g_renders);
}
}  // namespace

void stage_frame_count_switch() {
    static bool read = false;
    if (read) return;
    read = true;
    if (switch_present("VORNAX_STAGE_FRAME_COUNT")) std::atexit(report);
}

u32& stage_frame_behavior_counter() { return g_behaviors; }
u32& stage_frame_render_counter() { return g_renders; }
u32 stage_frame_behavior_count() { return g_behaviors; }
u32 stage_frame_render_count() { return g_renders; }
