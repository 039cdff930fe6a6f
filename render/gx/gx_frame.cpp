// The 3D frame as the frame loop drives it: the start of a frame resets the
// geometry engine (empty triangle list, per-frame defaults, flushed textures
// released), the default light and the light mask are set on the engine, and
// the foot of the frame takes up a pending buffer swap.
#include "render/gx/gx.h"
#include "render/gx/gx_engine.h"

void gx_frame_begin() { gx_reset(); }

void gx_default_light(int index, float x, float y, float z, int colour) {
    gx_set_host_light(index, x, y, z, static_cast<u32>(colour) & 0x7FFF);
}

// The flag switches the default light on for every lit vertex: it is the
// engine's light mask (lights and mask survive the per-frame reset).
void gx_enable(int flag) { gx_set_light_mask(static_cast<u32>(flag)); }

void gx_frame_end() { gx_swap_consume(); }
