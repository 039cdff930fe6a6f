// What the camera seat and the clipper widening use of services not all built
// yet: the game camera's own methods, the whole-frame flag of the diagnostics'
// frame wrapper, the host camera's render hook, and where the image holds the
// camera's mode table and records.
// Their owners provide the bodies; until then the stand-ins in seams/ do.
#pragma once

#include "hosting/seats/camera_seat.h"
#include "hosting/types.h"

// The game camera's methods (receiver first).
s32 Camera_InitResources(Camera* camera);
s32 Camera_Behavior(Camera* camera);
s32 Camera_Render(Camera* camera);
s32 Camera_CleanupResources(Camera* camera);
// The CAMERA's factory: a camera from the game heap, or null.
struct fBase_c;
fBase_c* camera_create();
// The current game camera, null when there is none.
void* game_current_camera();

// Whether the whole-frame wrapper (k1_frame) is inside its step with its flag
// raised.
bool k1_whole_frame_raised();
// The host camera's render hook and whether main installed it.
bool hostcam_render_hook_installed();
void hostcam_render_hook(void* camera);


// The camera-mode table and the camera records as linked into the image.
CameraLayout camera_image_layout();
