// The current camera's look-at point, for the render gate's distance test.
#include "hosting/seats/seat_services.h"
#include "src/camera/camera.h"
#include "src/game_services.h"

const fx32* current_camera_look_at() {
    auto* c = static_cast<Camera*>(game_current_camera());
    return c ? &c->mTarget.x : nullptr;
}
