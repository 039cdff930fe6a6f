// The camera's slot bodies as its seat calls them, a unit apart from camera.cpp:
// the gated slots there call two of them, and the tests wrap all four.
#include "hosting/seats/stage_camera_services.h"
#include "src/camera/camera.h"

s32 Camera_InitResources(Camera* c) { return c->InitResources(); }
s32 Camera_Behavior(Camera* c) { return c->Behavior(); }
s32 Camera_Render(Camera* c) { return c->Render(); }
s32 Camera_CleanupResources(Camera* c) { return c->CleanupResources(); }
