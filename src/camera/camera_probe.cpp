// The game camera as the self-test's per-pass camera line prints it.
#include "src/camera/camera_services.h"
#include "src/camera/camera.h"
#include "src/game_services.h"

// Returns false and leaves out untouched when there is no current camera; otherwise out is reset
// before its fields are filled.
bool camera_probe_view(CameraProbeView* out) {
    const auto* c = static_cast<const Camera*>(game_current_camera());
    if (!c) return false;
    *out = {};
    out->eye[0] = c->mEye.x;
    out->eye[1] = c->mEye.y;
    out->eye[2] = c->mEye.z;
    out->at[0] = c->mTarget.x;
    out->at[1] = c->mTarget.y;
    out->at[2] = c->mTarget.z;
    out->head = c->mYaw;
    out->pitch = static_cast<u16>(c->mPitch);
    out->fov = c->mFov;
    // The sum is cut to 16 bits, so it wraps past 0xFFFF.
    out->angle = static_cast<u16>(c->mYaw + c->mYawOffset);
    out->distance = Vec3::Dist(&c->mEye, &c->mTarget);
    return true;
}
