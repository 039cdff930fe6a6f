// Stand-ins for the scene runs' window services until they are built: there is
// no scene picture, the window's messages never end the run and nothing is
// presented.

#include "hal/level/scene_boot.h"
#include "host/frame/frame_loop_services.h"
#include "seams/weak.h"

WEAK void* scene_picture() { return nullptr; }
WEAK int scene_window_messages(void*, int) { return 0; }
WEAK int scene_present(void*, int, void*) { return 0; }
