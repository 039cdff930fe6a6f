// Stand-ins for the menu backdrop child's parts not built yet: the camera is
// never placed by it, and no picture is published.

#include "host/frame/world/world_render_services.h"
#include "seams/weak.h"

WEAK bool backdrop_place_camera() { return false; }
WEAK void backdrop_publish(const u32*) {}

// Stand-ins for the menu's backdrop controller: no child runs and there is no
// picture, so the menu draws its gradient.
#include "frontend/menu/menu_services.h"

WEAK void backdrop_update(int) {}
WEAK const u32* backdrop_latest_picture() { return nullptr; }
WEAK void backdrop_shutdown() {}
