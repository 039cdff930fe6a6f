// Stand-ins for the minimap panel until it is built: the classic panel's
// geometry (the sub screen at 1 / sub_scale in the bottom-right corner, 8
// pixels from the edges; for the stylus, the console screen at half its size),
// no decoration, no self-test, no camera buttons and no resize handle.

#include <algorithm>

#include "render/input/input_services.h"
#include "render/picture/picture_geometry.h"
#include "render/twod/twod_services.h"
#include "seams/weak.h"

WEAK MinimapPanel minimap_geometry(int width, int height, int sub_scale) {
    MinimapPanel p;
    p.map_num = 1;
    p.map_den = std::max(sub_scale, 1);
    p.map_width = 256 / p.map_den;
    p.map_height = 192 / p.map_den;
    p.map_x = std::max(0, width - 8 - p.map_width);
    p.map_y = std::max(0, height - 8 - p.map_height);
    return p;
}
WEAK void minimap_inset_selftest(int, int) {}
WEAK void minimap_panel_draw_back(u32*, int, int) {}
WEAK void minimap_plaque_draw(u32*, int, int) {}
WEAK void minimap_handle_draw(u32*, int, int) {}
WEAK u32 camera_button_tile_class(u16) { return 0; }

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
