// The band renderer: draws the binned triangles of one band of rows, four
// pixels at a time for the edge, weight and depth tests.
#include <emmintrin.h>

#include <algorithm>
#include <type_traits>

#include "render/raster_pixel.h"
#include "render/raster_pool.h"
#include "render/raster_services.h"

// Draws the binned triangles of a pass into the picture and its depth, coverage and stencil
// planes, one band of rows at a time. raster_draw_bands stores the pass's kinds in the shared
// context; then lanes take bands from a counter, or the calling thread walks them in order. Within
// a band each triangle is set up, cut to a column span per row and tested four pixels at a time.
// Opaque pixels of plain polygons are written in groups, and the rest go to the one-pixel rules.
// Bands hold separate rows, so lanes can draw them in any order.
bool raster_tri_setup(const RasterContext& c, int i, int row_lo, int row_hi, TriSetup& t) {
    const FrameTriangle& f = c.triangles[i];
    float area;
    if (!raster_area_drawn(f, area)) return false;
    if (!raster_clip_box(c, f, row_lo, row_hi, t.bx0, t.bx1, t.by0, t.by1)) return false;
    const FrameVertex &a = f.v[0], &b = f.v[1], &d = f.v[2];
    t.A = area;
    t.x0 = a.x, t.y0 = a.y, t.x1 = b.x, t.y1 = b.y, t.x2 = d.x, t.y2 = d.y;
    t.dx01 = b.x - a.x, t.dy01 = b.y - a.y;
    t.dx12 = d.x - b.x, t.dy12 = d.y - b.y;
    t.dx20 = a.x - d.x, t.dy20 = a.y - d.y;
    const float dy[3] = {t.dy01, t.dy12, t.dy20};
    for (int k = 0; k < 3; ++k) t.inv_dy[k] = dy[k] == 0.0f ? 0.0 : 1.0 / static_cast<double>(dy[k]);
    bool bounded = true;
    // A NaN or a coordinate beyond 1e18 fails here and turns narrowing off, so the whole clip box
    // is tested. Within the limit the edge products stay finite in a float, at about 2e36.
    for (float v : {a.x, a.y, b.x, b.y, d.x, d.y}) bounded = bounded && std::fabs(v) <= 1e18f;
    t.narrow = bounded && t.bx1 - t.bx0 >= 8;
    for (int k = 0; k < 3; ++k) {
        const FrameVertex& v = f.v[k];
        t.z[k] = v.depth;
        t.s[k] = v.s;
        t.t[k] = v.t;
        // A w close to 0 gives 0 instead of a huge reciprocal, and the vertex then adds nothing to
        // the perspective sums. If all three are 0, q is 0 and draw_plain4 uses the plain s and t.
        t.iw[k] = std::fabs(v.w) <= 1e-6f ? 0.0f : 1.0f / v.w;
        t.sw[k] = v.s * t.iw[k];
        t.tw[k] = v.t * t.iw[k];
        t.col[k][0] = static_cast<float>((v.colour >> 16) & 0xFF);
        t.col[k][1] = static_cast<float>((v.colour >> 8) & 0xFF);
        t.col[k][2] = static_cast<float>(v.colour & 0xFF);
    }
    const u32* pixels = f.pixels.get();
    t.textured = pixels && f.tex_width >= 1 && f.tex_height >= 1;
    t.image = TexImage{pixels, f.tex_width, f.tex_height};
    t.scale = static_cast<float>(f.texel_scale ? f.texel_scale : 1);
    t.wrap = TexWrap::from_bits(f.wrap);
    // Alpha 0 does not mean invisible here: it becomes 31, fully opaque, as do values above 30.
    t.alpha = f.alpha >= 1 && f.alpha <= 30 ? f.alpha : 31;
    t.shade = f.mode == 2 ? c.shade : 0;
    t.poly_id = f.poly_id;
    // Mode 3 splits on the polygon id: 0 marks the stencil, another id draws where marks stand.
    t.kind = f.mode != 3 ? kPixelNormal : f.poly_id == 0 ? kPixelShadowMask : kPixelShadowDraw;
    t.level = static_cast<std::size_t>(i) < c.levels.size() ? &c.levels[static_cast<std::size_t>(i)] : nullptr;
    t.plain = t.shade == 0 && t.alpha == 31;
    t.wrap_mode_s = raster_wrap_mode(f.tex_width, t.wrap.repeat_s, t.wrap.mirror_s);
    t.wrap_mode_t = raster_wrap_mode(f.tex_height, t.wrap.repeat_t, t.wrap.mirror_t);
    return true;
}

