// The host's thunk in slot 9 of the Stage's table: nothing while the host runs
// the star-select interlude; otherwise counted, the area texture animations
// bound again when the level changed, then Stage::Render.
#include "src/stage/stage_services.h"
#include "hosting/seats/stage_frame.h"
#include "hosting/seats/stage_services.h"
#include "src/stage/stage.h"
#include "src/stage/stage_frame_counts.h"
#include "src/stage/stage_frame_steps.h"

s32 stage_frame_render(Stage* stage) {
    if (starsel_interlude_running()) return 1;
    stage_frame_count_switch();
    ++stage_frame_render_counter();
    stage_texture_animation_rebind();
    return stage->Render();
}

s32 Stage_Render(Stage* stage) { return stage_frame_render(stage); }
