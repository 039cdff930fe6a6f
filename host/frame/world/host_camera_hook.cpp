// The camera render slot's hook: installed once the frame loop has told the
// host camera its first frame. Apart from the host camera's other entries so
// that a program standing in for the hook does not bring them in.
#include "host/frame/world/host_camera.h"
#include "hosting/seats/stage_camera_services.h"

bool hostcam_render_hook_installed() { return hostcam_frame_known(); }
void hostcam_render_hook(void* camera) { hostcam_after_render(camera); }
