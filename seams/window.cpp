// Stand-ins for the scene run's window until it exists: no scene window.

#include "host/frame/frame_loop_services.h"
#include "render/window/window.h"
#include "seams/weak.h"

WEAK void* scene_run_window() { return nullptr; }
WEAK int picture_scale_factor() { return 1; }
