// Stand-ins for the host's own camera modes and their touch buttons until they
// are built: the game camera is never followed or steered, and the yaw is 0.

#include "host/frame/frame_loop_services.h"
#include "host/frame/world/world_render_services.h"
#include "hosting/seats/stage_camera_services.h"
#include "seams/weak.h"

WEAK void hostcam_follow_seed(void*) {}
WEAK void hostcam_target_step(void*) {}
WEAK void hostcam_render_hook_install(void*) {}
WEAK u16 hostcam_yaw() { return 0; }
WEAK void touch_camera_buttons() {}

WEAK void hostcam_cutscene_record(void*) {}
WEAK bool zumel_camera_placed() { return false; }
WEAK void hostcam_place(void*, int) {}

// No camera-render hook is installed.
WEAK bool hostcam_render_hook_installed() { return false; }
WEAK void hostcam_render_hook(void*) {}
