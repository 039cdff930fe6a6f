// The camera's value entry: camera code applies a camera method to a value
// through it.

#include "hosting/seats/camera_seat.h"
#include "hosting/seats/stage_camera_services.h"

namespace {
Camera* as_camera(void* self) { return static_cast<Camera*>(self); }
}  // namespace


s32 camera_value_entry(s32 (*method)(Camera* camera, s32 value), s32 value) {
    void* camera = game_current_camera();
    return camera ? method(as_camera(camera), value) : value;
}