// Shrinks lo..hi to the columns of one row where all three edges lie on the side given by sign.
// The caller passes its box limits in and must ignore them when the answer is false, since they
// may be partly narrowed.
bool raster_span_limits(const TriSetup& t, const float r[3], int sign, int& lo, int& hi) {
    const float xa[3] = {t.x0, t.x1, t.x2};
    const float dy[3] = {t.dy01, t.dy12, t.dy20};
    for (int k = 0; k < 3; ++k) {
        auto inside = [&](int x) {
            const float e = r[k] - ((static_cast<float>(x) + 0.5f) - xa[k]) * dy[k];
            return sign > 0 ? e >= 0.0f : e <= 0.0f;
        };
        if (dy[k] == 0.0f) {
            // The edge value is the same in every column of the row.
            if (!inside(lo)) return false;
            continue;
        }
        // The edge value is monotonic along the row, so its inner side is a
        // prefix or a suffix of the columns: estimate the crossing, then settle
        // it with the pixel test itself.
        double xc = static_cast<double>(xa[k]) + static_cast<double>(r[k]) * t.inv_dy[k] - 0.5;
        if (xc != xc) xc = lo;
        // With sign and dy both positive the edge value falls to the right, so the inner side is a
        // prefix and hi moves. For xa 10, r 4 and dy 2 the estimate is 11.5, floor 11: column 11
        // gives 1 and column 12 gives -1, so hi is 11.
        if ((sign > 0) == (dy[k] > 0.0f)) {
            // Clamping comes before the cast, so a huge or infinite estimate cannot overflow the
            // int. lo - 1 stands for no column inside.
            int x = xc >= hi ? hi : xc < lo - 1 ? lo - 1 : static_cast<int>(std::floor(xc));
            while (x < hi && inside(x + 1)) ++x;
            while (x >= lo && !inside(x)) --x;
            hi = x;
        } else {
            int x = xc <= lo ? lo : xc > hi + 1 ? hi + 1 : static_cast<int>(std::ceil(xc));
            while (x > lo && inside(x - 1)) --x;
            while (x <= hi && !inside(x)) ++x;
            lo = x;
        }
        if (lo > hi) return false;
    }
    return true;
}

namespace {

// floor of four coordinates exactly as tex_floor, for the lanes of `mask`
// (other lanes read as 0); false when a lane is out of integer range.
inline bool floor4(__m128 v, int mask, __m128i& out) {
    // Lanes outside the mask are zeroed first, so a NaN or huge value there cannot fail the range
    // test for the covered ones.
    const __m128 lanes = _mm_castsi128_ps(_mm_set_epi32(mask & 8 ? -1 : 0, mask & 4 ? -1 : 0, mask & 2 ? -1 : 0,
                                                        mask & 1 ? -1 : 0));
    v = _mm_and_ps(v, lanes);
    const __m128 limit = _mm_set1_ps(2147483648.0f);
    const __m128 in = _mm_and_ps(_mm_cmpgt_ps(v, _mm_sub_ps(_mm_setzero_ps(), limit)), _mm_cmplt_ps(v, limit));
    if (_mm_movemask_ps(in) != 15) return false;
    const __m128i i = _mm_cvttps_epi32(v);
    // The comparison gives -1 where truncation went up: -1.25 truncates to -1, which is greater,
    // so the sum is -2.
    out = _mm_add_epi32(i, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(i), v)));
    return true;
}

// tex_wrap_coord for four coordinates on an axis that wraps without remainders.
inline __m128i wrap4(__m128i c, int size, int mode) {
    const __m128i last = _mm_set1_epi32(size - 1);
    // Both mask modes need a power-of-two size. With size 8, -1 & 7 is 7, the same as a wrapped
    // remainder.
    if (mode == kWrapMask) return _mm_and_si128(c, last);
    if (mode == kWrapMirrorMask) {
        const __m128i m = _mm_and_si128(c, _mm_set1_epi32(2 * size - 1));
        // A set size bit means the mirrored half, where inverting the low bits counts backwards:
        // size 8 and coordinate 9 give m 9, and ~9 & 7 is 6, equal to 15 - 9.
        const __m128i high = _mm_cmpeq_epi32(_mm_and_si128(m, _mm_set1_epi32(size)), _mm_set1_epi32(size));
        return _mm_and_si128(_mm_xor_si128(m, high), last);
    }
    c = _mm_andnot_si128(_mm_cmplt_epi32(c, _mm_setzero_si128()), c);
    const __m128i over = _mm_cmpgt_epi32(c, last);
    return _mm_or_si128(_mm_and_si128(over, last), _mm_andnot_si128(over, c));
}

