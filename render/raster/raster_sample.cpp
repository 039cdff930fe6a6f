// Texture sampling: bilinear and trilinear filters, and the reference samplers.
#include "render/raster/raster_sample.h"

#include <cmath>

namespace {

// Rows are stored one after another. There is no range check, so x and y must already have been
// wrapped or clamped.
inline u32 texel_at(const TexImage& image, int x, int y) {
    return image.words[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)];
}

// floor of a bilinear coordinate as a float; a value of magnitude 2^23 or more
// is already whole.
inline float floor_whole(float v) {
    // The bounds keep the cast to int in range; a NaN fails both and is returned unchanged. The
    // cast truncates towards zero, so negatives may need a step down: -1.5 becomes -1, which is
    // greater, and so gives -2, while -3.0 stays -3.
    if (v > -8388608.0f && v < 8388608.0f) {
        const int i = static_cast<int>(v);
        return static_cast<float>(static_cast<float>(i) > v ? i - 1 : i);
    }
    return v;
}

inline float channel(u32 word, int shift) { return static_cast<float>((word >> shift) & 0xFFu); }

// The bilinear rule with the floor and the wrap of one implementation.
template <float (*Floor)(float), int (*Wrap)(s64, int, bool, bool)>
u32 bilinear(const TexImage& image, float u, float v, bool repeat_s, bool repeat_t, bool mirror_s, bool mirror_t) {
    // Texel centres lie at half coordinates. u = 2.5 gives x0 = 2 and fx = 0, texel 2 alone; u =
    // 2.0 gives x0 = 1 and fx = 0.5, an even mix of texels 1 and 2.
    const float uu = u - 0.5f, vv = v - 0.5f;
    const float x0 = Floor(uu), y0 = Floor(vv);
    const float fx = uu - x0, fy = vv - y0;
    const s64 xi = tex_coord_int(x0), yi = tex_coord_int(y0);
    // The neighbour is stepped to before wrapping, so at width 8 and xi = 7 a plain repeat pairs
    // texel 7 with texel 0, and clamping uses texel 7 twice.
    const int xa = Wrap(xi, image.width, repeat_s, mirror_s), xb = Wrap(xi + 1, image.width, repeat_s, mirror_s);
    const int ya = Wrap(yi, image.height, repeat_t, mirror_t), yb = Wrap(yi + 1, image.height, repeat_t, mirror_t);
    const u32 t[4] = {texel_at(image, xa, ya), texel_at(image, xb, ya), texel_at(image, xa, yb), texel_at(image, xb, yb)};
    // Each weight includes the texel's alpha, so a fully transparent texel adds nothing to the
    // colour. tex_mix4 expects its weights in this form.
    const float k[4] = {(1.0f - fx) * (1.0f - fy) * channel(t[0], 24), fx * (1.0f - fy) * channel(t[1], 24),
                        (1.0f - fx) * fy * channel(t[2], 24), fx * fy * channel(t[3], 24)};
    return tex_mix4(t, k);
}

template <u32 (*Bilinear)(const TexImage&, float, float, bool, bool, bool, bool)>
u32 trilinear(const TexLevelChoice& record, const TexImage& base, float u, float v, const TexWrap& wrap) {
    auto sample = [&](const TexImage& image) {
        // Coordinates arrive in texels of the base image and are scaled to the level: with a base
        // 64 wide and a level 16 wide, u = 40 becomes 10.
        const float rx = static_cast<float>(image.width) / static_cast<float>(base.width);
        const float ry = static_cast<float>(image.height) / static_cast<float>(base.height);
        return Bilinear(image, u * rx, v * ry, wrap.repeat_s, wrap.repeat_t, wrap.mirror_s, wrap.mirror_t);
    };
    const TexImage level = tex_level_image(record, base, record.level);
    const u32 near = sample(level);
    if (!(record.fraction > 0.0f)) return near;
    const TexImage next = tex_level_image(record, base, record.level + 1);
    // When both lookups have fallen back to the base image, the second sample would only repeat
    // the first.
    if (next.words == level.words) return near;
    const u32 far = sample(next);
    return tex_mix2(near, 1.0f - record.fraction, far, record.fraction);
}

// std::floor is overloaded; this gives the template argument one function with the exact
// signature.
float floor_ref(float v) { return std::floor(v); }

}  // namespace

