// The Stage's behaviour count as the frame loop reads it.
// (A unit of its own, so that their tests can stand in for it.)
#include "src/stage/stage_services.h"
#include "src/stage/stage_frame_steps.h"

u32 stage_behavior_run_count(void*) { return stage_frame_behavior_count(); }
