// The game camera as the rest of the program reads it: the current camera,
// its look-at point and report lines, the probes' camera line, the published
// camera yaw, the global camera matrices, the fields the 3D set-up reads, and
// the slot bodies as the camera's seat calls them.
#include <cstring>

#include "hal/boot/boot_services.h"
#include "hal/boot/small_game_routines_services.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/selftest/probe_services.h"
#include "hosting/seats/seat_services.h"
#include "hosting/seats/stage_camera_services.h"
#include "hosting/seats/stage_frame_services.h"
#include "src/camera/camera.h"
#include "src/camera/camera_services.h"
#include "src/g3d/g3.h"
#include "src/game_services.h"
#include "src/level/level_objects.h"

s32* game_camera_matrix() { return &camera_global_view().matrix.m[0][0]; }
s32* game_camera_matrix_inverse() { return &camera_global_view().inverse.m[0][0]; }
const fx32* game_camera_position() { return &camera_global_view().position.x; }


void* game_current_camera() { return as_game_camera(level_camera()); }
void* current_camera() { return game_current_camera(); }
void camera_player_request_set(void* camera, void* player) {
    static_cast<Camera*>(camera)->mLookAtActor = static_cast<dActor_c*>(player);
}

const fx32* current_camera_look_at() {
    auto* c = static_cast<Camera*>(game_current_camera());
    return c ? &c->mTarget.x : nullptr;
}

CameraReport camera_report(void* camera) {
    const auto* c = static_cast<const Camera*>(camera);
    if (!c) return {};
    return {const_cast<CameraMode*>(c->mMode.get()), const_cast<CameraState*>(c->mState.get()), c->mFov, c->mNear,
            c->mFar};
}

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
    out->angle = static_cast<u16>(c->mYaw + c->mYawOffset);
    out->distance = Vec3::Dist(&c->mEye, &c->mTarget);
    return true;
}

// The published camera yaw is the input block's camera-angle halfword.
void game_camera_angle_set(u16 angle) { Camera::SetInputYaw(angle); }
u16 game_camera_angle() {
    const u8* block = game_input_block();
    if (!block) return 0;
    u16 v;
    std::memcpy(&v, block + 12, 2);
    return v;
}

// The fields the 3D set-up reads of the camera.
fx32 camera_aspect(const Camera* c) { return c->mAspect; }
fx32 camera_near(const Camera* c) { return c->mNear; }
fx32 camera_far(const Camera* c) { return c->mFar; }
u16 camera_view_angle(const Camera* c) { return c->mFov; }
const Matrix4x3* camera_view_matrix(const Camera* c) { return &c->mViewMatrix; }
void camera_angle_reciprocals_set(Camera* c, fx32 sin_reciprocal, fx32 cos_reciprocal) {
    c->mInvSinFov = sin_reciprocal;
    c->mInvCosFov = cos_reciprocal;
}

// The camera's slot bodies as the seat calls them.
s32 Camera_InitResources(Camera* c) { return Camera::InitResources(c); }
s32 Camera_Behavior(Camera* c) { return Camera::Behavior(c); }
s32 Camera_Render(Camera* c) { return Camera::Render(c); }
s32 Camera_CleanupResources(Camera* c) { return Camera::CleanupResources(c); }
