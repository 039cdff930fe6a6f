// The reader of the scene runs' window (a unit of its own, so that a program
// may stand in its own).
#include "hal/level/scene_boot.h"
#include "render/window/window.h"

void* scene_run_window() { return scene_window_slot(); }