// The sum of the weights is the resulting alpha, and the colours are divided by it again. With two
// texels at half weight and alphas 255 and 0, S is 127.5 and the colour is that of the first
// alone. A sum of zero returns 0 and avoids the division.
u32 tex_mix4(const u32 t[4], const float k[4]) {
    const float S = k[0] + k[1] + k[2] + k[3];
    if (!(S > 0.0f)) return 0;
    const float inv = 1.0f / S;
    u32 out = static_cast<u32>(tex_byte(S + 0.5f)) << 24;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const float sum = k[0] * channel(t[0], shift) + k[1] * channel(t[1], shift) + k[2] * channel(t[2], shift) +
                          k[3] * channel(t[3], shift);
        out |= static_cast<u32>(tex_byte(sum * inv + 0.5f)) << shift;
    }
    return out;
}

// Takes plain weights and multiplies in the alphas itself, unlike tex_mix4.
u32 tex_mix2(u32 a, float wa, u32 b, float wb) {
    const float o = channel(a, 24) * wa, t = channel(b, 24) * wb;
    const float S = o + t;
    if (!(S > 0.0f)) return 0;
    const float inv = 1.0f / S;
    u32 out = static_cast<u32>(tex_byte(S + 0.5f)) << 24;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const float sum = channel(a, shift) * o + channel(b, shift) * t;
        out |= static_cast<u32>(tex_byte(sum * inv + 0.5f)) << shift;
    }
    return out;
}

u32 tex_sample_bilinear(const TexImage& image, float u, float v, bool repeat_s, bool repeat_t, bool mirror_s,
                        bool mirror_t) {
    return bilinear<floor_whole, tex_wrap_coord>(image, u, v, repeat_s, repeat_t, mirror_s, mirror_t);
}

TexImage tex_level_image(const TexLevelChoice& record, const TexImage& base, int level) {
    // Level 0 is the base and is not in the chain, so level n is entry n - 1. A missing chain or
    // one too short gives the base.
    if (level <= 0 || !record.chain || record.chain->size() < static_cast<std::size_t>(level)) return base;
    const TexLevel& entry = (*record.chain)[static_cast<std::size_t>(level - 1)];
    int w = base.width, h = base.height;
    for (int i = 0; i < level; ++i) {
        // Halves once per level and stops at 1: a 64 x 16 base has 4 x 1 at level 4 and 2 x 1 at
        // level 5.
        w = w < 2 ? 1 : w / 2;
        h = h < 2 ? 1 : h / 2;
    }
    // A chain built for another size must not be read past its end.
    if (entry.words.size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) return base;
    // Only a view into the chain's storage, valid as long as that entry's words stay where they
    // are.
    return TexImage{entry.words.data(), w, h};
}

u32 tex_sample_trilinear(const TexLevelChoice& record, const TexImage& base, float u, float v, const TexWrap& wrap) {
    return trilinear<tex_sample_bilinear>(record, base, u, v, wrap);
}

int tex_wrap_coord_ref(s64 c, int size, bool repeat, bool mirror) {
    if (!repeat) return c < 0 ? 0 : c >= size ? size - 1 : static_cast<int>(c);
    if (!mirror) {
        // The remainder of a negative number is negative or zero in C++, hence the added size: at
        // size 8, -1 becomes -1 + 8 = 7.
        const s64 m = ((c % size) + size) % size;
        return static_cast<int>(m);
    }
    // The pattern repeats every two sizes, its second half running backwards. At size 4,
    // coordinate 5 gives 8 - 1 - 5 = 2, and -1 gives m = 7 and then texel 0.
    const s64 two = 2 * s64{size};
    const s64 m = ((c % two) + two) % two;
    return static_cast<int>(m >= size ? two - 1 - m : m);
}

u32 tex_sample_nearest_ref(const TexImage& image, float u, float v, const TexWrap& wrap) {
    // No half-texel shift here, unlike the bilinear rule: any u from 2.0 up to but not including
    // 3.0 picks texel 2.
    const int x = tex_wrap_coord_ref(tex_coord_int(std::floor(u)), image.width, wrap.repeat_s, wrap.mirror_s);
    const int y = tex_wrap_coord_ref(tex_coord_int(std::floor(v)), image.height, wrap.repeat_t, wrap.mirror_t);
    return texel_at(image, x, y);
}

u32 tex_sample_bilinear_ref(const TexImage& image, float u, float v, bool repeat_s, bool repeat_t, bool mirror_s,
                            bool mirror_t) {
    // Shares the weights and tex_mix4 with tex_sample_bilinear, so a difference between the two
    // can only come from the floor or the wrap.
    return bilinear<floor_ref, tex_wrap_coord_ref>(image, u, v, repeat_s, repeat_t, mirror_s, mirror_t);
}

u32 tex_sample_trilinear_ref(const TexLevelChoice& record, const TexImage& base, float u, float v,
                             const TexWrap& wrap) {
    return trilinear<tex_sample_bilinear_ref>(record, base, u, v, wrap);
}
