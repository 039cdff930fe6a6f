// The band renderer: draws the binned triangles of one band of rows several
// pixels at a time (four with SSE2, eight with AVX2, sixteen with AVX-512):
// edge, weight and depth tests, texels of all three filters, toon and
// highlight shading, alpha, translucent blending with its marks and the
// shadow polygons. Only the last group of columns of a picture row goes one
// pixel at a time. Edge smoothing's rows use the same lanes.
#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "render/raster/raster_pixel.h"
#include "render/raster/raster_pool.h"
#include "render/raster/raster_services.h"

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
    bool bounded = true;
    for (float v : {a.x, a.y, b.x, b.y, d.x, d.y}) bounded = bounded && std::fabs(v) <= 1e18f;
    t.narrow = bounded && t.bx1 - t.bx0 >= 8;
    t.one_side = false;
    if (t.narrow) {
        // Every edge value of the pixel test is r - p, with r = (py - ya) dx and
        // p = (px - xa) dy, each rounded three times: it lies within
        // 3u (|r| + |p|) of the exact value (u = 2^-24), and the rounded r that
        // the crossing estimate uses within 2u |r|. Over the box and the
        // vertices |py - ya| <= hb and |px - xa| <= wb.
        const double u = 1.0 / 16777216.0;
        const double ymin = min3(a.y, b.y, d.y), ymax = max3(a.y, b.y, d.y);
        const double xmin = min3(a.x, b.x, d.x), xmax = max3(a.x, b.x, d.x);
        const double hb = std::max(t.by1 + 0.5, ymax) - std::min(t.by0 + 0.5, ymin);
        const double wb = std::max(t.bx1 + 0.5, xmax) - std::min(t.bx0 + 0.5, xmin);
        const float dx[3] = {t.dx01, t.dx12, t.dx20};
        const float dy[3] = {t.dy01, t.dy12, t.dy20};
        const float xa[3] = {t.x0, t.x1, t.x2};
        double bound_sum = 0;
        for (int k = 0; k < 3; ++k) {
            const double bound = 8.0 * u * (hb * std::fabs(dx[k]) + wb * std::fabs(dy[k])) + 1e-30;
            bound_sum += bound;
            t.inv_dy[k] = dy[k] == 0.0f ? 0.0 : 1.0 / static_cast<double>(dy[k]);
            // The crossing moves by at most bound / |dy|; the double estimate
            // itself is good to far better than 1e-9 of its size.
            t.slack[k] = bound * std::fabs(t.inv_dy[k]) + 1e-9 * (std::fabs(xa[k]) + hb * std::fabs(dx[k] * t.inv_dy[k]) + 1.0);
        }
        // The three exact edge values sum to the exact area; the computed area
        // and the rounded deltas are off by a few u of the products. With all
        // edge values of the other sign the area could not exceed this.
        const double area_bound = 2.0 * bound_sum + 16.0 * u * (xmax - xmin) * (ymax - ymin) + 1e-30;
        t.one_side = std::fabs(static_cast<double>(area)) > area_bound;
        const int sign = area > 0.0f ? 1 : -1;
        for (int k = 0; k < 3; ++k) {
            t.side_upper[k] = (sign > 0) == (dy[k] > 0.0f);
            t.side_offset[k] = static_cast<double>(xa[k]) - 0.5 + (t.side_upper[k] ? t.slack[k] : -t.slack[k]);
        }
    }
    for (int k = 0; k < 3; ++k) {
        const FrameVertex& v = f.v[k];
        t.z[k] = v.depth;
        t.s[k] = v.s;
        t.t[k] = v.t;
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
    t.alpha = f.alpha >= 1 && f.alpha <= 30 ? f.alpha : 31;
    t.shade = f.mode == 2 ? c.shade : 0;
    t.poly_id = f.poly_id;
    t.kind = f.mode != 3 ? kPixelNormal : f.poly_id == 0 ? kPixelShadowMask : kPixelShadowDraw;
    t.level = static_cast<std::size_t>(i) < c.levels.size() ? &c.levels[static_cast<std::size_t>(i)] : nullptr;
    // A covered pixel of a triangle that can only hold pixels of its own
    // orientation has weights of one sign, so with every 1/w positive its
    // coordinates lie between the vertices'.
    t.uv_in_range = t.one_side;
    for (int k = 0; k < 3; ++k)
        t.uv_in_range = t.uv_in_range && t.iw[k] > 0.0f && std::fabs(t.s[k] * t.scale) < 536870912.0f &&
                        std::fabs(t.t[k] * t.scale) < 536870912.0f;
    t.wrap_mode_s = raster_wrap_mode(f.tex_width, t.wrap.repeat_s, t.wrap.mirror_s);
    t.wrap_mode_t = raster_wrap_mode(f.tex_height, t.wrap.repeat_t, t.wrap.mirror_t);
    return true;
}

