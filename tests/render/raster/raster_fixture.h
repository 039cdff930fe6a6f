// Shared fixtures of the rasteriser tests: a host picture, triangles built from
// plain numbers, low-memory textures, and snapshots of the picture and the
// renderer buffers.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "platform/low_arena.h"
#include "render/gx/frame_triangle.h"
#include "render/picture/picture_geometry.h"
#include "render/raster/raster.h"
#include "render/raster/raster_band.h"
#include "render/raster/raster_internal.h"
#include "render/texture/texture_cache.h"

namespace rtest {

// Builds small triangle scenes by hand, draws them with the rasteriser and compares results bit
// for bit. Tests write corners as V, turn them into triangles with tri or rect, and may attach a
// Texture with textured; RasterTest::draw hands the list to raster_render_triangles. Triangles
// only borrow texture memory, so a Texture has to outlive the drawing. Scale, aspect, filter,
// smoothing and lane override live outside the fixture, so RasterTest sets them before a test and
// again after it. Snapshot copies the renderer's shared buffers out and back.
constexpr std::size_t kPixels = static_cast<std::size_t>(PICTURE_STRIDE) * PICTURE_MAX_ROWS;

// Rows lie PICTURE_STRIDE apart whatever the picture's current width, so (3, 2) is 2 *
// PICTURE_STRIDE + 3. An x at or past the stride would land in a later row.
inline std::size_t at(int x, int y) { return static_cast<std::size_t>(y) * PICTURE_STRIDE + static_cast<std::size_t>(x); }

// A texture in low memory (triangles keep 32-bit pointers).
struct Texture {
    u32* words = nullptr;
    int width = 0, height = 0;
    Texture(int w, int h, u32 fill = 0xFFFFFFFFu) : width(w), height(h) {
        words = static_cast<u32*>(low_alloc(sizeof(u32) * static_cast<std::size_t>(w * h)));
        for (int i = 0; i < w * h; ++i) words[i] = fill;
    }
    ~Texture() { low_free(words); }
    // One owner per allocation: a copy would free the same words twice.
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    // Rows are packed at the texture's own width, not the picture's stride: in a texture 8 wide,
    // (3, 2) is word 2 * 8 + 3 = 19.
    u32& operator()(int x, int y) { return words[y * width + x]; }
};

// An aggregate, so a brace list may stop early: {x, y, z} alone gives colour 0xFFFFFFFF, s and t 0
// and w 1.
struct V {
    float x, y, z;
    u32 colour = 0xFFFFFFFFu;
    float s = 0, t = 0, w = 1;
};

inline FrameTriangle tri(V a, V b, V c, u8 poly_id = 1, u8 translucent = 0, u8 mode = 0, u8 alpha = 31) {
    FrameTriangle t{};
    const V vs[3] = {a, b, c};
    for (int k = 0; k < 3; ++k) {
        t.v[k].x = vs[k].x;
        t.v[k].y = vs[k].y;
        t.v[k].depth = vs[k].z;
        t.v[k].w = vs[k].w;
        t.v[k].s = vs[k].s;
        t.v[k].t = vs[k].t;
        t.v[k].colour = vs[k].colour;
    }
    t.face = 3;
    t.alpha = alpha;
    t.translucent = translucent;
    t.mode = mode;
    t.poly_id = poly_id;
    t.texel_scale = 1;
    return t;
}

// An axis-aligned rectangle as two triangles sharing the diagonal.
inline void rect(std::vector<FrameTriangle>& list, float x0, float y0, float x1, float y1, float z, u32 colour,
                 u8 poly_id = 1, u8 translucent = 0, u8 mode = 0, u8 alpha = 31) {
    // Both halves start at (x0, y0), run along the same diagonal and wind the same way. They also
    // share poly_id. The corners leave s and t at 0.
    list.push_back(tri({x0, y0, z, colour}, {x1, y0, z, colour}, {x1, y1, z, colour}, poly_id, translucent, mode, alpha));
    list.push_back(tri({x0, y0, z, colour}, {x1, y1, z, colour}, {x0, y1, z, colour}, poly_id, translucent, mode, alpha));
}

// Stores the address, not the texels, so words written to the texture later are seen through the
// triangle too.
inline void textured(FrameTriangle& t, const Texture& tex, u8 wrap = 0) {
    t.pixels = tex.words;
    t.tex_width = tex.width;
    t.tex_height = tex.height;
    t.wrap = wrap;
}

// The picture and the five renderer buffers, whole.
struct Snapshot {
    std::vector<u32> colour;
    std::vector<float> depth;
    std::vector<u8> coverage, stencil, attrid, tlattr;
    static Snapshot take(const u32* picture) {
        const RasterBuffers& b = raster_buffers_ensure();
        Snapshot s;
        s.colour.assign(picture, picture + kPixels);
        s.depth.assign(b.depth, b.depth + kPixels);
        s.coverage.assign(b.coverage, b.coverage + kPixels);
        s.stencil.assign(b.stencil, b.stencil + kPixels);
        s.attrid.assign(b.attrid, b.attrid + kPixels);
        s.tlattr.assign(b.tlattr, b.tlattr + kPixels);
        return s;
    }
    // Each copy is as long as the saved vector, so the snapshot must come from take(); a
    // default-made one would put nothing back.
    void restore(u32* picture) const {
        const RasterBuffers& b = raster_buffers_ensure();
        std::copy(colour.begin(), colour.end(), picture);
        std::copy(depth.begin(), depth.end(), b.depth);
        std::copy(coverage.begin(), coverage.end(), b.coverage);
        std::copy(stencil.begin(), stencil.end(), b.stencil);
        std::copy(attrid.begin(), attrid.end(), b.attrid);
        std::copy(tlattr.begin(), tlattr.end(), b.tlattr);
    }
};

// The first element that differs, by set, as text ("" when equal).
inline std::string first_difference(const Snapshot& a, const Snapshot& b) {
    // Compares bytes rather than values, so depths of 0.0 and -0.0 count as different. The length
    // comes from x alone: both sets must be equally long, as two results of take() are.
    auto find = [](const char* name, const auto& x, const auto& y) -> std::string {
        for (std::size_t i = 0; i < x.size(); ++i)
            if (std::memcmp(&x[i], &y[i], sizeof x[i]) != 0)
                return std::string(name) + " at (" + std::to_string(i % PICTURE_STRIDE) + "," +
                       std::to_string(i / PICTURE_STRIDE) + ")";
        return "";
    };
    // The list is built before the loop starts, so all six sets are searched; the order here
    // decides which difference is reported when several exist.
    for (std::string s : {find("colour", a.colour, b.colour), find("depth", a.depth, b.depth),
                          find("coverage", a.coverage, b.coverage), find("stencil", a.stencil, b.stencil),
                          find("attrid", a.attrid, b.attrid), find("tlattr", a.tlattr, b.tlattr)})
        if (!s.empty()) return s;
    return "";
}

// Each test starts from a 512 x 384 picture filled by the 3D rectangle, nearest
// sampling, no smoothing, the process's lanes; the picture starts dark grey.
class RasterTest : public ::testing::Test {
protected:
    void SetUp() override {
        render_set_scale_and_aspect(0.0, 0);
        ppu_set_qv_aspect(false);
        raster_set_texture_filter(0);
        raster_set_edge_smoothing(0);
        raster_override_threads(0);
        picture.assign(kPixels, kGrey);
    }
    void TearDown() override {
        raster_set_texture_filter(0);
        raster_set_edge_smoothing(0);
        raster_override_threads(0);
        render_set_scale_and_aspect(0.0, 0);
        ppu_set_qv_aspect(false);
    }
    // Draws over whatever the picture holds, with no clear of its own, so successive calls build
    // on each other.
    void draw(const std::vector<FrameTriangle>& list) {
        raster_render_triangles(picture.data(), list.data(), static_cast<int>(list.size()));
    }
    u32 px(int x, int y) const { return picture[at(x, y)]; }
    static const RasterBuffers& buffers() { return raster_buffers_ensure(); }

    static constexpr u32 kGrey = 0xFF202020u;
    std::vector<u32> picture;
};

}  // namespace rtest
