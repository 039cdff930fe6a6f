// Stand-in for the scene runs' picture until it is built: there is none.

#include "hal/level/scene_boot.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/stats/stats_services.h"
#include "seams/weak.h"

WEAK void* scene_picture() { return nullptr; }
// No scene run runs.
WEAK int scene_run_number() { return 0; }