inline __m128 interpolate(__m128 w0, __m128 w1, __m128 w2, float a, float b, float c) {
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(w0, _mm_set1_ps(a)), _mm_mul_ps(w1, _mm_set1_ps(b))),
                      _mm_mul_ps(w2, _mm_set1_ps(c)));
}

// int(c x (channel / 255) + 0.5) of four pixels, limited to 0..255 later.
inline __m128i modulate(__m128 colour, __m128i texel, int shift) {
    const __m128 channel =
        _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(texel, shift), _mm_set1_epi32(0xFF)));
    // Divides as kModulation does, because multiplying by a rounded 1 / 255 could differ in the
    // last bit.
    const __m128 f = _mm_div_ps(channel, _mm_set1_ps(255.0f));
    return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(colour, f), _mm_set1_ps(0.5f)));
}

// The opaque pixels of a plain polygon (shade 0, polygon alpha 31) four at a
// time, with the same operations as raster_pixel_normal. Answers the lanes of
// `mask` left to the one-pixel rule: texels that are not fully opaque.
template <class S>
int draw_plain4(const RasterContext& c, const TriSetup& t, std::size_t o, int mask, __m128 w0, __m128 w1, __m128 w2,
                __m128 z) {
    // An untextured polygon keeps this white opaque texel: its factor is 1, so the vertex colour
    // passes through and each masked lane counts as opaque.
    __m128i texel = _mm_set1_epi32(-1);
    int fast = mask;
    if (t.textured) {
        const __m128 q = interpolate(w0, w1, w2, t.iw[0], t.iw[1], t.iw[2]);
        // Where q is not above 1e-9, the plain s and t are used. The divisions below still run in
        // those lanes, but the select throws their infinities or NaNs away.
        const __m128 persp = _mm_cmpgt_ps(q, _mm_set1_ps(1e-9f));
        const __m128 sp = _mm_div_ps(interpolate(w0, w1, w2, t.sw[0], t.sw[1], t.sw[2]), q);
        const __m128 tp = _mm_div_ps(interpolate(w0, w1, w2, t.tw[0], t.tw[1], t.tw[2]), q);
        const __m128 sa = interpolate(w0, w1, w2, t.s[0], t.s[1], t.s[2]);
        const __m128 ta = interpolate(w0, w1, w2, t.t[0], t.t[1], t.t[2]);
        const __m128 scale = _mm_set1_ps(t.scale);
        const __m128 u = _mm_mul_ps(_mm_or_ps(_mm_and_ps(persp, sp), _mm_andnot_ps(persp, sa)), scale);
        const __m128 v = _mm_mul_ps(_mm_or_ps(_mm_and_ps(persp, tp), _mm_andnot_ps(persp, ta)), scale);
        u32 found[4] = {0, 0, 0, 0};
        __m128i xi, yi;
        // The group lookup needs nearest sampling and two axes that wrap without remainders. One
        // covered lane outside the integer range sends all covered lanes through S::fetch instead.
        if (std::is_same_v<S, SampleNearest> && t.wrap_mode_s != kWrapOther && t.wrap_mode_t != kWrapOther &&
            floor4(u, mask, xi) && floor4(v, mask, yi)) {
            const __m128i x = wrap4(xi, t.image.width, t.wrap_mode_s);
            const __m128i y = wrap4(yi, t.image.height, t.wrap_mode_t);
            alignas(16) s32 xs[4], ys[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(xs), x);
            _mm_store_si128(reinterpret_cast<__m128i*>(ys), y);
            const std::size_t width = static_cast<std::size_t>(t.image.width);
            for (int i = 0; i < 4; ++i)
                if (mask >> i & 1)
                    found[i] = t.image.words[static_cast<std::size_t>(ys[i]) * width + static_cast<std::size_t>(xs[i])];
        } else {
            alignas(16) float us[4], vs[4];
            _mm_store_ps(us, u);
            _mm_store_ps(vs, v);
            for (int i = 0; i < 4; ++i)
                if (mask >> i & 1) found[i] = S::fetch(t, us[i], vs[i]);
        }
        texel = _mm_set_epi32(static_cast<int>(found[3]), static_cast<int>(found[2]), static_cast<int>(found[1]),
                              static_cast<int>(found[0]));
        const __m128i opaque = _mm_cmpeq_epi32(_mm_srli_epi32(texel, 24), _mm_set1_epi32(0xFF));
        fast = mask & _mm_movemask_ps(_mm_castsi128_ps(opaque));
        if (!fast) return mask;
    }
    const __m128i r = modulate(interpolate(w0, w1, w2, t.col[0][0], t.col[1][0], t.col[2][0]), texel, 16);
    const __m128i g = modulate(interpolate(w0, w1, w2, t.col[0][1], t.col[1][1], t.col[2][1]), texel, 8);
    const __m128i b = modulate(interpolate(w0, w1, w2, t.col[0][2], t.col[1][2], t.col[2][2]), texel, 0);
    // Saturating packs limit each channel to 0..255; then B, G, R, A per pixel.
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(b, g), _mm_packs_epi32(r, _mm_set1_epi32(255)));
    // The first interleave gives B R pairs and then G A pairs, the second B G R A, which is
    // 0xAARRGGBB in a little-endian word.
    const __m128i mixed = _mm_unpacklo_epi8(bytes, _mm_srli_si128(bytes, 8));
    const __m128i pixels = _mm_unpacklo_epi8(mixed, _mm_srli_si128(mixed, 8));
    // The wide stores touch all four pixels, so they need every lane to be drawn; otherwise they
    // would overwrite neighbours outside the triangle.
    if (fast == 15) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(c.picture + o), pixels);
        _mm_storeu_ps(c.depth + o, z);
        std::memset(c.coverage + o, 1, 4);
        if (c.id_needed) std::memset(c.attrid + o, t.poly_id, 4);
        if (c.tl_marks) std::memset(c.tlattr + o, 0, 4);
    } else {
        alignas(16) u32 px[4];
        alignas(16) float zs[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(px), pixels);
        _mm_store_ps(zs, z);
        for (int i = 0; i < 4; ++i) {
            if (!(fast >> i & 1)) continue;
            const std::size_t p = o + static_cast<std::size_t>(i);
            c.picture[p] = px[i];
            c.depth[p] = zs[i];
            c.coverage[p] = 1;
            if (c.id_needed) c.attrid[p] = t.poly_id;
            if (c.tl_marks) c.tlattr[p] = 0;
        }
    }
    // With mask 1011 and fast 0011 the answer is 1000, the one lane the caller still has to draw.
    return mask & ~fast;
}

