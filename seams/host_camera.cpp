// Stand-ins for the host's own camera modes and their touch buttons until they
// are built: the game camera is never followed or steered.

#include "host/frame/frame_loop_services.h"
#include "host/frame/world/world_render_services.h"
#include "host/frame/input/input_step_services.h"
#include "hosting/seats/stage_camera_services.h"
#include "render/input/input_services.h"
#include "seams/weak.h"
#include "src/stage/stage_services.h"

WEAK void hostcam_follow_seed(void*) {}
WEAK void hostcam_target_step(void*) {}
WEAK void hostcam_render_hook_install(void*) {}
WEAK void touch_camera_buttons() {}
// No touch lies on a camera button.
WEAK u8 player_camera_touch(int) { return 0; }

WEAK void hostcam_cutscene_record(void*) {}
WEAK bool zumel_camera_placed() { return false; }
WEAK void hostcam_place(void*, int) {}

// The ZUMEL camera is not steered and the follow camera's distance is the
// analog camera's nearest; the stick turns in proportion.
WEAK void hostcam_target_snap() {}
WEAK void zumel_camera_update(void*, void*, HostCameraKeys&) {}
WEAK s32 hostcam_stick_turn(s32 value, s32 scale) { return static_cast<s32>(static_cast<s64>(value) * scale / 32768); }
WEAK s32 hostcam_follow_distance(void*) { return 0x30000; }

// No camera-render hook is installed.
WEAK bool hostcam_render_hook_installed() { return false; }
WEAK void hostcam_render_hook(void*) {}
