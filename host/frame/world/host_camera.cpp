// The orbit of the analog and freecam modes: its seed from the game camera,
// its eye, the view it loads, the smoothed follow target, the stick's curve,
// and the hook that runs after every camera render.
#include "host/frame/world/host_camera.h"

#include <cstdio>
#include <cstdlib>

#include "frontend/backdrop/backdrop_services.h"
#include "host/frame/input/host_input.h"
#include "host/frame/world/world_render_services.h"
#include "host/settings/env_switch.h"
#include "render/picture/picture_geometry.h"
#include "src/camera/camera.h"
#include "src/camera/camera_services.h"
#include "src/cutscene/tarko_script.h"
#include "src/framework/actor.h"
#include "src/g3d/g3.h"
#include "hosting/seats/stage_camera_services.h"


namespace {

constexpr s32 kMinDistance = 0x40000;
constexpr s32 kTargetLift = 0x8C000, kTargetJump = 0xFA0000;

struct FollowTarget {
    Vec3 point{};
    bool valid = false;
};
FollowTarget g_follow;
HostCameraFrame g_frame;
bool g_installed = false;
// The staff roll's samples of the cutscene camera: how many frames recorded
// its eye and the last eye, which the menu backdrop's child publishes.
struct StaffRollSamples {
    u32 count = 0;
    s32 eye[3] = {0, 0, 0};
};
StaffRollSamples g_staff_roll;

fx32 round12(s64 v) { return static_cast<fx32>((v + 2048) >> 12); }

bool no_cutscene_camera() {
    static const bool on = switch_present("VORNAX_NO_CUTSCENE_CAM");
    return on;
}

}  // namespace

const char* camera_mode_name(int mode) {
    switch (mode) {
        case 0: return "analog";
        case 1: return "freecam";
        case 3: return "ZUMEL cam";
        default: return "QV";
    }
}

s32 hostcam_distance(const Camera* camera) {
    const fx32 d = Vec3::Dist(&camera->mEye, &camera->mTarget);
    return d < kMinDistance ? kMinDistance : d;
}
s32 hostcam_follow_distance(void* camera) {
    const Camera* c = as_game_camera(camera);
    return c ? hostcam_distance(c) : kMinDistance;
}

void hostcam_follow_eye(const Vec3* target, Vec3* eye) {
    const HostCameraKeys& k = host_camera_keys();
    const u16 pitch = static_cast<u16>(k.pitch);
    const Vec3 v{0, round12(s64{k.distance} * sin_of(pitch)), round12(s64{k.distance} * cos_of(pitch))};
    Vec3::RotateYAdd(eye, target, k.yaw, &v);
}

void hostcam_apply_view(const Camera* camera, const Vec3* eye, const Vec3* target) {
    Vec3 e = *eye, t = *target;
    for (fx32* w : {&e.x, &e.y, &e.z, &t.x, &t.y, &t.z}) *w = (*w + 4) >> 3;
    const CameraFixedData* f = camera_fixed_data();
    const fx32 scale = f && f->projectionScale ? f->projectionScale : 4096;
    G3::Perspective(sin_of(camera->mFov), cos_of(camera->mFov), camera->mAspect, camera->mNear, camera->mFar, scale,
                    true, nullptr);
    static const Vec3 kPlainUp{0, 4096, 0};
    const Vec3* up = f ? &f->up[0] : &kPlainUp;
    // An eye on the target has no line of sight: the last view stays.
    if (Vec3_Equal(&e, &t)) return;
    Matrix4x3 m;
    Mtx43::LookAt(&e, up, &t, true, &m);
    SetGlobalViewMatrix(&m);
}