bool raster_span_limits(const TriSetup& t, const float r[3], int sign, int& lo, int& hi) {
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

namespace {

// raster_span_limits for the orientation of the area's sign, with the edge
// data prepared once per triangle.
inline bool span_one_side(const TriSetup& t, const float r[3], int& lo, int& hi) {
    for (int k = 0; k < 3; ++k) {
        if (t.inv_dy[k] == 0.0) {
            if (!(t.A > 0.0f ? r[k] >= 0.0f : r[k] <= 0.0f)) return false;
            continue;
        }
        const double limit = t.side_offset[k] + static_cast<double>(r[k]) * t.inv_dy[k];
        if (t.side_upper[k]) {
            if (!(limit >= lo)) return false;
            if (limit < hi) hi = static_cast<int>(limit);
        } else {
            if (!(limit <= hi)) return false;
            if (limit > lo) {
                const int whole = static_cast<int>(limit);
                lo = static_cast<double>(whole) < limit ? whole + 1 : whole;
            }
        }
    }
    return lo <= hi;
}

// channel / 255 without a divide: 1 / 255 split into a 12-bit head (so that
// channel x head is exact) and a tail; the sum of the two products rounds to
// the quotient for every byte, as the compiler checks here.
constexpr float kInv255Head = 0x1.01p-8f;
constexpr float kInv255Tail = 0x1.010102p-24f;
constexpr bool split_matches_division() {
    for (int i = 0; i < 256; ++i) {
        const float c = static_cast<float>(i);
        if (c * kInv255Head + c * kInv255Tail != c / 255.0f) return false;
    }
    return true;
}
static_assert(split_matches_division());

// The integer quotients of the pixel rules as float products: n / divisor is
// int((n + 0.5) x inverse) for every n up to `top` (the product never reaches
// the next whole number, nor falls below this one), as the compiler checks.
constexpr float kInv255 = 1.0f / 255.0f;
constexpr float kInv31 = 1.0f / 31.0f;
constexpr bool quotient_by_product(int divisor, float inverse, int top) {
    for (int n = 0; n <= top; ++n)
        if (static_cast<int>((static_cast<float>(n) + 0.5f) * inverse) != n / divisor) return false;
    return true;
}
static_assert(quotient_by_product(255, kInv255, 255 * 31 + 127));  // the pixel's alpha
static_assert(quotient_by_product(31, kInv31, 255 * 31));           // a blended channel
// With polygon alpha 31 a pixel is opaque exactly when its texel alpha is
// above 250.
constexpr bool opaque_above_250() {
    for (int a = 0; a < 256; ++a)
        if (((a * 31 + 127) / 255 == 31) != (a > 250)) return false;
    return true;
}
static_assert(opaque_above_250());

// Four lanes of SSE2, the instruction set every x86-64 processor has.
namespace band_sse2 {

struct LaneMasks {
    alignas(16) s32 m[16][4];
    constexpr LaneMasks() : m{} {
        for (int i = 0; i < 16; ++i)
            for (int k = 0; k < 4; ++k) m[i][k] = (i >> k & 1) ? -1 : 0;
    }
};
inline constexpr LaneMasks kLaneMasks{};

struct V {
    static constexpr int N = 4;
    using F = __m128;
    using I = __m128i;
    static F set1(float v) { return _mm_set1_ps(v); }
    static I set1i(int v) { return _mm_set1_epi32(v); }
    static I lanes() { return _mm_set_epi32(3, 2, 1, 0); }
    static F lane_mask(int mask) { return _mm_load_ps(reinterpret_cast<const float*>(kLaneMasks.m[mask])); }
    static F add(F a, F b) { return _mm_add_ps(a, b); }
    static F sub(F a, F b) { return _mm_sub_ps(a, b); }
    static F mul(F a, F b) { return _mm_mul_ps(a, b); }
    static F div(F a, F b) { return _mm_div_ps(a, b); }
    static F cmpge(F a, F b) { return _mm_cmpge_ps(a, b); }
    static F cmple(F a, F b) { return _mm_cmple_ps(a, b); }
    static F cmplt(F a, F b) { return _mm_cmplt_ps(a, b); }
    static F cmpgt(F a, F b) { return _mm_cmpgt_ps(a, b); }
    static F and_(F a, F b) { return _mm_and_ps(a, b); }
    static F or_(F a, F b) { return _mm_or_ps(a, b); }
    static F andnot(F a, F b) { return _mm_andnot_ps(a, b); }
    static int movemask(F a) { return _mm_movemask_ps(a); }
    static F cvt(I a) { return _mm_cvtepi32_ps(a); }
    static I cvtt(F a) { return _mm_cvttps_epi32(a); }
    static F cast(I a) { return _mm_castsi128_ps(a); }
    static I casti(F a) { return _mm_castps_si128(a); }
    static F load(const float* p) { return _mm_load_ps(p); }
    static F loadu(const float* p) { return _mm_loadu_ps(p); }
    static I loadi(const u32* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }
    static void store(float* p, F a) { _mm_store_ps(p, a); }
    static void storeu(float* p, F a) { _mm_storeu_ps(p, a); }
    static void storei(u32* p, I a) { _mm_store_si128(reinterpret_cast<__m128i*>(p), a); }
    static void storeui(u32* p, I a) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), a); }
    // Writes the lanes of m (all ones or all zeros each).
    static void store_lanes(u32* p, I a, I m) {
        const I old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, old)));
    }
    // Sets the bytes of the lanes of `mask` to v, keeping the others.
    static void merge_bytes(u8* p, u8 v, int mask) {
        u32 word, lanes = 0;
        std::memcpy(&word, p, 4);
        for (int i = 0; i < 4; ++i)
            if (mask >> i & 1) lanes |= 0xFFu << (8 * i);
        word = (word & ~lanes) | (v * 0x01010101u & lanes);
        std::memcpy(p, &word, 4);
    }
    static I iand(I a, I b) { return _mm_and_si128(a, b); }
    static I ior(I a, I b) { return _mm_or_si128(a, b); }
    static I ixor(I a, I b) { return _mm_xor_si128(a, b); }
    static I iandnot(I a, I b) { return _mm_andnot_si128(a, b); }
    static I iadd(I a, I b) { return _mm_add_epi32(a, b); }
    static I isrli(I a, int n) { return _mm_srli_epi32(a, n); }
    static I icmpeq(I a, I b) { return _mm_cmpeq_epi32(a, b); }
    static I icmpgt(I a, I b) { return _mm_cmpgt_epi32(a, b); }
    static F channel_factor(I texel, int shift) {
        const F c = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(texel, shift), _mm_set1_epi32(0xFF)));
        return _mm_add_ps(_mm_mul_ps(c, _mm_set1_ps(kInv255Head)), _mm_mul_ps(c, _mm_set1_ps(kInv255Tail)));
    }
    // 0xFF000000 | r << 16 | g << 8 | b with each channel limited to 0..255
    // (the saturating packs).
    static I pack_argb(I a, I r, I g, I b) {
        const I bytes = _mm_packus_epi16(_mm_packs_epi32(b, g), _mm_packs_epi32(r, a));
        const I mixed = _mm_unpacklo_epi8(bytes, _mm_srli_si128(bytes, 8));
        return _mm_unpacklo_epi8(mixed, _mm_srli_si128(mixed, 8));
    }
    static I pack_pixels(I r, I g, I b) { return pack_argb(_mm_set1_epi32(255), r, g, b); }
    static F max(F a, F b) { return _mm_max_ps(a, b); }
    static F min(F a, F b) { return _mm_min_ps(a, b); }
    static I loadui(const u32* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static I select_i(I m, I a, I b) { return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b)); }
    // Limits to 0..255 (no 32-bit min and max in SSE2).
    static I clamp255(I v) {
        v = _mm_andnot_si128(_mm_cmpgt_epi32(_mm_setzero_si128(), v), v);
        const I over = _mm_cmpgt_epi32(v, _mm_set1_epi32(255));
        return _mm_or_si128(_mm_and_si128(over, _mm_set1_epi32(255)), _mm_andnot_si128(over, v));
    }
    // Lanes whose byte is v.
    static int bytes_equal(const u8* p, u8 v) {
        u32 word;
        std::memcpy(&word, p, 4);
        const I eq = _mm_cmpeq_epi8(_mm_cvtsi32_si128(static_cast<int>(word)), _mm_set1_epi8(static_cast<char>(v)));
        return _mm_movemask_epi8(eq) & 0xF;
    }
    static int coverage_lanes(const u8* p) { return bytes_equal(p, 1); }
    // Limits to 0..hi.
    static I clamp_to(I v, int hi) {
        v = _mm_andnot_si128(_mm_cmpgt_epi32(_mm_setzero_si128(), v), v);
        const I over = _mm_cmpgt_epi32(v, _mm_set1_epi32(hi));
        return _mm_or_si128(_mm_and_si128(over, _mm_set1_epi32(hi)), _mm_andnot_si128(over, v));
    }
    // words[y x width + x]; built in registers (a vector load of four single
    // stores would stall).
    static I gather(const u32* words, I x, I y, int width) {
        alignas(16) s32 xs[4], ys[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(xs), x);
        _mm_store_si128(reinterpret_cast<__m128i*>(ys), y);
        const std::size_t w = static_cast<std::size_t>(width);
        auto at = [&](int i) {
            return static_cast<int>(words[static_cast<std::size_t>(ys[i]) * w + static_cast<std::size_t>(xs[i])]);
        };
        return _mm_set_epi32(at(3), at(2), at(1), at(0));
    }
};

