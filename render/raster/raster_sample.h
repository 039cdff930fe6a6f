// The rasteriser's texel fetch: nearest, bilinear (alpha-weighted) and
// trilinear sampling with the console's per-axis repeat and mirror rules.
//
// Coordinates are in texels of the bound picture (the triangle's s and t already
// multiplied by its texel scale). The result is one colour word 0xAARRGGBB; a
// word with alpha 0 makes the renderer discard the pixel.
#pragma once

#include <emmintrin.h>

#include "hosting/types.h"
#include "render/texture/texture_cache.h"

// A picture to sample: width x height words, rows of width.
struct TexImage {
    const u32* words = nullptr;
    int width = 0;
    int height = 0;
};

// A whole-valued float as a texel coordinate: NaN reads as 0, values beyond
// +-2^62 are held there (any such coordinate wraps somewhere deterministic).
inline s64 tex_coord_int(float whole) {
    if (whole != whole) return 0;
    if (whole >= 4611686018427387904.0f) return s64{1} << 62;
    if (whole <= -4611686018427387904.0f) return -(s64{1} << 62);
    return static_cast<s64>(whole);
}

// floor of a coordinate: converted to an integer and lowered by one when the
// float lies below it.
inline s64 tex_floor(float v) {
    if (v > -2147483648.0f && v < 2147483648.0f) {
        const int i = static_cast<int>(v);
        return static_cast<float>(i) > v ? s64{i} - 1 : s64{i};
    }
    return tex_coord_int(v);  // already whole (or NaN)
}

inline bool tex_pow2(int size) { return (size & (size - 1)) == 0; }

// Index 0..size-1 of a coordinate on one axis. Without repeat the coordinate is
// clamped (mirror ignored); with repeat it wraps, mirrored every other period
// when mirror is set.
inline int tex_wrap_coord(s64 c, int size, bool repeat, bool mirror) {
    if (!repeat) return c < 0 ? 0 : c >= size ? size - 1 : static_cast<int>(c);
    if (!mirror) {
        if (tex_pow2(size)) return static_cast<int>(c & (size - 1));
        s64 m = c % size;
        return static_cast<int>(m < 0 ? m + size : m);
    }
    const s64 two = 2 * s64{size};
    s64 m;
    if (tex_pow2(size)) {
        m = c & (two - 1);
    } else {
        m = c % two;
        if (m < 0) m += two;
    }
    return static_cast<int>(m >= size ? two - 1 - m : m);
}

// The wrap bits of a triangle: repeat s (bit 0), repeat t (bit 1), mirror s
// (bit 2), mirror t (bit 3).
struct TexWrap {
    bool repeat_s = false, repeat_t = false, mirror_s = false, mirror_t = false;
    static TexWrap from_bits(u32 bits) {
        return TexWrap{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0};
    }
};

// Nearest: the texel at (wrap(floor(u)), wrap(floor(v))).
inline u32 tex_sample_nearest(const TexImage& image, float u, float v, const TexWrap& wrap) {
    const int x = tex_wrap_coord(tex_floor(u), image.width, wrap.repeat_s, wrap.mirror_s);
    const int y = tex_wrap_coord(tex_floor(v), image.height, wrap.repeat_t, wrap.mirror_t);
    return image.words[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)];
}

// A float truncated toward zero as the processor converts it (NaN and values
// out of range give INT_MIN), and the same limited to 0..255.
inline int trunc_int(float v) { return _mm_cvttss_si32(_mm_set_ss(v)); }
inline int tex_byte(float v) {
    const int i = trunc_int(v);
    return i < 0 ? 0 : i > 255 ? 255 : i;
}

// The four-weight and two-weight colour mixes: alpha = int(S + 0.5), each
// channel int(sum of weight x channel x (1 / S) + 0.5), all limited to 0..255;
// 0 when the weights sum to nothing.
u32 tex_mix4(const u32 texel[4], const float weight[4]);
u32 tex_mix2(u32 a, float wa, u32 b, float wb);

u32 tex_sample_bilinear(const TexImage& image, float u, float v, bool repeat_s, bool repeat_t, bool mirror_s,
                        bool mirror_t);
// The image of a level: level k >= 1 is the chain's k-th entry when the record
// has that many, with the base size halved k times (1 below 2); else the base.
TexImage tex_level_image(const TexLevelChoice& record, const TexImage& base, int level);
u32 tex_sample_trilinear(const TexLevelChoice& record, const TexImage& base, float u, float v, const TexWrap& wrap);

// Reference samplers of the row renderers: the same words, with floor from the
// math library and wrapping by remainders only.
int tex_wrap_coord_ref(s64 c, int size, bool repeat, bool mirror);
u32 tex_sample_nearest_ref(const TexImage& image, float u, float v, const TexWrap& wrap);
u32 tex_sample_bilinear_ref(const TexImage& image, float u, float v, bool repeat_s, bool repeat_t, bool mirror_s,
                            bool mirror_t);
u32 tex_sample_trilinear_ref(const TexLevelChoice& record, const TexImage& base, float u, float v,
                             const TexWrap& wrap);
