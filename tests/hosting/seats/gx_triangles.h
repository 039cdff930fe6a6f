// Triangles put into the frame's list through the geometry engine, for the
// probes that summarise what a render added.
#pragma once

#include "tests/render/gx/gx_fixture.h"

namespace seattest {

// A new 3D frame with identity matrices: whole units are clip coordinates.
inline void frame_start() {
    gx_reset();
    gxtest::cmd(0x10, {0});
    gxtest::cmd(0x15);
    gxtest::cmd(0x10, {2});
    gxtest::cmd(0x15);
}

// One triangle of alpha `alpha` drawn both faces up, untextured unless
// `teximage` is given.
inline void triangle(double ax, double ay, double bx, double by, double cx, double cy, u32 alpha = 31,
                     u32 teximage = 0) {
    gxtest::cmd(0x2A, {teximage});
    gxtest::cmd(0x29, {0xC0u | alpha << 16});
    gxtest::cmd(0x40, {0});
    gxtest::cmd(0x20, {0x7FFF});
    gxtest::cmd(0x22, {0});
    gxtest::vtx(ax, ay, 0);
    gxtest::vtx(bx, by, 0);
    gxtest::vtx(cx, cy, 0);
    gxtest::cmd(0x41);
}

// An 8 x 8 direct-colour texture at the start of texture memory: texel i is
// opaque (bit 15) with colour i, but for the first `clear` texels.
inline u32 direct_texture(int clear) {
    gxtest::clear_texture_memory();
    u8* image = gxtest::texture_image();
    for (int i = 0; i < 64; ++i) {
        const u16 texel = static_cast<u16>(i < clear ? 0 : 0x8000 | i);
        image[2 * i] = static_cast<u8>(texel);
        image[2 * i + 1] = static_cast<u8>(texel >> 8);
    }
    return gxtest::teximage(0, 0, 0, 7);
}

inline int list_length() {
    int n = 0;
    raster_frame_triangles(&n);
    return n;
}

}  // namespace seattest
