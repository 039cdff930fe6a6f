// Stand-ins for motion interpolation until it is built: nothing is recorded or
// replayed, and no blended picture is drawn or presented.

#include "host/frame/frame_loop_services.h"
#include "render/gx/gx_services.h"
#include "render/raster/raster_services.h"
#include "render/render_setup.h"
#include "host/frame/world/world_render_services.h"
#include "seams/weak.h"

// Keeps no state between calls, so enabling changes nothing: the activity, recorder and replay
// queries answer the same in whatever order they are called.
WEAK void smoothmotion_enable(int) {}
WEAK int smoothmotion_active() { return 0; }
WEAK SmoothFitState smoothmotion_fit_state() { return SmoothFitState{false, false}; }
WEAK int smoothmotion_blend_fits(u64) { return 0; }
WEAK void smoothmotion_draw_blend(double) {}
// Writes 0 through the pointer so the caller does not go on with an old value; a null pointer is
// skipped.
WEAK void smoothmotion_present_end(int* presented, u64) {
    if (presented) *presented = 0;
}
WEAK int smoothmotion_end_presented() { return 0; }

WEAK bool smoothmotion_recorder_on() { return false; }
WEAK bool smoothmotion_replaying() { return false; }
WEAK void smoothmotion_log_command(int, int, int, const u32*) {}
WEAK void smoothmotion_log_texture() {}
WEAK void smoothmotion_frame_start() {}
WEAK void smoothmotion_record_close() {}

WEAK u32* interp_buffer(int) { return nullptr; }
// The one query here with a nonzero answer.
WEAK int smoothmotion_fit() { return 1; }
// The view record is left unwritten, so its contents mean nothing after this 0.
WEAK int smoothmotion_record_view(const s32*, int, SmoothViewRecord*) { return 0; }
WEAK void interp_probe() {}
