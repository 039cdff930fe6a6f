// The host entry by which two camera states save the game camera's view for
// the glide back: nothing while there is no game camera.
#include "src/camera/camera.h"
#include "src/game_services.h"

void camera_save_view_points() {
    if (Camera* c = as_game_camera(game_current_camera())) c->SaveViewPoints();
}
