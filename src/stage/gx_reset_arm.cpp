// The frame loop's phase 2, the graphics-reset arm of the game's frame: the
// frame's closing step, as the game's own frame runs it. (A unit of its own, so
// that the frame loop's tests can stand in for it.)
#include <cstdio>

#include "src/stage/stage_frame_steps.h"
#include "src/stage/stage_services.h"

void gx_reset_arm() {
    static bool first = true;
    if (first) {
        first = false;
        std::fprintf(stderr, "[reset2] phase 2 first call: data_0208ee00=%u (the GX reset arm)\n", unsigned(gx_3d_enabled()));
    }
    FrameEndStep();
}
