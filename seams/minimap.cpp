// Stand-ins for the minimap panel until it is built: the classic panel's map,
// the console screen at half its size in the picture's bottom-right corner with
// an 8-pixel margin, and no resize handle.

#include "render/input/input_services.h"
#include "render/picture/picture_geometry.h"
#include "seams/weak.h"

WEAK MinimapRect minimap_rect() {
    MinimapRect r{};
    r.num = 1;
    r.den = 2;
    r.width = 128;
    r.height = 96;
    r.x = picture_width - 8 - r.width;
    r.y = picture_height - 8 - r.height;
    if (r.x < 0) r.x = 0;
    if (r.y < 0) r.y = 0;
    return r;
}
WEAK bool minimap_handle_drag(int, int, bool) { return false; }
WEAK bool minimap_handle_grabbed() { return false; }
WEAK void minimap_handle_release() {}
