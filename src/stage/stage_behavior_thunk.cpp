// The host's thunk in slot 6 of the Stage's table: nothing while the host runs
// the star-select interlude; otherwise the controller records copied for the
// Player states, Stage::Behavior counted and run, then the host's publication
// of the controller records.
#include "src/stage/stage_services.h"
#include "hosting/seats/stage_services.h"
#include "src/game_services.h"
#include "src/stage/stage.h"
#include "src/stage/stage_frame_counts.h"
#include "src/stage/stage_frame_steps.h"
#include "src/stage/stage_words.h"

s32 stage_frame_behavior(Stage* stage) {
    if (starsel_interlude_running()) return 1;
    stage_frame_count_switch();
    stage_input_copies_update();
    ++stage_frame_behavior_counter();
    const s32 r = stage->Behavior();
    analog_walk_publish();
    return r;
}

s32 Stage_Frame(Stage* stage) { return stage_frame_behavior(stage); }
