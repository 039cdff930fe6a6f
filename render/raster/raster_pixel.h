// The band renderer's per-triangle set-up and pixel rules, shared by the banded
// renderers and the reference row renderers so both draw the same pixels.
#pragma once

#include <cmath>
#include <cstring>

#include "render/picture/picture_geometry.h"
#include "render/raster/raster_band.h"
#include "render/raster/raster_sample.h"
#include "render/raster/raster_shade.h"

enum : int { kPixelNormal = 0, kPixelShadowMask = 1, kPixelShadowDraw = 2 };

// floor(a)..ceil(b) clipped to [lo, hi]; false when nothing is left.
inline bool raster_clip_range(float a, float b, int lo, int hi, int& out_lo, int& out_hi) {
    if (lo > hi) return false;
    if (!(b > static_cast<float>(lo) - 1.0f)) return false;  // ceil(b) < lo
    if (!(a < static_cast<float>(hi) + 1.0f)) return false;  // floor(a) > hi
    out_lo = a <= static_cast<float>(lo) ? lo : static_cast<int>(std::floor(a));
    out_hi = b >= static_cast<float>(hi) ? hi : static_cast<int>(std::ceil(b));
    return out_lo <= out_hi;
}

inline float min3(float a, float b, float c) { return std::fmin(a, std::fmin(b, c)); }
inline float max3(float a, float b, float c) { return std::fmax(a, std::fmax(b, c)); }

// Twice the signed area, and whether the triangle is drawn at all (not
// degenerate, not culled). NaN areas draw nothing.
inline bool raster_area_drawn(const FrameTriangle& f, float& area) {
    const FrameVertex &a = f.v[0], &b = f.v[1], &c = f.v[2];
    area = (c.y - a.y) * (b.x - a.x) - (b.y - a.y) * (c.x - a.x);
    if (!(std::fabs(area) >= 1e-6f)) return false;
    return area > 0.0f ? (f.face & 1) != 0 : (f.face & 2) != 0;
}

// The triangle's box clipped to the 3D rectangle and to rows row_lo..row_hi.
inline bool raster_clip_box(const RasterContext& c, const FrameTriangle& f, int row_lo, int row_hi, int& x0, int& x1,
                            int& y0, int& y1) {
    const FrameVertex &a = f.v[0], &b = f.v[1], &d = f.v[2];
    if (row_lo < 0) row_lo = 0;
    if (row_hi > c.rect_bottom - 1) row_hi = c.rect_bottom - 1;
    return raster_clip_range(min3(a.x, b.x, d.x), max3(a.x, b.x, d.x), c.rect_left, c.rect_right - 1, x0, x1) &&
           raster_clip_range(min3(a.y, b.y, d.y), max3(a.y, b.y, d.y), row_lo, row_hi, y0, y1);
}

// Prepares triangle `i` for rows row_lo..row_hi; false when it draws nothing.
bool raster_tri_setup(const RasterContext& c, int i, int row_lo, int row_hi, TriSetup& t);

// Narrows [lo, hi] to the columns whose pixel centres lie on the inner side of
// all three edges for one orientation (sign +1: every edge value >= 0, -1: <= 0);
// false when none is left. r holds the row values of edges 01, 12, 20. The
// crossings are found in double precision and widened by a bound of the
// rounding in the pixel test, so no column the pixel test accepts is dropped.
inline bool raster_span_limits(const TriSetup& t, const float r[3], int sign, int& lo, int& hi) {
    const float xa[3] = {t.x0, t.x1, t.x2};
    const float dy[3] = {t.dy01, t.dy12, t.dy20};
    for (int k = 0; k < 3; ++k) {
        if (dy[k] == 0.0f) {
            // The edge value is r in every column of the row.
            if (!(sign > 0 ? r[k] >= 0.0f : r[k] <= 0.0f)) return false;
            continue;
        }
        // The column whose centre lies on the edge.
        const double xc = static_cast<double>(xa[k]) + static_cast<double>(r[k]) * t.inv_dy[k] - 0.5;
        if ((sign > 0) == (dy[k] > 0.0f)) {
            const double limit = xc + t.slack[k];  // inner side: columns up to the crossing
            if (!(limit >= lo)) return false;
            if (limit < hi) hi = static_cast<int>(limit);  // limit >= lo >= 0: truncation is floor
        } else {
            const double limit = xc - t.slack[k];  // inner side: columns from the crossing
            if (!(limit <= hi)) return false;
            if (limit > lo) {
                const int whole = static_cast<int>(limit);  // limit > lo >= 0
                lo = static_cast<double>(whole) < limit ? whole + 1 : whole;
            }
        }
        if (lo > hi) return false;
    }
    return true;
}