#include "render/raster/raster_band_simd.inc"

}  // namespace band_sse2

// Eight lanes of AVX2, used when the processor has it. Every function of this
// namespace is compiled for AVX2 and only these: the rest of the unit stays
// SSE2, so no shared inline function is built with instructions an older
// processor lacks. GCC and clang each have their own form of the region.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace band_avx2 {

struct LaneMasks {
    alignas(32) s32 m[256][8];
    constexpr LaneMasks() : m{} {
        for (int i = 0; i < 256; ++i)
            for (int k = 0; k < 8; ++k) m[i][k] = (i >> k & 1) ? -1 : 0;
    }
};
inline constexpr LaneMasks kLaneMasks{};

// The bytes of the lanes of an 8-bit mask.
struct ByteLanes {
    u64 m[256];
    constexpr ByteLanes() : m{} {
        for (int i = 0; i < 256; ++i)
            for (int k = 0; k < 8; ++k)
                if (i >> k & 1) m[i] |= u64{0xFF} << (8 * k);
    }
};
inline constexpr ByteLanes kByteLanes{};

struct V {
    static constexpr int N = 8;
    using F = __m256;
    using I = __m256i;
    static F set1(float v) { return _mm256_set1_ps(v); }
    static I set1i(int v) { return _mm256_set1_epi32(v); }
    static I lanes() { return _mm256_set_epi32(7, 6, 5, 4, 3, 2, 1, 0); }
    static F lane_mask(int mask) { return _mm256_load_ps(reinterpret_cast<const float*>(kLaneMasks.m[mask])); }
    static F add(F a, F b) { return _mm256_add_ps(a, b); }
    static F sub(F a, F b) { return _mm256_sub_ps(a, b); }
    static F mul(F a, F b) { return _mm256_mul_ps(a, b); }
    static F div(F a, F b) { return _mm256_div_ps(a, b); }
    static F cmpge(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GE_OS); }
    static F cmple(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_LE_OS); }
    static F cmplt(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_LT_OS); }
    static F cmpgt(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GT_OS); }
    static F and_(F a, F b) { return _mm256_and_ps(a, b); }
    static F or_(F a, F b) { return _mm256_or_ps(a, b); }
    static F andnot(F a, F b) { return _mm256_andnot_ps(a, b); }
    static int movemask(F a) { return _mm256_movemask_ps(a); }
    static F cvt(I a) { return _mm256_cvtepi32_ps(a); }
    static I cvtt(F a) { return _mm256_cvttps_epi32(a); }
    static F cast(I a) { return _mm256_castsi256_ps(a); }
    static I casti(F a) { return _mm256_castps_si256(a); }
    static F load(const float* p) { return _mm256_load_ps(p); }
    static F loadu(const float* p) { return _mm256_loadu_ps(p); }
    static I loadi(const u32* p) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(p)); }
    static void store(float* p, F a) { _mm256_store_ps(p, a); }
    static void storeu(float* p, F a) { _mm256_storeu_ps(p, a); }
    static void storei(u32* p, I a) { _mm256_store_si256(reinterpret_cast<__m256i*>(p), a); }
    static void storeui(u32* p, I a) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), a); }
    // A blend of what is there (the masked store is slow on some processors;
    // the row is this lane's alone).
    static void store_lanes(u32* p, I a, I m) {
        const I old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_blendv_epi8(old, a, m));
    }
    static void merge_bytes(u8* p, u8 v, int mask) {
        u64 word;
        std::memcpy(&word, p, 8);
        const u64 lanes = kByteLanes.m[mask];
        word = (word & ~lanes) | (v * 0x0101010101010101ull & lanes);
        std::memcpy(p, &word, 8);
    }
    static I iand(I a, I b) { return _mm256_and_si256(a, b); }
    static I ior(I a, I b) { return _mm256_or_si256(a, b); }
    static I ixor(I a, I b) { return _mm256_xor_si256(a, b); }
    static I iandnot(I a, I b) { return _mm256_andnot_si256(a, b); }
    static I iadd(I a, I b) { return _mm256_add_epi32(a, b); }
    static I isrli(I a, int n) { return _mm256_srli_epi32(a, n); }
    static I icmpeq(I a, I b) { return _mm256_cmpeq_epi32(a, b); }
    static I icmpgt(I a, I b) { return _mm256_cmpgt_epi32(a, b); }
    static F channel_factor(I texel, int shift) {
        const F c = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(texel, shift), _mm256_set1_epi32(0xFF)));
        return _mm256_add_ps(_mm256_mul_ps(c, _mm256_set1_ps(kInv255Head)), _mm256_mul_ps(c, _mm256_set1_ps(kInv255Tail)));
    }
    static I clamp_byte(I v) {
        return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_setzero_si256()), _mm256_set1_epi32(255));
    }
    // a << 24 | r << 16 | g << 8 | b with each channel limited to 0..255: the
    // saturating packs leave, in each half, the four blues, greens, reds and
    // alphas in turn, and one shuffle puts every pixel's four together.
    static I pack_argb(I a, I r, I g, I b) {
        const I bytes = _mm256_packus_epi16(_mm256_packs_epi32(b, g), _mm256_packs_epi32(r, a));
        const I order = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5, 9, 13, 2,
                                         6, 10, 14, 3, 7, 11, 15);
        return _mm256_shuffle_epi8(bytes, order);
    }
    static I pack_pixels(I r, I g, I b) { return pack_argb(_mm256_set1_epi32(255), r, g, b); }
    static F max(F a, F b) { return _mm256_max_ps(a, b); }
    static F min(F a, F b) { return _mm256_min_ps(a, b); }
    static I loadui(const u32* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static I select_i(I m, I a, I b) { return _mm256_blendv_epi8(b, a, m); }
    static I clamp255(I v) { return clamp_byte(v); }
    static int bytes_equal(const u8* p, u8 v) {
        u64 word;
        std::memcpy(&word, p, 8);
        const __m128i eq =
            _mm_cmpeq_epi8(_mm_cvtsi64_si128(static_cast<long long>(word)), _mm_set1_epi8(static_cast<char>(v)));
        return _mm_movemask_epi8(eq) & 0xFF;
    }
    static int coverage_lanes(const u8* p) { return bytes_equal(p, 1); }
    static I clamp_to(I v, int hi) {
        return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_setzero_si256()), _mm256_set1_epi32(hi));
    }
    static I gather(const u32* words, I x, I y, int width) {
        const I index = _mm256_add_epi32(_mm256_mullo_epi32(y, _mm256_set1_epi32(width)), x);
        return _mm256_i32gather_epi32(reinterpret_cast<const int*>(words), index, 4);
    }
};

