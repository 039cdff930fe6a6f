// The five interpolation pictures the start-up allocated for SmoothMotion: 1 the
// blend picture, 2 the bare 3D snapshot of the tick, 3 the snapshot after the 2D
// engines, 4 and 5 the snapshots before and after the late overlays.
#include "host/frame/world/world_render_services.h"
#include "host/startup/startup.h"

u32* interp_buffer(int index) {
    if (index < 1 || index > 5) return nullptr;
    return static_cast<u32*>(interpolation_buffers()[index - 1]);
}
