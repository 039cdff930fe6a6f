// Stand-ins for the scene run's window and the sub screen's set-up until they
// exist: no scene window, no sub screen.

#include "host/frame/frame_loop_services.h"
#include "render/window/window.h"
#include "seams/weak.h"

WEAK void* scene_run_window() { return nullptr; }
WEAK void subscreen_setup(void*, int) {}
WEAK int picture_scale_factor() { return 1; }