#include "render/raster/raster_band_simd.inc"

}  // namespace band_avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

// Sixteen lanes of AVX-512 (with its double-word, byte-word and short-vector
// sets), used when the processor has them; compiled apart as the AVX2 lanes
// are. Lane masks are the instruction set's own mask registers, widened to
// full lanes where the shared row loop wants a vector.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512dq,avx512bw,avx512vl"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq,avx512bw,avx512vl")
#endif
namespace band_avx512 {

struct V {
    static constexpr int N = 16;
    using F = __m512;
    using I = __m512i;
    static F from_mask(__mmask16 m) { return _mm512_castsi512_ps(_mm512_movm_epi32(m)); }
    static I from_mask_i(__mmask16 m) { return _mm512_movm_epi32(m); }
    static __mmask16 to_mask(I m) { return _mm512_movepi32_mask(m); }
    static F set1(float v) { return _mm512_set1_ps(v); }
    static I set1i(int v) { return _mm512_set1_epi32(v); }
    static I lanes() { return _mm512_set_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0); }
    static F lane_mask(int mask) { return from_mask(static_cast<__mmask16>(mask)); }
    static F add(F a, F b) { return _mm512_add_ps(a, b); }
    static F sub(F a, F b) { return _mm512_sub_ps(a, b); }
    static F mul(F a, F b) { return _mm512_mul_ps(a, b); }
    static F div(F a, F b) { return _mm512_div_ps(a, b); }
    static F cmpge(F a, F b) { return from_mask(_mm512_cmp_ps_mask(a, b, _CMP_GE_OS)); }
    static F cmple(F a, F b) { return from_mask(_mm512_cmp_ps_mask(a, b, _CMP_LE_OS)); }
    static F cmplt(F a, F b) { return from_mask(_mm512_cmp_ps_mask(a, b, _CMP_LT_OS)); }
    static F cmpgt(F a, F b) { return from_mask(_mm512_cmp_ps_mask(a, b, _CMP_GT_OS)); }
    static F and_(F a, F b) { return _mm512_and_ps(a, b); }
    static F or_(F a, F b) { return _mm512_or_ps(a, b); }
    static F andnot(F a, F b) { return _mm512_andnot_ps(a, b); }
    static int movemask(F a) { return static_cast<int>(to_mask(_mm512_castps_si512(a))); }
    static F cvt(I a) { return _mm512_cvtepi32_ps(a); }
    static I cvtt(F a) { return _mm512_cvttps_epi32(a); }
    static F cast(I a) { return _mm512_castsi512_ps(a); }
    static I casti(F a) { return _mm512_castps_si512(a); }
    // The row loop's stack arrays are aligned for eight lanes only: every
    // load and store here takes any address.
    static F load(const float* p) { return _mm512_loadu_ps(p); }
    static F loadu(const float* p) { return _mm512_loadu_ps(p); }
    static I loadi(const u32* p) { return _mm512_loadu_si512(p); }
    static void store(float* p, F a) { _mm512_storeu_ps(p, a); }
    static void storeu(float* p, F a) { _mm512_storeu_ps(p, a); }
    static void storei(u32* p, I a) { _mm512_storeu_si512(p, a); }
    static void storeui(u32* p, I a) { _mm512_storeu_si512(p, a); }
    static void store_lanes(u32* p, I a, I m) { _mm512_mask_storeu_epi32(p, to_mask(m), a); }
    static void merge_bytes(u8* p, u8 v, int mask) {
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i now = _mm_mask_blend_epi8(static_cast<__mmask16>(mask), old, _mm_set1_epi8(static_cast<char>(v)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), now);
    }
    static I iand(I a, I b) { return _mm512_and_si512(a, b); }
    static I ior(I a, I b) { return _mm512_or_si512(a, b); }
    static I ixor(I a, I b) { return _mm512_xor_si512(a, b); }
    static I iandnot(I a, I b) { return _mm512_andnot_si512(a, b); }
    static I iadd(I a, I b) { return _mm512_add_epi32(a, b); }
    static I isrli(I a, int n) { return _mm512_srli_epi32(a, static_cast<unsigned>(n)); }
    static I icmpeq(I a, I b) { return from_mask_i(_mm512_cmpeq_epi32_mask(a, b)); }
    static I icmpgt(I a, I b) { return from_mask_i(_mm512_cmpgt_epi32_mask(a, b)); }
    static F channel_factor(I texel, int shift) {
        const F c = _mm512_cvtepi32_ps(_mm512_and_si512(isrli(texel, shift), _mm512_set1_epi32(0xFF)));
        return _mm512_add_ps(_mm512_mul_ps(c, _mm512_set1_ps(kInv255Head)), _mm512_mul_ps(c, _mm512_set1_ps(kInv255Tail)));
    }
    static I clamp_byte(I v) {
        return _mm512_min_epi32(_mm512_max_epi32(v, _mm512_setzero_si512()), _mm512_set1_epi32(255));
    }
    static I pack_argb(I a, I r, I g, I b) {
        return _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi32(clamp_byte(a), 24), _mm512_slli_epi32(clamp_byte(r), 16)),
                               _mm512_or_si512(_mm512_slli_epi32(clamp_byte(g), 8), clamp_byte(b)));
    }
    static I pack_pixels(I r, I g, I b) {
        return _mm512_or_si512(
            _mm512_or_si512(_mm512_set1_epi32(static_cast<int>(0xFF000000u)), _mm512_slli_epi32(clamp_byte(r), 16)),
            _mm512_or_si512(_mm512_slli_epi32(clamp_byte(g), 8), clamp_byte(b)));
    }
    static F max(F a, F b) { return _mm512_max_ps(a, b); }
    static F min(F a, F b) { return _mm512_min_ps(a, b); }
    static I loadui(const u32* p) { return _mm512_loadu_si512(p); }
    static I select_i(I m, I a, I b) { return _mm512_mask_blend_epi32(to_mask(m), b, a); }
    static I clamp255(I v) { return clamp_byte(v); }
    static int bytes_equal(const u8* p, u8 v) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        return static_cast<int>(_mm_cmpeq_epi8_mask(bytes, _mm_set1_epi8(static_cast<char>(v))));
    }
    static int coverage_lanes(const u8* p) { return bytes_equal(p, 1); }
    static I clamp_to(I v, int hi) {
        return _mm512_min_epi32(_mm512_max_epi32(v, _mm512_setzero_si512()), _mm512_set1_epi32(hi));
    }
    static I gather(const u32* words, I x, I y, int width) {
        const I index = _mm512_add_epi32(_mm512_mullo_epi32(y, _mm512_set1_epi32(width)), x);
        return _mm512_i32gather_epi32(index, words, 4);
    }
};

