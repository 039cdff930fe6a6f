// The band renderer's lanes: what its instruction-set units share (the span
// test of a one-sided triangle and the division constants of the pixel
// rules) and the entry points each unit defines. Each unit includes
// render/raster/raster_band_simd.inc once inside its own namespace, compiled
// for its instruction set alone; render/raster/raster_band.cpp picks the
// widest the processor has.
#pragma once

#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "render/raster/raster_pixel.h"
#include "render/raster/raster_pool.h"
#include "render/raster/raster_services.h"

namespace band_lanes {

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

}  // namespace band_lanes

// Each instruction set's entry points (raster_band_<set>.cpp): one band of
// rows for each texture filter, and the lanes of edge smoothing.
// The four lanes of SSE2.
namespace band_sse2 {
void band_nearest(int band);
void band_bilinear(int band);
void band_trilinear(int band);
int smooth_lanes(const SmoothRow& r, int x, int end, u64* changed);
}  // namespace band_sse2
// The eight lanes of AVX2.
namespace band_avx2 {
void band_nearest(int band);
void band_bilinear(int band);
void band_trilinear(int band);
int smooth_lanes(const SmoothRow& r, int x, int end, u64* changed);
}  // namespace band_avx2
// The sixteen lanes of AVX-512.
namespace band_avx512 {
void band_nearest(int band);
void band_bilinear(int band);
void band_trilinear(int band);
int smooth_lanes(const SmoothRow& r, int x, int end, u64* changed);
}  // namespace band_avx512
