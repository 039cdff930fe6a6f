// Stand-ins for the game's non-level scene classes until they are built: the
// touch trace is not there.

#include "hal/level/level_services.h"
#include "hosting/seats/hosted_scene_services.h"
#include "seams/weak.h"
#include "src/scenes/scenes_services.h"

WEAK void scene_touch_trace_words(SceneTouchTrace*) {}

