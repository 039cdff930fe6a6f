// Stand-ins for the game's camera until it is built: there is no current camera
// and none is made, the camera angle is a host static, and the camera matrix
// and its inverse are zeroed host statics.

#include "hal/boot/boot_services.h"
#include "host/frame/frame_loop_services.h"
#include "hosting/init/init_services.h"
#include "host/frame/world/world_render_services.h"
#include "hosting/seats/seat_services.h"
#include "render/twod/twod_services.h"
#include "hal/boot/small_game_routines_services.h"
#include "hosting/seats/stage_camera_services.h"
#include "src/cutscene/cutscene_services.h"
#include "src/camera/camera_services.h"
#include "host/frame/selftest/probe_services.h"
#include "seams/weak.h"
#include "src/g3d/g3.h"
#include "src/game_services.h"

namespace {
u16 g_camera_angle;
}  // namespace

WEAK void* game_current_camera() { return nullptr; }
WEAK void game_camera_angle_set(u16 angle) { g_camera_angle = angle; }
WEAK u16 game_camera_angle() { return g_camera_angle; }
WEAK CameraReport camera_report(void*) { return {}; }
WEAK void* legacy_camera_create(void*, bool, bool* layout_ok, bool* init_ok) {
    *layout_ok = *init_ok = true;
    return nullptr;
}

WEAK s32* game_camera_matrix() {
    static s32 matrix[12];
    return matrix;
}
WEAK s32* game_camera_matrix_inverse() {
    static s32 matrix[12];
    return matrix;
}

// The camera-state table as a host static; no camera script record to check.
WEAK u32* camera_state_table() {
    static u32 table[76] = {};
    return table;
}
WEAK HostPointerSlots camera_script_record_slots() { return {}; }

// No current camera: no look-at point.
WEAK const fx32* current_camera_look_at() { return nullptr; }
WEAK bool frame_camera_matrices(s32*, float*, int*) { return false; }


// The current camera is the game's; its player-request word is not kept.
WEAK void* current_camera() { return game_current_camera(); }
WEAK void camera_player_request_set(void*, void*) {}


// The camera's own methods answer 1 (done) and do nothing; the image holds no
// camera-mode table or camera records yet, so the layout has nothing to prove.
WEAK s32 Camera_InitResources(Camera*) { return 1; }
WEAK s32 Camera_Behavior(Camera*) { return 1; }
WEAK s32 Camera_Render(Camera*) { return 1; }
WEAK s32 Camera_CleanupResources(Camera*) { return 1; }
WEAK CameraLayout camera_image_layout() { return {}; }


// The camera's script commands do nothing.
WEAK void Camera_RunScriptCommand(void*, u8, const u8*, s16, s16) {}

// No camera state runs: every state change is refused.
WEAK u32 cshim_Camera_SetState(Camera*, const void*) { return 0; }

// The view angle and view matrix the screen projection reads, as one host
// record while the camera's layout is not hosted: a 40-degree field of view
// and an identity view matrix.
namespace {
struct CameraViewFields {
    u16 angle = 0x0E39;
    Matrix4x3 view{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}, {0, 0, 0}}};
};
CameraViewFields g_camera_view;
}  // namespace
WEAK u16 camera_view_angle(const Camera*) { return g_camera_view.angle; }
WEAK const Matrix4x3* camera_view_matrix(const Camera*) { return &g_camera_view.view; }

// No game camera for the probes' camera line.
WEAK bool camera_probe_view(CameraProbeView*) { return false; }
