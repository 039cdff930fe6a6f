// The current camera as the player's step reaches it, and its one-frame
// look-at request (the camera snaps its next placement to it).
#include "hal/boot/small_game_routines_services.h"
#include "src/camera/camera.h"
#include "src/game_services.h"

void* current_camera() { return game_current_camera(); }
void camera_player_request_set(void* camera, void* player) {
    if (Camera* c = as_game_camera(camera)) c->mLookAtActor = static_cast<dActor_c*>(player);
}
