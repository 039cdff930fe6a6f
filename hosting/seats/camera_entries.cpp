// The camera's C entries: main runs the camera's three main methods through
// them, and camera code applies a camera method to a value through the last.

#include "hosting/seats/camera_seat.h"
#include "hosting/seats/stage_camera_services.h"

namespace {
Camera* as_camera(void* self) { return static_cast<Camera*>(self); }
}  // namespace

s32 cshim_Camera_InitResources(void* camera) { return Camera_InitResources(as_camera(camera)); }
void cshim_Camera_Behavior(void* camera) { Camera_Behavior(as_camera(camera)); }
void cshim_Camera_Render(void* camera) { Camera_Render(as_camera(camera)); }

s32 camera_value_entry(s32 (*method)(Camera* camera, s32 value), s32 value) {
    void* camera = game_current_camera();
    return camera ? method(as_camera(camera), value) : value;
}

bool cshim_BgCh_PolyFlag80(const u8* attribute) { return (*attribute & 0x80u) != 0; }

