// Stand-in for the player's camera-touch test until it is built: no touch
// turns the camera.

#include "host/frame/world/world_render_services.h"
#include "render/input/input_services.h"
#include "seams/weak.h"
#include "src/stage/stage_services.h"

// No touch lies on a camera button.
WEAK u8 player_camera_touch(int) { return 0; }

