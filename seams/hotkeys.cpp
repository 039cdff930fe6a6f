// Stand-in for the hotkeys until they are built: no hotkey does anything.

#include "host/frame/frame_loop_services.h"
#include "host/frame/world/world_render_services.h"
#include "seams/weak.h"

WEAK void hotkeys_step(FramePass&) {}

// The orbit camera's angles at loop entry.
WEAK void orbit_angles(float* yaw, float* pitch) {
    if (yaw) *yaw = 0.0f;
    if (pitch) *pitch = 0.13f;
}
