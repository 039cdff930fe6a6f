// What the probes read of the game camera: its flag word.
#include "diag/probes/probe_services.h"

#include "src/camera/camera.h"
#include "src/game_services.h"

u32 camera_flag_word() {
    const Camera* c = as_game_camera(game_current_camera());
    return c ? c->mFlags : 0;
}
