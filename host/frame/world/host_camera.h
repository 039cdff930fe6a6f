// The host's own camera modes beside the game camera: the orbit around the
// player (analog, mode 0) or around the game camera's look-at point (freecam,
// mode 1), and the ZUMEL cam (mode 3), a camera that keeps behind the player
// the way a console platformer's does. The game camera keeps running its
// states in every mode; after each of its renders the host builds its own
// projection and view from the orbit (and the ZUMEL cam also writes the
// camera's eye and target). Mode 2 leaves the game camera alone.
//
// The orbit's yaw, pitch and distance are the camera keys' (host_input.h),
// which steer them; this unit keeps the smoothed follow target, the ZUMEL
// cam's state and the render hook's view of the frame. Calls the game camera
// (src/camera), the 3D set-up (src/g3d), the collision meshes, the picture
// geometry and host/settings.
//
// Start: the frame loop seeds the orbit when a mode other than 2 is chosen or
// entered and when the level re-seats its player and camera; it installs the
// render hook each whole frame. Stop: none. State: process-wide statics, main
// thread only.
#pragma once

#include "hosting/types.h"
#include "src/framework/fx_math.h"

struct Camera;
struct dActor_c;
struct dBgW_Kc;
struct FramePass;

// ---- The orbit ----

// "analog", "freecam", "ZUMEL cam", and "QV" for any other mode.
const char* camera_mode_name(int mode);
// The orbit from the game camera: its yaw, the eye's elevation over the
// target, the distance; the zoom forgotten, the ZUMEL cam to start again.
void hostcam_follow_seed(void* camera);
// The eye-target distance, at least 64.0.
s32 hostcam_distance(const Camera* camera);
// The orbit's eye around target.
void hostcam_follow_eye(const Vec3* target, Vec3* eye);
// The view from eye to target loaded as the camera's projection and view.
void hostcam_apply_view(const Camera* camera, const Vec3* eye, const Vec3* target);
// Places the game camera at the eye looking at the target (12 fraction bits):
// its eye, target and angles, and the view loaded for the frame.
void camera_look_at(void* camera, const s32 eye[3], const s32 target[3]);
// The smoothed follow target 140.0 above the player: a quarter of the way a
// frame, a jump past 4000.0; invalid until the first update.
void hostcam_follow_target_update(const dActor_c* player);
bool hostcam_follow_target(Vec3* out);
void hostcam_follow_target_forget();
// The right stick's deflection as a turn: 0 inside 8000, scale at full
// deflection, a quadratic ease between.
int hostcam_stick_curve(s32 value, s32 scale);
// What the render hook knows of the frame: the mode, a replay, the player and
// the level's collision mesh; the hook is installed from then on.
struct HostCameraFrame {
    int mode = 2;
    bool replaying = false;
    void* player = nullptr;
    void* collision = nullptr;
};
void hostcam_frame_set(const HostCameraFrame& frame);
bool hostcam_frame_known();
// After every Camera::Render: the follow target, the ZUMEL cam or the orbit's
// view unless the host stands aside in a cutscene, the wide picture's widening.
void hostcam_after_render(void* camera);

// ---- The ZUMEL cam ----

struct ZumelCam {
    bool active = false, far = false, close = false, look = false;
    u8 previous = 0;
    u16 yaw = 0;
    s32 side = 0;
    s32 look_pitch = 0, look_yaw = 0;
    float distance = 800, swing = 0;
    float look_x = 0, look_y = 0;
    float target[3] = {}, eye[3] = {};
    u16 saved_yaw = 0;
    bool ticked = false;
    s32 last_tick = 0;
};
ZumelCam& zumel_cam();
// The input flags of a frame.
inline constexpr u8 kZumelLeft = 0x01, kZumelRight = 0x02, kZumelUp = 0x04, kZumelDown = 0x08, kZumelBehind = 0x10,
                    kZumelAction = 0x20, kZumelClose = 0x40;
void zumel_cam_init(const Vec3* pos, const Vec3* eye, u16 facing);
// One frame's input: the player's facing, the flags, whether the player
// stands still, the look input (each -1..1 before its dead zone). A cam not
// yet started starts from the game camera and the player, when both exist.
void zumel_cam_input(void* player, void* camera, u16 facing, u8 flags, bool still, float look_x, float look_y);
void zumel_cam_tick(const Vec3* pos, u16 facing, bool moving);
// The ZUMEL cam's view of a picture; false when it made none.
bool zumel_cam_frame(int mode, void* camera, void* player, void* collision);
