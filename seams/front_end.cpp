// Stand-ins for the front end's parts not built yet.

#include "host/frame/world/world_render_services.h"
#include "host/frame/stats/stats_services.h"
#include "render/input/input_services.h"
#include "render/twod/twod_services.h"
#include "render/window/window_services.h"
#include "host/frame/input/input_step_services.h"
#include "seams/weak.h"

// The overlay painter: no font is bound and nothing is painted.
WEAK void overlay_painter_bind(OverlayPainter& painter) {
    painter.font = nullptr;
    painter.measure = nullptr;
}
WEAK void overlay_darken_rect(OverlayPainter&, int, int, int, int, int) {}
WEAK void overlay_draw_text(OverlayPainter&, int, int, const char*, u32, int) {}
