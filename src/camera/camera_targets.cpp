// The target behaviours other actors give the game camera: the default one,
// the state the camera starts a level in, and the player cannon's two, the
// view from behind while the cannon rises and turns with the player and the
// first-person scope while it aims. A target behaviour is a camera state; it
// is given through the camera's state change.
#include "src/actors/castle/castle_services.h"
#include "src/actors/common/bomb_services.h"
#include "src/camera/camera.h"

namespace {

constexpr u32 kDefaultState = 0, kRideState = 9, kAimState = 12;

}  // namespace

void camera_default_target(Camera* camera) {
    if (camera) camera->SetState(camera_state(kDefaultState));
}

const void* cannon_camera_target(int which) {
    switch (which) {
        case 0: return camera_state(kRideState);
        case 1: return camera_state(kAimState);
        default: return nullptr;
    }
}