// The samplers of one texture filter, fast or reference.
struct SampleNearest {
    static u32 fetch(const TriSetup& t, float u, float v) { return tex_sample_nearest(t.image, u, v, t.wrap); }
    static u32 nearest(const TriSetup& t, float u, float v) { return tex_sample_nearest(t.image, u, v, t.wrap); }
};
struct SampleBilinear {
    static u32 fetch(const TriSetup& t, float u, float v) {
        return tex_sample_bilinear(t.image, u, v, t.wrap.repeat_s, t.wrap.repeat_t, t.wrap.mirror_s, t.wrap.mirror_t);
    }
    static u32 nearest(const TriSetup& t, float u, float v) { return tex_sample_nearest(t.image, u, v, t.wrap); }
};
struct SampleTrilinear {
    static u32 fetch(const TriSetup& t, float u, float v) {
        static const TexLevelChoice none;
        return tex_sample_trilinear(t.level ? *t.level : none, t.image, u, v, t.wrap);
    }
    static u32 nearest(const TriSetup& t, float u, float v) { return tex_sample_nearest(t.image, u, v, t.wrap); }
};
struct SampleNearestRef {
    static u32 fetch(const TriSetup& t, float u, float v) { return tex_sample_nearest_ref(t.image, u, v, t.wrap); }
    static u32 nearest(const TriSetup& t, float u, float v) { return tex_sample_nearest_ref(t.image, u, v, t.wrap); }
};
struct SampleBilinearRef {
    static u32 fetch(const TriSetup& t, float u, float v) {
        return tex_sample_bilinear_ref(t.image, u, v, t.wrap.repeat_s, t.wrap.repeat_t, t.wrap.mirror_s,
                                       t.wrap.mirror_t);
    }
    static u32 nearest(const TriSetup& t, float u, float v) { return tex_sample_nearest_ref(t.image, u, v, t.wrap); }
};
struct SampleTrilinearRef {
    static u32 fetch(const TriSetup& t, float u, float v) {
        static const TexLevelChoice none;
        return tex_sample_trilinear_ref(t.level ? *t.level : none, t.image, u, v, t.wrap);
    }
    static u32 nearest(const TriSetup& t, float u, float v) { return tex_sample_nearest_ref(t.image, u, v, t.wrap); }
};

// Texture coordinates of a pixel in texels of the bound picture: perspective
// correct while 1/w interpolates above 1e-9, else affine.
inline void raster_tex_uv(const TriSetup& t, float w0, float w1, float w2, float& u, float& v) {
    const float q = w0 * t.iw[0] + w1 * t.iw[1] + w2 * t.iw[2];
    float s, tt;
    if (q > 1e-9f) {
        s = (w0 * t.sw[0] + w1 * t.sw[1] + w2 * t.sw[2]) / q;
        tt = (w0 * t.tw[0] + w1 * t.tw[1] + w2 * t.tw[2]) / q;
    } else {
        s = w0 * t.s[0] + w1 * t.s[1] + w2 * t.s[2];
        tt = w0 * t.t[0] + w1 * t.t[1] + w2 * t.t[2];
    }
    u = s * t.scale;
    v = tt * t.scale;
}

inline void raster_vertex_colour(const TriSetup& t, float w0, float w1, float w2, float c[3]) {
    for (int ch = 0; ch < 3; ++ch) c[ch] = w0 * t.col[0][ch] + w1 * t.col[1][ch] + w2 * t.col[2][ch];
}