#include "render/raster/raster_band_simd.inc"

}  // namespace band_avx512
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif


int g_widest = 0;  // the widest lanes allowed, 0 for no limit

bool use_avx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has && (g_widest == 0 || g_widest >= 8);
}

bool use_avx512() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
               __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
    }();
    return has && g_widest == 0;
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

void raster_band_lanes_at_most(int lanes) { g_widest = lanes > 0 ? lanes : 0; }

int raster_smooth_lanes(const SmoothRow& row, int x, int end, u64* changed) {
    if (use_avx512()) return band_avx512::smooth_lanes(row, x, end, changed);
    return use_avx2() ? band_avx2::smooth_lanes(row, x, end, changed) : band_sse2::smooth_lanes(row, x, end, changed);
}

void raster_band_nearest(int band) {
    use_avx512() ? band_avx512::band_nearest(band) : use_avx2() ? band_avx2::band_nearest(band) : band_sse2::band_nearest(band);
}
void raster_band_bilinear(int band) {
    use_avx512()  ? band_avx512::band_bilinear(band)
    : use_avx2() ? band_avx2::band_bilinear(band)
                 : band_sse2::band_bilinear(band);
}
void raster_band_trilinear(int band) {
    use_avx512()  ? band_avx512::band_trilinear(band)
    : use_avx2() ? band_avx2::band_trilinear(band)
                 : band_sse2::band_trilinear(band);
}

void raster_band_job(void* context, int, int) {
    RasterContext& c = *static_cast<RasterContext*>(context);
    const BandFn draw = band_member();
    for (;;) {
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
        c.band_counter.store(0, std::memory_order_relaxed);
        raster_pool_run(pool, raster_band_job, &c);
        return;
    }
    const BandFn draw = band_member();
    for (int band = 0; band < c.band_count; ++band) draw(band);
}

void raster_draw_pass(int first_kind, int last_kind) {
    if (raster_ab_on()) {
        raster_ab_pass(first_kind, last_kind);
        return;
    }
    raster_draw_bands(first_kind, last_kind);
}
