// A deterministic synthetic 3D frame for the rasteriser's tests and benchmark:
// N textured, depth-tested triangles scattered over a picture of 256 x 192
// console pixels times the scale, all sampling one 64 x 64 texture.
//
// Every vertex has w = 1, so perspective-correct and affine texturing agree and
// another renderer can draw the written scene from screen x, y, depth, u, v and
// colour alone.
#pragma once

#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/low_arena.h"
#include "render/gx/frame_triangle.h"

namespace raster_scene {

// splitmix64: the same sequence on every machine.
class Random {
public:
    explicit Random(u64 seed) : state_(seed) {}
    u64 next() {
        u64 z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1) with 24 bits.
    float unit() { return static_cast<float>(next() >> 40) * (1.0f / 16777216.0f); }
    float range(float lo, float hi) { return lo + (hi - lo) * unit(); }
    u32 below(u32 n) { return static_cast<u32>(next() % n); }

private:
    u64 state_;
};

struct Scene {
    int scale = 1;
    int width = 256, height = 192;
    int tex_width = 64, tex_height = 64;
    u32* texture = nullptr;  // low memory: triangles keep 32-bit pointers to it
    std::vector<FrameTriangle> triangles;

    Scene() = default;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene() { low_free(texture); }
};

// The texture: a two-tone checker of 8-texel squares with a colour gradient,
// fully opaque.
inline void fill_texture(Scene& scene) {
    scene.texture = static_cast<u32*>(low_alloc(sizeof(u32) * static_cast<std::size_t>(scene.tex_width * scene.tex_height)));
    for (int y = 0; y < scene.tex_height; ++y)
        for (int x = 0; x < scene.tex_width; ++x) {
            const bool dark = ((x >> 3) ^ (y >> 3)) & 1;
            const u32 r = static_cast<u32>(x * 4), g = static_cast<u32>(y * 4), b = dark ? 0x40u : 0xE0u;
            scene.texture[y * scene.tex_width + x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
}

// `count` triangles at `scale` (1..4): each one around a random centre, with a
// circumradius of 4 to 10 console pixels, a depth of 0.05 to 0.95 that varies a
// little across it, one texel per console pixel, random vertex colours, both
// faces drawn, opaque.
inline void make(Scene& scene, int count, int scale, u64 seed) {
    scene.scale = scale;
    scene.width = 256 * scale;
    scene.height = 192 * scale;
    if (!scene.texture) fill_texture(scene);
    Random rng(seed);
    scene.triangles.assign(static_cast<std::size_t>(count), FrameTriangle{});
    const float s = static_cast<float>(scale);
    for (int i = 0; i < count; ++i) {
        FrameTriangle& t = scene.triangles[static_cast<std::size_t>(i)];
        const float cx = rng.range(-8.0f, 264.0f), cy = rng.range(-8.0f, 200.0f);
        const float radius = rng.range(4.0f, 10.0f);
        const float turn = rng.range(0.0f, 6.2831853f);
        const float depth = rng.range(0.05f, 0.95f);
        const float u0 = static_cast<float>(rng.below(64)), v0 = static_cast<float>(rng.below(64));
        for (int k = 0; k < 3; ++k) {
            const float angle = turn + 2.0943951f * static_cast<float>(k) + rng.range(-0.4f, 0.4f);
            const float r = radius * rng.range(0.8f, 1.2f);
            const float qx = cx + r * std::cos(angle), qy = cy + r * std::sin(angle);
            FrameVertex& v = t.v[k];
            v.x = qx * s;
            v.y = qy * s;
            v.depth = depth + rng.range(-0.02f, 0.02f);
            v.w = 1.0f;
            v.s = u0 + (qx - cx);
            v.t = v0 + (qy - cy);
            v.colour = 0xFF000000u | static_cast<u32>(rng.next() & 0xFFFFFF) | 0x404040u;
        }
        t.pixels = scene.texture;
        t.tex_width = scene.tex_width;
        t.tex_height = scene.tex_height;
        t.texel_scale = 1;
        t.face = 3;
        t.alpha = 31;
        t.wrap = 3;
        t.translucent = 0;
        t.mode = 0;
        t.poly_id = static_cast<u8>(1 + i % 63);
    }
}

// Writes the scene as plain text: a header, the texture (its size, then one
// line of hexadecimal 0xAARRGGBB words per row), then one triangle per line with
// x y depth u v colour for each of its three vertices (u and v in texels,
// colour hexadecimal AARRGGBB). False when the file cannot be written.
inline bool write(const Scene& scene, const char* path) {
    std::FILE* f = std::fopen(path, "w");
    if (!f) return false;
    std::fprintf(f, "# vornax raster scene: %zu triangles, picture %d x %d (scale %d)\n", scene.triangles.size(),
                 scene.width, scene.height, scene.scale);
    std::fprintf(f, "# depth test: less-than, cleared to 1e30; colour = vertex colour x texel / 255; "
                    "texture repeats on both axes, nearest texel\n");
    std::fprintf(f, "picture %d %d\n", scene.width, scene.height);
    std::fprintf(f, "texture %d %d\n", scene.tex_width, scene.tex_height);
    for (int y = 0; y < scene.tex_height; ++y) {
        for (int x = 0; x < scene.tex_width; ++x)
            std::fprintf(f, x ? " %08x" : "%08x", scene.texture[y * scene.tex_width + x]);
        std::fputc('\n', f);
    }
    std::fprintf(f, "triangles %zu\n", scene.triangles.size());
    for (const FrameTriangle& t : scene.triangles) {
        const float scale = static_cast<float>(t.texel_scale ? t.texel_scale : 1);
        for (int k = 0; k < 3; ++k) {
            const FrameVertex& v = t.v[k];
            std::fprintf(f, "%s%.9g %.9g %.9g %.9g %.9g %08x", k ? " " : "", v.x, v.y, v.depth, v.s * scale,
                         v.t * scale, v.colour);
        }
        std::fputc('\n', f);
    }
    const bool ok = std::ferror(f) == 0;
    return std::fclose(f) == 0 && ok;
}

}  // namespace raster_scene
