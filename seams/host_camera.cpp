// Stand-ins for the player's camera-touch test and the staff roll's record of the
// cutscene camera until they are built: no touch turns the camera and nothing
// is recorded.

#include "host/frame/world/world_render_services.h"
#include "render/input/input_services.h"
#include "seams/weak.h"
#include "src/stage/stage_services.h"

// No touch lies on a camera button.
WEAK u8 player_camera_touch(int) { return 0; }

WEAK void hostcam_cutscene_record(void*) {}