// One row of a triangle, columns xs..xe: the edge, weight and depth tests four
// columns at a time, then the pixel rules per covered pixel. Every value is
// computed with the same operations as the one-pixel reference.
template <class S>
void draw_row(const RasterContext& c, const TriSetup& t, int y, int xs, int xe, float r01, float r12, float r20) {
    const __m128 zero = _mm_setzero_ps();
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128i step = _mm_set_epi32(3, 2, 1, 0);
    const __m128 vr01 = _mm_set1_ps(r01), vr12 = _mm_set1_ps(r12), vr20 = _mm_set1_ps(r20);
    const __m128 vx0 = _mm_set1_ps(t.x0), vx1 = _mm_set1_ps(t.x1), vx2 = _mm_set1_ps(t.x2);
    const __m128 vdy01 = _mm_set1_ps(t.dy01), vdy12 = _mm_set1_ps(t.dy12), vdy20 = _mm_set1_ps(t.dy20);
    const __m128 vA = _mm_set1_ps(t.A);
    const __m128 vz0 = _mm_set1_ps(t.z[0]), vz1 = _mm_set1_ps(t.z[1]), vz2 = _mm_set1_ps(t.z[2]);
    const std::size_t row = static_cast<std::size_t>(y) * PICTURE_STRIDE;
    alignas(16) float w0s[4], w1s[4], w2s[4], zs[4];
    for (int x = xs; x <= xe; x += 4) {
        const __m128 px = _mm_add_ps(_mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(x), step)), half);
        const __m128 e01 = _mm_sub_ps(vr01, _mm_mul_ps(_mm_sub_ps(px, vx0), vdy01));
        const __m128 e12 = _mm_sub_ps(vr12, _mm_mul_ps(_mm_sub_ps(px, vx1), vdy12));
        const __m128 e20 = _mm_sub_ps(vr20, _mm_mul_ps(_mm_sub_ps(px, vx2), vdy20));
        // All edge values at or above zero, or all at or below: either winding is covered, and a
        // centre exactly on an edge counts as inside.
        const __m128 ge = _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(e01, zero), _mm_cmpge_ps(e12, zero)), _mm_cmpge_ps(e20, zero));
        const __m128 le = _mm_and_ps(_mm_and_ps(_mm_cmple_ps(e01, zero), _mm_cmple_ps(e12, zero)), _mm_cmple_ps(e20, zero));
        const int left = xe - x + 1;
        // The last group may run past xe; with two columns left the limit is (1 << 2) - 1 = 3, the
        // two low lanes.
        int mask = _mm_movemask_ps(_mm_or_ps(ge, le)) & (left >= 4 ? 15 : (1 << left) - 1);
        if (!mask) continue;
        const __m128 w0 = _mm_div_ps(e12, vA), w1 = _mm_div_ps(e20, vA), w2 = _mm_div_ps(e01, vA);
        const __m128 z = _mm_add_ps(_mm_add_ps(_mm_mul_ps(w0, vz0), _mm_mul_ps(w1, vz1)), _mm_mul_ps(w2, vz2));
        const std::size_t o = row + static_cast<std::size_t>(x);
        if (t.kind != kPixelShadowDraw) {
            // Lanes past the end of the picture row are never read: the next row
            // may belong to another lane's band.
            __m128 depth;
            if (x + 3 < PICTURE_STRIDE) {
                depth = _mm_loadu_ps(c.depth + o);
            } else {
                alignas(16) float d[4] = {0, 0, 0, 0};
                for (int i = 0; i < 4; ++i)
                    if (mask >> i & 1) d[i] = c.depth[o + static_cast<std::size_t>(i)];
                depth = _mm_load_ps(d);
            }
            if (t.kind == kPixelShadowMask) {
                // The stencil is marked where the stored depth is at or in front of the mask
                // polygon; no colour or depth is written.
                mask &= _mm_movemask_ps(_mm_cmple_ps(depth, z));
                for (int i = 0; i < 4; ++i)
                    if (mask >> i & 1) c.stencil[o + static_cast<std::size_t>(i)] = 1;
                continue;
            }
            // Strictly nearer: at equal depth the pixel drawn first stays.
            mask &= _mm_movemask_ps(_mm_cmplt_ps(z, depth));
            if (!mask) continue;
            if (t.plain && t.kind == kPixelNormal) {
                mask = draw_plain4<S>(c, t, o, mask, w0, w1, w2, z);
                if (!mask) continue;
            }
        }
        _mm_store_ps(w0s, w0);
        _mm_store_ps(w1s, w1);
        _mm_store_ps(w2s, w2);
        _mm_store_ps(zs, z);
        for (int i = 0; i < 4; ++i) {
            if (!(mask >> i & 1)) continue;
            const std::size_t p = o + static_cast<std::size_t>(i);
            if (t.kind == kPixelNormal) {
                raster_pixel_normal<S>(c, t, p, w0s[i], w1s[i], w2s[i], zs[i]);
            } else if (c.stencil[p] != 0) {
                raster_pixel_shadow_draw<S>(c, t, p, w0s[i], w1s[i], w2s[i], zs[i]);
            }
        }
    }
}

