/*
 * Advances the level's area texture animations and draws the skybox, each step fetching the
 * current Stage afresh and doing nothing without one.
 */
#include "hosting/seats/stage_frame.h"

#include <cstdio>

#include "hosting/seats/stage_frame_services.h"

void stage_texture_animation_step() {
    void* stage = stage_current();
    if (!stage) return;
    // Runs before the freeze test, so a level change during a freeze still replaces the old
    // level's transformer words.
    stage_texture_animation_rebind();
    if (game_freeze_active()) return;
    const StageFrameMembers m = stage_frame_members(stage);
    if (!m.transformers) return;
    const u32 areas = stage_level_areas();
    for (u32 a = 0; a < areas; ++a) {
        const u32 t = m.transformers[a * m.transformer_stride];
        if (t && texture_transformer_enabled(t)) Animation_Advance(t);
    }
}

void stage_skybox_draw() {
    void* stage = stage_current();
    if (!stage) return;
    const StageFrameMembers m = stage_frame_members(stage);
    if (!m.skybox) return;
    // Without a camera the skybox is still drawn, at its last translation.
    if (const fx32* at = game_camera_position()) model_translation_set(m.skybox, at[0] / 8, at[1] / 8, at[2] / 8);
    Model_Render(m.skybox);
}
