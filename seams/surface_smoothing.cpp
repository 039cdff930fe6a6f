// Stand-ins for curved-surface smoothing until it is built: smoothing is off,
// and every triangle is left to the rasteriser.

#include "render/gx/gx_services.h"
#include "render/render_setup.h"
#include "seams/weak.h"

WEAK void smooth_set_mode(int) {}
WEAK int smooth_get_mode() { return 0; }
WEAK void smooth_frame_step() {}
WEAK void smooth_epoch_update(GxEngineState&) {}
WEAK bool smooth_triangle(const GxVertex* const[3], const GxSmoothRecord* const[3]) {
    return false;
}
WEAK void smooth_note_assembled() {}
WEAK void smooth_note_emitted() {}