template <class S>
void draw_triangle(const RasterContext& c, const TriSetup& t) {
    for (int y = t.by0; y <= t.by1; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        // The part of each edge function that is constant along the row; draw_row subtracts the
        // part that varies with x.
        const float r[3] = {(py - t.y0) * t.dx01, (py - t.y1) * t.dx12, (py - t.y2) * t.dx20};
        int xs = t.bx0, xe = t.bx1;
        if (t.narrow) {
            int lo_p = xs, hi_p = xe, lo_n = xs, hi_n = xe;
            const bool pos = raster_span_limits(t, r, +1, lo_p, hi_p);
            const bool neg = raster_span_limits(t, r, -1, lo_n, hi_n);
            if (!pos && !neg) continue;
            const int lo = pos && neg ? std::min(lo_p, lo_n) : pos ? lo_p : lo_n;
            const int hi = pos && neg ? std::max(hi_p, hi_n) : pos ? hi_p : hi_n;
            // One spare column is kept on each side, inside the box: 12..19 in a box of 10..30
            // becomes 11..20. draw_row tests each pixel again, so extra columns cost time but
            // change nothing.
            xs = std::max(lo - 1, t.bx0);
            xe = std::min(hi + 1, t.bx1);
        }
        draw_row<S>(c, t, y, xs, xe, r[0], r[1], r[2]);
    }
}

