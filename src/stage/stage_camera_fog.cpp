// Whether the game camera is in a fog zone: bit 0 of its flag word (the
// camera's under-water flag). (A unit of its own, so that tests can stand in
// for it.)
#include "src/camera/camera.h"
#include "src/game_services.h"
#include "src/stage/stage_services.h"

bool camera_fog_zone() {
    const auto* camera = static_cast<const Camera*>(game_current_camera());
    return camera && camera->IsUnderWater();
}
