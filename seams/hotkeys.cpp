// Stand-in for the hotkeys until they are built: no hotkey does anything.

#include "host/frame/frame_loop_services.h"
#include "seams/weak.h"

WEAK void hotkeys_step(FramePass&) {}
