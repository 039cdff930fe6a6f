// The orbit's seed from the game camera and the follow target's snap, apart
// from the host camera's other entries so that a program standing in for them
// does not bring those in.
#include "host/frame/input/host_input.h"
#include "host/frame/world/host_camera.h"
#include "src/camera/camera.h"

void hostcam_follow_seed(void* camera) {
    zumel_cam().active = false;
    HostCameraKeys& k = host_camera_keys();
    k.distance_set = false;
    const Camera* c = as_game_camera(camera);
    if (!c) return;
    k.yaw = c->mYaw;
    k.pitch = static_cast<s16>(Vec3_VertAngle(&c->mEye, &c->mTarget));
    k.distance = hostcam_distance(c);
}

void hostcam_target_snap() { hostcam_follow_target_forget(); }
