// The camera's small answers to the Player: the talk views (a look at the
// talk's point, or at the partner), the screen blend let go, the zoom of a
// hurt, the shake of a heavy landing, the roll wobble of a spin, the look
// flag, the area mode a climbable ceiling's attribute picks, the climbing
// view, the pitch the Player aims by and the pitch offset the cast commands
// turn by.
#include "src/camera/camera.h"
#include "src/cutscene/cutscene_object_services.h"
#include "src/fader/fader.h"
#include "src/framework/actor.h"
#include "src/game_services.h"
#include "src/player/player.h"
#include "src/player/player_event_services.h"
#include "src/player/player_services.h"

namespace {

constexpr u32 kStateClimb = 11;  // the follow state of the climbing view

Camera* local_game_camera() { return as_game_camera(game_current_camera()); }
u32 local_player() { return static_cast<u32>(GetLocalPlayerIndex()); }

}  // namespace

void camera_talk_view(Player* player, const Vec3* point) {
    Camera* c = local_game_camera();
    if (c && player) c->SwitchToState13(player->mPlayerNo, const_cast<Vec3*>(point));
}

void camera_partner_view(Player* player, dActor_c* partner) {
    Camera* c = local_game_camera();
    if (c && player) c->SwitchToState13(player->mPlayerNo, partner ? &partner->position : nullptr);
}

void camera_release_blend() { ReleaseStageWipeOverride(); }

void camera_hurt_zoom(u16 frames) {
    if (Camera* c = local_game_camera()) c->mZoomBlend = frames;
}

void camera_landing_bias(void* camera, u16 bias) {
    if (Camera* c = as_game_camera(camera)) c->mShake = bias;
}

void camera_spin_view(void* camera) {
    if (Camera* c = as_game_camera(camera)) c->StartWobble();
}

// The look flag is the camera's wide view (flag 0x2); an area mode that keeps
// its width refuses it. The Player plays the toggle's sounds itself.
bool camera_look_flag(void* camera, bool on) {
    Camera* c = as_game_camera(camera);
    if (!c) return false;
    if (!on) {
        c->mFlags &= ~kCamWide;
        return true;
    }
    const CameraMode* area = c->mAreaMode.get();
    if (area && (area->flags & kModeNoWiden)) return false;
    c->mFlags |= kCamWide;
    return true;
}

// A climbable ceiling's camera attribute does for a hanging player what a
// floor's does for a standing one: from the current mode it picks the area
// mode by the same rule (attribute 0 picks none).
void camera_ceiling_attribute(void* camera, u32 attribute) {
    Camera* c = as_game_camera(camera);
    if (!c || (attribute & 0xF) == 0) return;
    const CameraMode* mode = c->mMode.get();
    bool look_at = false;
    if (c->SelectModeByAttribute(attribute & 0xF, c->mAreaRecord.get(), &c->mFocus, &mode, &look_at) && mode)
        c->mAreaMode = mode;
}

void camera_climb_view(void* camera, Player* player) {
    Camera* c = as_game_camera(camera);
    if (!c || !player || player->mPlayerNo != local_player()) return;
    c->SetState(camera_state(kStateClimb));
}

s16 camera_pitch(void* camera) {
    const Camera* c = as_game_camera(camera);
    return c ? c->mPitch : 0;
}

// The cast commands' pitch offset: the script's accumulated pitch offset.
s16 camera_pitch_offset(const void* camera) {
    const Camera* c = as_game_camera(const_cast<void*>(camera));
    return c ? c->mScriptPitch : 0;
}