template <class S>
void draw_band(int band) {
    const RasterContext& c = raster_context();
    const int row_lo = band * c.band_height;
    const int row_hi = std::min(row_lo + c.band_height, PICTURE_MAX_ROWS) - 1;
    for (int kind = std::max(c.first_kind, 0); kind <= std::min(c.last_kind, 1); ++kind) {
        const bool groups = c.shadow && kind == 1;
        int current = 0;
        const std::vector<int>& offsets = c.offsets[kind];
        // A band's triangles lie between two neighbouring offsets, so band b needs entry b + 1; a
        // kind with a shorter table is skipped.
        if (static_cast<std::size_t>(band) + 1 >= offsets.size()) continue;
        const int* index = c.index[kind].data();
        for (int k = offsets[static_cast<std::size_t>(band)]; k < offsets[static_cast<std::size_t>(band) + 1]; ++k) {
            const int i = index[k];
            // A new group must not see the shadow marks of the one before. current starts at 0, so
            // group 0 triangles at the front clear nothing. The clear is limited to this band's
            // rows, as other lanes may be using theirs.
            if (groups && c.groups[static_cast<std::size_t>(i)] != current) {
                raster_clear_stencil_rows(c, row_lo, row_hi);
                current = c.groups[static_cast<std::size_t>(i)];
            }
            TriSetup t;
            if (raster_tri_setup(c, i, row_lo, row_hi, t)) draw_triangle<S>(c, t);
        }
        // A band whose last triangles belong to an earlier group clears once more, so it does not
        // end with that group's marks.
        if (groups && current != c.last_group) raster_clear_stencil_rows(c, row_lo, row_hi);
    }
}

using BandFn = void (*)(int);
BandFn band_member() {
    switch (raster_texture_filter()) {
    case 1: return raster_band_bilinear;
    case 2: return raster_band_trilinear;
    default: return raster_band_nearest;
    }
}

}  // namespace

// Each sampler gets its own copy of the whole band code, so the filter is chosen before the bands
// are drawn rather than per texel.
void raster_band_nearest(int band) { draw_band<SampleNearest>(band); }
void raster_band_bilinear(int band) { draw_band<SampleBilinear>(band); }
void raster_band_trilinear(int band) { draw_band<SampleTrilinear>(band); }

void raster_band_job(void* context, int, int) {
    RasterContext& c = *static_cast<RasterContext*>(context);
    const BandFn draw = band_member();
    for (;;) {
        // fetch_add hands each number out once, and relaxed order is enough because bands share no
        // rows. Each lane takes one number too many before it stops: 12 bands on 4 lanes leave the
        // counter at 16.
        const int band = c.band_counter.fetch_add(1, std::memory_order_relaxed);
        if (band >= c.band_count) break;
        draw(band);
    }
}

RasterPool* raster_frame_pool(int lanes);

void raster_draw_bands(int first_kind, int last_kind) {
    RasterContext& c = raster_context();
    c.first_kind = first_kind;
    c.last_kind = last_kind;
    RasterPool* pool = c.lanes > 1 ? raster_frame_pool(c.lanes) : nullptr;
    if (pool) {
        // An earlier pooled pass leaves the counter at or past band_count, so without this reset
        // the lanes would draw nothing.
        c.band_counter.store(0, std::memory_order_relaxed);
        raster_pool_run(pool, raster_band_job, &c);
        return;
    }
    const BandFn draw = band_member();
    for (int band = 0; band < c.band_count; ++band) draw(band);
}

void raster_draw_pass(int first_kind, int last_kind) {
    // With the check on, raster_ab_pass takes over the pass and the direct call below is skipped.
    if (raster_ab_on()) {
        raster_ab_pass(first_kind, last_kind);
        return;
    }
    raster_draw_bands(first_kind, last_kind);
}