void hostcam_follow_target_update(const dActor_c* player) {
    const Vec3 p{player->position.x, static_cast<fx32>(static_cast<u32>(player->position.y) + kTargetLift),
                 player->position.z};
    if (!g_follow.valid) {
        g_follow = {p, true};
        return;
    }
    auto step = [](fx32& v, fx32 goal) {
        const s64 d = s64{goal} - v;
        v = d > kTargetJump || d < -kTargetJump ? goal : static_cast<fx32>(v + d / 4);
    };
    step(g_follow.point.x, p.x);
    step(g_follow.point.y, p.y);
    step(g_follow.point.z, p.z);
}
bool hostcam_follow_target(Vec3* out) {
    if (g_follow.valid && out) *out = g_follow.point;
    return g_follow.valid;
}
void hostcam_follow_target_forget() { g_follow.valid = false; }
void hostcam_target_step(void* player) {
    if (player) hostcam_follow_target_update(static_cast<const dActor_c*>(player));
}

int hostcam_stick_curve(s32 value, s32 scale) {
    const s64 magnitude = value < 0 ? -s64{value} : s64{value};
    if (magnitude <= 8000) return 0;
    const s64 d = (magnitude > 32767 ? 32767 : magnitude) - 8000;
    // (d + 24767) x d reaches 1.2 x 10^9 and times the scale about 1.3 x 10^12.
    const s64 r = (d + 24767) * d * scale / 1226808578;
    return static_cast<int>(value < 0 ? -r : r);
}
s32 hostcam_stick_turn(s32 value, s32 scale) { return hostcam_stick_curve(value, scale); }

void hostcam_place(void* camera, int mode) {
    const Camera* c = as_game_camera(camera);
    if (!c) return;
    Vec3 target = c->mTarget;
    if (mode == 0 && !hostcam_follow_target(&target)) target = c->mTarget;
    Vec3 eye;
    hostcam_follow_eye(&target, &eye);
    hostcam_apply_view(c, &eye, &target);
}

void hostcam_frame_set(const HostCameraFrame& frame) {
    g_frame = frame;
    g_installed = true;
}
bool hostcam_frame_known() { return g_installed; }

void hostcam_after_render(void* camera) {
    const bool aside = !no_cutscene_camera() && cutscene_running();
    if (g_frame.mode == 0 && !g_frame.replaying && g_frame.player)
        hostcam_follow_target_update(static_cast<const dActor_c*>(g_frame.player));
    if (!zumel_cam_frame(g_frame.mode, camera, g_frame.player, g_frame.collision) && g_frame.mode != 2 && !aside)
        hostcam_place(camera, g_frame.mode);
    if (picture_is_wide) projection_widen();
}

void hostcam_cutscene_record(void* camera) {
    const Camera* c = as_game_camera(camera);
    if (!c) return;
    ++g_staff_roll.count;
    g_staff_roll.eye[0] = c->mEye.x;
    g_staff_roll.eye[1] = c->mEye.y;
    g_staff_roll.eye[2] = c->mEye.z;
}

u32 hostcam_cutscene_samples(s32 position[3]) {
    if (position)
        for (int i = 0; i < 3; ++i) position[i] = g_staff_roll.eye[i];
    return g_staff_roll.count;
}

void camera_look_at(void* camera, const s32 eye[3], const s32 target[3]) {
    Camera* c = as_game_camera(camera);
    if (!c || !eye || !target) return;
    c->mEye = Vec3{eye[0], eye[1], eye[2]};
    c->mTarget = Vec3{target[0], target[1], target[2]};
    c->UpdateViewAngles();
    hostcam_apply_view(c, &c->mEye, &c->mTarget);
}

// The camera render slot's hook: installed once the frame loop has told the host camera its first
// frame. Apart from the host camera's other entries so that a program standing in for the hook does
// not bring them in.
bool hostcam_render_hook_installed() { return hostcam_frame_known(); }
void hostcam_render_hook(void* camera) { hostcam_after_render(camera); }

// The orbit's seed from the game camera and the follow target's snap, apart from the host camera's
// other entries so that a program standing in for them does not bring those in.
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
