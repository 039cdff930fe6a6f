// The Stage's render count as the frame loop and the world render read it. (A
// unit of its own, so that their tests can stand in for it.)
#include "src/stage/stage_services.h"
#include "src/stage/stage_frame_steps.h"

u32 stage_render_count(void*) { return stage_frame_render_count(); }
