// Stand-ins for the menu backdrop child's parts not built yet: the camera is
// never placed by it, and no picture is published.

#include "host/frame/world/world_render_services.h"
#include "seams/weak.h"

WEAK bool backdrop_place_camera() { return false; }
WEAK void backdrop_publish(const u32*) {}
