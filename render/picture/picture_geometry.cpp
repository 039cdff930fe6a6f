// The host picture's geometry (render scale, picture size, 3D rectangle).
#include "render/picture/picture_geometry.h"

#include "render/gx/gx_services.h"

// The starting values equal the result for aspect 0 at scale 0: 512 x 384, and 384 * 4 == 512 * 3,
// so not wide.
int picture_width = 512;
int picture_height = 384;
bool picture_is_wide = false;

namespace {

int g_render_scale = 0;
int g_default_width = 512;
int g_default_height = 384;
bool g_qv_aspect = false;

// v + 0.5 truncated: halves go up.
int nearest(double v) { return static_cast<int>(v + 0.5); }
int at_least_2(int v) { return v < 2 ? 2 : v; }
int even_up(int v) { return (v + 1) & ~1; }

}  // namespace

void render_set_scale_and_aspect(double aspect, int scale) {
    if (scale < 0) scale = 0;
    // Scale 4 gives 192 * 4 = 768 rows, exactly PICTURE_MAX_ROWS. The product is widened so that a
    // huge scale cannot overflow before the comparison.
    if (192 * static_cast<long long>(scale) > 768) scale = 4;
    g_render_scale = scale;

    // Written as a negated test so that a NaN aspect also takes the classic branch.
    const bool classic = !(aspect > 0.0);
    const double c = classic ? 0.0 : aspect < 1.0 ? 1.0 : aspect > 4.0 ? 4.0 : aspect;

    if (classic) {
        g_default_width = 512;
        g_default_height = 384;
    } else {
        // Fits the aspect into 1024 x 576: 1.6 would need 640 rows, so the height stays 576 and
        // the width becomes 922; 2.0 gives 1024 x 512.
        const int h = nearest(1024.0 / c);
        if (h > 576) {
            g_default_height = 576;
            int w = nearest(576.0 * c);
            if (w > 1024) w = 1024;
            g_default_width = at_least_2(w & ~1);
        } else {
            g_default_width = 1024;
            int dh = h == 576 ? h : even_up(h);
            if (dh > 576) dh = 576;
            g_default_height = at_least_2(dh);
        }
    }

    int w = g_default_width, h = g_default_height;
    if (scale > 0) {
        if (classic) {
            w = 256 * scale;
            h = 192 * scale;
        } else {
            h = 192 * scale;
            w = nearest(192.0 * scale * c) & ~1;
            // At scale 4 an aspect of 2.0 asks for 1536 pixels, more than a row holds, so the
            // width becomes 1368 and the height follows as 684.
            if (w > PICTURE_STRIDE) {
                w = PICTURE_STRIDE;
                h = even_up(nearest(PICTURE_STRIDE / c));
                if (h > PICTURE_MAX_ROWS) h = PICTURE_MAX_ROWS;
            }
        }
    }
    picture_width = at_least_2(w);
    picture_height = at_least_2(h);
    picture_is_wide = picture_height * 4 != picture_width * 3;
}

int ppu_get_render_scale() { return g_render_scale; }
int render_picture_width() { return g_default_width; }
int render_picture_height() { return g_default_height; }

void ppu_set_qv_aspect(bool flag) { g_qv_aspect = flag; }
bool ppu_qv_aspect() { return g_qv_aspect; }

namespace {
// Rounds down to a whole multiple of 192 rows, at least 1. A 1024 x 576 picture gives 3: the 3D
// picture is 768 x 576 with a left offset of 128.
int rows_per_qv_row() {
    const int k = picture_height / 192;
    return k < 1 ? 1 : k;
}
}  // namespace

int ppu_3d_height() { return g_qv_aspect ? 192 * rows_per_qv_row() : picture_height; }
int ppu_3d_width() { return g_qv_aspect ? 256 * rows_per_qv_row() : picture_width; }
int ppu_3d_left() {
    if (!g_qv_aspect) return 0;
    const int w = 256 * rows_per_qv_row();
    return w < picture_width ? (picture_width - w) / 2 : 0;
}
