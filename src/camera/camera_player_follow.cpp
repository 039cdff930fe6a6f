// The camera's answer to a change of the local player's state: it enters its
// player-following state (7), unless it is there already; a locked camera
// refuses.
#include "src/camera/camera.h"
#include "src/player/player_services.h"

void camera_follow_player(void* camera) {
    Camera* c = as_game_camera(camera);
    const CameraState* follow = camera_state(7);
    if (!c || !follow || c->mState.get() == follow) return;
    c->SetState(follow);
}
