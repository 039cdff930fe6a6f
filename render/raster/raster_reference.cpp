// The reference row renderers: the band renderer's pixel rules applied one
// pixel at a time to every row of a row set, walking the whole triangle list
// (no bins, no span narrowing, shadow groups by order). The raster A/B check
// compares the banded passes with them.
#include <algorithm>

#include "render/raster/raster_pixel.h"

namespace {

// Draws rows row_start, row_start + row_step and so on: a start of 1 and a step of 4 give rows 1,
// 5, 9. S is the sampler handed to the pixel rules.
template <class S>
void draw_rows(int row_start, int row_step) {
    const RasterContext& c = raster_context();
    if (row_step < 1) row_step = 1;
    if (row_start < 0) row_start = 0;
    // Clears only this call's own rows, so the stencil of rows outside the set is left alone.
    auto clear_row_set = [&] {
        for (int y = row_start; y < PICTURE_MAX_ROWS; y += row_step) raster_clear_stencil_rows(c, y, y);
    };
    for (int kind = std::max(c.first_kind, 0); kind <= std::min(c.last_kind, 1); ++kind) {
        bool previous_mask = false;
        for (int i = 0; i < c.count; ++i) {
            const FrameTriangle& f = c.triangles[i];
            if (f.translucent != kind) continue;
            if (c.tex_only && f.teximage_param != c.tex_only) continue;
            if (c.shadow && kind == 1) {
                const bool mask = raster_is_shadow_mask(f);
                // Consecutive masks build up one stencil; a mask that follows another kind of
                // triangle starts a new group. In the order mask, mask, draw, mask, the clears
                // come before the first and the fourth. Triangles skipped above do not end a
                // group.
                if (mask && !previous_mask) clear_row_set();
                previous_mask = mask;
            }
            TriSetup t;
            if (!raster_tri_setup(c, i, 0, PICTURE_MAX_ROWS - 1, t)) continue;
            for (int y = t.by0; y <= t.by1; ++y) {
                if (y < row_start || (y - row_start) % row_step != 0) continue;
                const float py = static_cast<float>(y) + 0.5f;
                const float r01 = (py - t.y0) * t.dx01, r12 = (py - t.y1) * t.dx12, r20 = (py - t.y2) * t.dx20;
                for (int x = t.bx0; x <= t.bx1; ++x) {
                    const float px = static_cast<float>(x) + 0.5f;
                    const float e01 = r01 - (px - t.x0) * t.dy01;
                    const float e12 = r12 - (px - t.x1) * t.dy12;
                    const float e20 = r20 - (px - t.x2) * t.dy20;
                    // Either sign is accepted, so both windings are drawn, and a pixel centre
                    // lying exactly on an edge counts as inside.
                    const bool inside = (e01 >= 0.0f && e12 >= 0.0f && e20 >= 0.0f) ||
                                        (e01 <= 0.0f && e12 <= 0.0f && e20 <= 0.0f);
                    if (!inside) continue;
                    // Each weight comes from the edge opposite its vertex: e12 is zero along the
                    // edge from vertex 1 to vertex 2, where vertex 0 has no influence.
                    const float w0 = e12 / t.A, w1 = e20 / t.A, w2 = e01 / t.A;
                    const float z = w0 * t.z[0] + w1 * t.z[1] + w2 * t.z[2];
                    const std::size_t o = static_cast<std::size_t>(y) * PICTURE_STRIDE + static_cast<std::size_t>(x);
                    if (t.kind == kPixelShadowMask) {
                        // Marks pixels whose stored depth is at or in front of the mask. Equal
                        // depth counts here, whereas the normal case below needs a strictly
                        // smaller z.
                        if (c.depth[o] <= z) c.stencil[o] = 1;
                    } else if (t.kind == kPixelShadowDraw) {
                        if (c.stencil[o] != 0) raster_pixel_shadow_draw<S>(c, t, o, w0, w1, w2, z);
                    } else if (z < c.depth[o]) {
                        raster_pixel_normal<S>(c, t, o, w0, w1, w2, z);
                    }
                }
            }
        }
    }
}

}  // namespace

// The three entry points differ only in the sampler; coverage, depth and stencil handling are the
// same code.
void raster_rows_nearest(int row_start, int row_step) { draw_rows<SampleNearestRef>(row_start, row_step); }
void raster_rows_bilinear(int row_start, int row_step) { draw_rows<SampleBilinearRef>(row_start, row_step); }
void raster_rows_trilinear(int row_start, int row_step) { draw_rows<SampleTrilinearRef>(row_start, row_step); }
