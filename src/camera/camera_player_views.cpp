// The camera's answers to the Player's views: each view the Player asks of
// its camera is one of the camera's states (entered through the state switch
// of the local player), or, for the teleport, the follow placement that puts
// eye and target behind the player at once.
#include "src/camera/camera.h"
#include "src/player/player.h"
#include "src/player/player_event_services.h"
#include "src/player/player_services.h"

namespace {

// The states the views enter.
constexpr u32 kStateFollow = 7;         // the player-following state
constexpr u32 kStateMotionFollow = 8;   // follows the direction of motion
constexpr u32 kStateForcedFollow = 14;  // behind the player, the areas' modes set aside
constexpr u32 kStateFrontView = 17;     // the eye in front of the player

bool is_local(u32 player) { return player == static_cast<u32>(GetLocalPlayerIndex()); }

u32 enter_for(Camera* c, u32 player, u32 state) {
    if (!is_local(player)) return 0;
    return c->SetState(camera_state(state));
}

}  // namespace

void camera_enter_player_view(void* camera, Player* player, PlayerCameraView view, u32) {
    Camera* c = as_game_camera(camera);
    if (!c || !player) return;
    const u32 no = player->mPlayerNo;
    switch (view) {
    case PlayerCameraView::Water: c->SwitchToState1(no); break;
    // Below the surface the high follow would hold the eye above the water:
    // the default follow goes down with the player.
    case PlayerCameraView::DeepWater: c->SwitchToState2(no); break;
    // The flight's chase view: behind the player, the stick turning both.
    case PlayerCameraView::Flight: c->SwitchToState9(no); break;
    case PlayerCameraView::Float: c->SwitchToState4(no); break;
    case PlayerCameraView::Whirl: c->SwitchToState5(no); break;
    // A follow state whose mode the pole top replaces with its own.
    case PlayerCameraView::PoleTop: c->SwitchToState3(no); break;
    case PlayerCameraView::Look: c->SwitchToState16(no); break;
    case PlayerCameraView::Respawn: c->SwitchToState18(no); break;
    // The point look with no external point looks at the player itself.
    case PlayerCameraView::PointLook:
    case PlayerCameraView::Hint: c->SwitchToState13(no, nullptr); break;
    case PlayerCameraView::Teleport:
        if (is_local(no) && c->mOwner.get()) c->FollowStepFree();
        break;
    case PlayerCameraView::StarView: enter_for(c, no, kStateFrontView); break;
    case PlayerCameraView::EventMode:
    case PlayerCameraView::SecondEventMode: enter_for(c, no, kStateForcedFollow); break;
    // The swing spins the facing round: the camera follows the motion.
    case PlayerCameraView::Swing: enter_for(c, no, kStateMotionFollow); break;
    case PlayerCameraView::EndEventView:
    case PlayerCameraView::Hang: enter_for(c, no, kStateFollow); break;
    }
}

void camera_slide_mode(void* camera) {
    if (Camera* c = as_game_camera(camera)) c->SwitchToState6(static_cast<u32>(GetLocalPlayerIndex()));
}