inline u32 raster_blend(int s, int old, int a) { return static_cast<u32>((s * a + old * (31 - a)) / 31); }

// A normal polygon's pixel that passed the depth test (z < depth).
template <class S>
inline void raster_pixel_normal(const RasterContext& c, const TriSetup& t, std::size_t o, float w0, float w1, float w2,
                                float z) {
    u32 texel = 0xFFFFFFFFu;
    if (t.textured) {
        float u, v;
        raster_tex_uv(t, w0, w1, w2, u, v);
        texel = S::fetch(t, u, v);
        if ((texel >> 24) == 0) return;
    }
    float col[3];
    raster_vertex_colour(t, w0, w1, w2, col);
    static constexpr float kNoToon[3] = {0.0f, 0.0f, 0.0f};
    const float* toon = t.shade ? c.toon.rgb[raster_toon_index(col[0])] : kNoToon;
    const int r = raster_shade_channel(0, texel, t.shade, col, toon);
    const int g = raster_shade_channel(1, texel, t.shade, col, toon);
    const int b = raster_shade_channel(2, texel, t.shade, col, toon);
    const int a = (static_cast<int>(texel >> 24) * t.alpha + 127) / 255;
    if (a < 31) {
        const u8 mark = static_cast<u8>(t.poly_id | 0x40);
        if (c.tlattr[o] == mark) return;
        c.tlattr[o] = mark;
        const u32 old = raster_picture_at(c, o);
        c.picture[o] = 0xFF000000u | raster_blend(r, (old >> 16) & 0xFF, a) << 16 |
                       raster_blend(g, (old >> 8) & 0xFF, a) << 8 | raster_blend(b, old & 0xFF, a);
        c.coverage[o] = 1;
        return;
    }
    c.depth[o] = z;
    c.picture[o] = 0xFF000000u | static_cast<u32>(r) << 16 | static_cast<u32>(g) << 8 | static_cast<u32>(b);
    c.coverage[o] = 1;
    if (c.id_needed) c.attrid[o] = t.poly_id;
    if (c.tl_marks) c.tlattr[o] = 0;
}

// A shadow draw polygon's pixel where the stencil is marked.
template <class S>
inline void raster_pixel_shadow_draw(const RasterContext& c, const TriSetup& t, std::size_t o, float w0, float w1,
                                     float w2, float z) {
    c.stencil[o] = 0;
    if (!(z < c.depth[o]) || c.attrid[o] == t.poly_id) return;
    u32 texel = 0xFFFFFFFFu;
    if (t.textured) {
        float u, v;
        raster_tex_uv(t, w0, w1, w2, u, v);
        texel = S::nearest(t, u, v);
        if ((texel >> 24) == 0) return;
    }
    float col[3];
    raster_vertex_colour(t, w0, w1, w2, col);
    const int a = (static_cast<int>(texel >> 24) * t.alpha + 127) / 255;
    const u32 old = raster_picture_at(c, o);
    u32 out = 0xFF000000u;
    for (int ch = 0; ch < 3; ++ch) {
        const int shift = 16 - 8 * ch;
        const int n = tex_byte(col[ch] * kModulation.f[(texel >> shift) & 0xFF] + 0.5f);
        out |= raster_blend(n, static_cast<int>((old >> shift) & 0xFF), a) << shift;
    }
    c.picture[o] = out;
    c.coverage[o] = 1;
}

// Clears the stencil rows lo..hi (whole rows).
inline void raster_clear_stencil_rows(const RasterContext& c, int lo, int hi) {
    if (hi < lo) return;
    std::memset(c.stencil + static_cast<std::size_t>(lo) * PICTURE_STRIDE, 0,
                static_cast<std::size_t>(hi - lo + 1) * PICTURE_STRIDE);
}

inline bool raster_is_shadow_mask(const FrameTriangle& f) { return f.mode == 3 && f.poly_id == 0; }
