// The rebind of the area texture animations when the level changed. (A unit of
// its own, so that the Stage's render thunk takes in no more of the frame
// helpers than it calls.)
#include <cstdio>

#include "hosting/seats/stage_frame.h"
#include "hosting/seats/stage_frame_services.h"

namespace {
int g_bound_level = -2;
}  // namespace

void stage_texture_animation_forget() { g_bound_level = -2; }

void stage_texture_animation_rebind() {
    void* stage = stage_current();
    if (!stage) return;
    const int level = stage_level_number();
    if (level == g_bound_level) return;
    g_bound_level = level;
    const StageFrameMembers m = stage_frame_members(stage);
    const u32 areas = m.transformers ? stage_level_areas() : 0;
    for (u32 a = 0; a < areas; ++a) m.transformers[a * m.transformer_stride] = 0;
    const int bound = areas ? Model_BindTextureAnims(m.level_model, m.transformers, areas, m.transformer_stride) : 0;
    std::fprintf(stdout, "[stage] texture transformers: %d of %u areas animate (level %d)\n", bound, areas, level);
    std::fflush(stdout);
}

