// The camera's slot bodies as its seat calls them.
#include "hosting/seats/stage_camera_services.h"
#include "src/camera/camera.h"

s32 Camera_InitResources(Camera* c) { return Camera::InitResources(c); }
s32 Camera_Behavior(Camera* c) { return Camera::Behavior(c); }
s32 Camera_Render(Camera* c) { return Camera::Render(c); }
s32 Camera_CleanupResources(Camera* c) { return Camera::CleanupResources(c); }
