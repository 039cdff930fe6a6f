// The current level's area count as the Stage's host helpers read it. (A unit
// of its own, so that their tests can stand in for it.)
#include "hosting/seats/stage_frame_services.h"
#include "src/stage/stage.h"

u32 stage_level_area_count() { return stage_level_areas(); }
