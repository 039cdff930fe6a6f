// The game camera as start-up and the frame loop read it: the current camera,
// its report line, and the published camera yaw (the input block's
// camera-angle halfword).
#include <cstring>

#include "hosting/seats/stage_camera_services.h"
#include "src/camera/camera.h"
#include "src/camera/camera_services.h"
#include "src/game_services.h"
#include "src/level/level_objects.h"

void* game_current_camera() { return as_game_camera(level_camera()); }

CameraReport camera_report(void* camera) {
    const auto* c = static_cast<const Camera*>(camera);
    if (!c) return {};
    return {const_cast<CameraMode*>(c->mMode.get()), const_cast<CameraState*>(c->mState.get()), c->mFov, c->mNear,
            c->mFar};
}

void game_camera_angle_set(u16 angle) { Camera::SetInputYaw(angle); }
u16 game_camera_angle() {
    const u8* block = game_input_block();
    if (!block) return 0;
    u16 v;
    std::memcpy(&v, block + 12, 2);
    return v;
}

// The choice of a mode record for the ground under a player: 0, the camera
// keeps its mode.
u32 camera_choose_ground_mode(Camera*, Player*) { return 0; }
