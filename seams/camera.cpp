// Stand-ins for the parts of the camera's neighbourhood that are not built
// yet: the ceiling attribute and the target behaviours.

#include "hosting/seats/stage_camera_services.h"
#include "seams/weak.h"
#include "src/game_services.h"
#include "src/player/player_services.h"
#include "src/player/player_event_services.h"
#include "src/cutscene/cutscene_object_services.h"

// The camera takes no ceiling attribute yet.
WEAK void camera_ceiling_attribute(void*, u32) {}
