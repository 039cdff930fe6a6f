// The band renderer's several-pixels-at-a-time pixel rules against the
// reference rows, which apply the same rules one pixel at a time: a table of
// polygon modes (translucency, texel alpha, toon and highlight shading, shadow
// polygons) crossed with the edge cases that trip lanes up (spans of every
// width and offset, depth ties, alpha 0 and 31, one mesh blending twice, the
// last columns of a picture row), on the widest lanes and on four, on one band
// and on many.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "qvo/io/io.h"
#include "raster_fixture.h"
#include "tests/support/raster_scene.h"

namespace pixel_lanes {

using namespace rtest;

constexpr u32 kDispcnt = 0x04000000, kDisp3dcnt = 0x04000060, kToon = 0x04000380;

// What a case drew, and what it must have drawn for the comparison to mean
// anything.
struct Drawn {
    int blended = 0;   // pixels that carry a translucent mark
    int opaque = 0;    // pixels that took a depth
    int shadowed = 0;  // pixels the shadow draws changed
};

int marked_pixels() {
    const RasterBuffers& b = raster_buffers_ensure();
    int n = 0;
    for (std::size_t i = 0; i < kPixels; ++i) n += (b.tlattr[i] & 0x40) != 0;
    return n;
}

int depth_pixels() {
    const RasterBuffers& b = raster_buffers_ensure();
    int n = 0;
    for (std::size_t i = 0; i < kPixels; ++i) n += b.depth[i] < 1e29f;
    return n;
}

int differing_pixels(const Snapshot& a, const Snapshot& b) {
    int n = 0;
    for (std::size_t i = 0; i < kPixels; ++i) n += a.colour[i] != b.colour[i];
    return n;
}

// A triangle list with texture coordinates one texel per pixel.
void texture_all(std::vector<FrameTriangle>& list, const Texture& tex, u8 wrap = 3) {
    for (FrameTriangle& t : list) {
        textured(t, tex, wrap);
        for (FrameVertex& v : t.v) {
            v.s = v.x * 0.75f;
            v.t = v.y * 0.5f;
        }
    }
}

u32 colour_of(raster_scene::Random& rng) { return 0xFF000000u | static_cast<u32>(rng.next() & 0xFFFFFF); }

// Rectangles of every width 1..19 at every offset 0..8 from the lane groups,
// over an opaque floor, with the mode applied to each.
void strips(std::vector<FrameTriangle>& list, raster_scene::Random& rng, const std::function<void(FrameTriangle&)>& mode) {
    rect(list, 0, 0, 512, 384, 0.8f, 0xFF3060A0u, 9);
    for (int width = 1; width <= 19; ++width)
        for (int offset = 0; offset <= 8; ++offset) {
            const float x0 = static_cast<float>(offset + 24 * (width - 1) % 480);
            const float y0 = static_cast<float>(4 + 40 * offset);
            const std::size_t first = list.size();
            rect(list, x0, y0, x0 + static_cast<float>(width), y0 + 5.0f, 0.3f + 0.01f * static_cast<float>(offset),
                 colour_of(rng), static_cast<u8>(1 + width % 5));
            for (std::size_t i = first; i < list.size(); ++i) {
                for (FrameVertex& v : list[i].v) v.colour = colour_of(rng);
                mode(list[i]);
            }
        }
}

// A texture whose width is no power of two (the lanes' fetch multiplies its
// rows out), set by the test for the case that clamps it.
const Texture* g_odd_texture = nullptr;

struct Case {
    const char* name;
    int filter;           // 0 nearest, 1 bilinear, 2 trilinear
    u16 disp3dcnt;        // bit 1: highlight instead of toon
    bool wide;            // a 1368-wide picture, so spans reach the row's end
    std::function<void(std::vector<FrameTriangle>&, raster_scene::Random&, const Texture&, const Texture&)> build;
    Drawn least;          // at least this much of each must be drawn
};

class PixelLanes : public RasterTest, public testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        RasterTest::SetUp();
        ASSERT_TRUE(io_init());
        io_write(kDispcnt, 0x108, 4);
        for (u32 i = 0; i < 32; ++i) io_write(kToon + 2 * i, i | (31 - i) << 5 | ((i * 7) & 31) << 10, 2);
    }
    void TearDown() override {
        io_write(kDisp3dcnt, 0, 2);
        raster_band_lanes_at_most(0);
        RasterTest::TearDown();
    }
};

// Every alpha a texel can have at the rule's edges, in a 16 x 16 texture.
void alpha_texture(Texture& tex, raster_scene::Random& rng) {
    const u32 alphas[] = {0x00, 0x01, 0x04, 0x05, 0x08, 0x80, 0xF9, 0xFA, 0xFB, 0xFE, 0xFF, 0xFF};
    for (int i = 0; i < tex.width * tex.height; ++i)
        tex.words[i] = alphas[rng.below(12)] << 24 | static_cast<u32>(rng.next() & 0xFFFFFF);
}

const Case kCases[] = {
    {"opaque textured", 0, 0, false,
     [](auto& list, auto& rng, const Texture&, const Texture& solid) {
         strips(list, rng, [](FrameTriangle&) {});
         texture_all(list, solid);
         for (std::size_t i = 0; i < list.size(); i += 4) list[i].pixels = nullptr;
     },
     {0, 2000, 0}},
    {"translucent alpha 1, 15, 30", 0, 0, false,
     [](auto& list, auto& rng, const Texture&, const Texture&) {
         strips(list, rng, [&](FrameTriangle& t) {
             const u8 alphas[] = {1, 15, 30};
             t.translucent = 1;
             t.alpha = alphas[rng.below(3)];
         });
     },
     {2000, 2000, 0}},
    {"polygon alpha 0 and 31 are opaque", 0, 0, false,
     [](auto& list, auto& rng, const Texture&, const Texture&) {
         strips(list, rng, [&](FrameTriangle& t) {
             t.translucent = 1;
             t.alpha = rng.below(2) ? 0 : 31;
         });
     },
     {0, 2000, 0}},
    {"texel alpha at every edge, polygon alpha 31", 0, 0, false,
     [](auto& list, auto& rng, const Texture& tex, const Texture&) {
         strips(list, rng, [](FrameTriangle&) {});
         texture_all(list, tex);
     },
     {500, 1000, 0}},
    {"texel alpha and polygon alpha 16", 0, 0, false,
     [](auto& list, auto& rng, const Texture& tex, const Texture&) {
         strips(list, rng, [](FrameTriangle& t) {
             t.translucent = 1;
             t.alpha = 16;
         });
         texture_all(list, tex);
     },
     {1000, 100, 0}},
    {"one mesh over itself blends once, another mesh again", 0, 0, false,
     [](auto& list, auto& rng, const Texture&, const Texture&) {
         strips(list, rng, [](FrameTriangle& t) {
             t.translucent = 1;
             t.alpha = 12;
             t.poly_id = 3;
         });
         // The same strips again, nearer, of the same id and of another.
         const std::size_t n = list.size();
         for (std::size_t i = 2; i < n; ++i) {
             FrameTriangle t = list[i];
             for (FrameVertex& v : t.v) v.depth -= 0.1f;
             t.poly_id = i % 3 ? 3 : 4;
             list.push_back(t);
         }
     },
     {2000, 2000, 0}},
    {"depth ties keep the first polygon", 0, 0, false,
     [](auto& list, auto& rng, const Texture& tex, const Texture&) {
         strips(list, rng, [](FrameTriangle&) {});
         texture_all(list, tex);
         // Every strip again at the same depth, in other colours, opaque and
         // translucent.
         const std::size_t n = list.size();
         for (std::size_t i = 2; i < n; ++i) {
             FrameTriangle t = list[i];
             for (FrameVertex& v : t.v) v.colour = colour_of(rng);
             t.pixels = nullptr;
             t.translucent = static_cast<u8>(i & 1);
             t.alpha = i & 1 ? 20 : 31;
             t.poly_id = 7;
             list.push_back(t);
         }
     },
     {500, 1000, 0}},
    {"toon shading", 0, 0, false,
     [](auto& list, auto& rng, const Texture& tex, const Texture&) {
         strips(list, rng, [&](FrameTriangle& t) {
             t.mode = 2;
             t.translucent = static_cast<u8>(rng.below(3) == 0);
             t.alpha = t.translucent ? 21 : 31;
         });
         texture_all(list, tex);
         for (std::size_t i = 0; i < list.size(); i += 3) list[i].pixels = nullptr;
     },
     {500, 1000, 0}},
    {"highlight shading", 0, 2, false,
     [](auto& list, auto& rng, const Texture& tex, const Texture&) {
         strips(list, rng, [&](FrameTriangle& t) {
             t.mode = 2;
             t.translucent = static_cast<u8>(rng.below(3) == 0);
             t.alpha = t.translucent ? 9 : 31;
         });
         texture_all(list, tex);
         for (std::size_t i = 0; i < list.size(); i += 3) list[i].pixels = nullptr;
     },
     {500, 1000, 0}},
    {"bilinear texels of every alpha, translucent", 1, 0, false,
     [](auto& list, auto& rng, const Texture& tex, const Texture&) {
         strips(list, rng, [&](FrameTriangle& t) {
             t.translucent = static_cast<u8>(rng.below(2));
             t.alpha = t.translucent ? 25 : 31;
             t.mode = rng.below(4) == 0 ? 2 : 0;
         });
         texture_all(list, tex);
     },
     {500, 500, 0}},
    {"trilinear without level records", 2, 0, false,
     [](auto& list, auto& rng, const Texture& tex, const Texture&) {
         strips(list, rng, [&](FrameTriangle& t) { t.alpha = rng.below(2) ? 31 : 17; });
         texture_all(list, tex);
     },
     {500, 500, 0}},
    {"shadow masks and draws", 0, 0, false,
     [](auto& list, auto& rng, const Texture& tex, const Texture&) {
         strips(list, rng, [](FrameTriangle&) {});
         // The mask behind the strips and before the floor: marks over the strips.
         rect(list, 10, 0, 500, 380, 0.5f, 0xFFFFFFFFu, 0, 1, 3);
         // Draws of other ids, a textured one among them, one with the strips'
         // id 2 (their casters draw nothing there).
         rect(list, 0, 0, 250, 384, 0.1f, 0xFF102030u, 6, 1, 3, 16);
         rect(list, 250, 0, 512, 384, 0.1f, 0xFF80FF40u, 2, 1, 3, 31);
         texture_all(list, tex);
         for (std::size_t i = 0; i + 4 < list.size(); ++i) list[i].pixels = nullptr;
     },
     {0, 2000, 1000}},
    {"a clamped texture of no power-of-two width", 0, 0, false,
     [](auto& list, auto& rng, const Texture&, const Texture&) {
         strips(list, rng, [](FrameTriangle&) {});
         texture_all(list, *g_odd_texture, 0);
         for (FrameTriangle& t : list)
             for (FrameVertex& v : t.v) {  // a few texels past each edge, most inside
                 v.s = v.x * 0.07f - 3.0f;
                 v.t = v.y * 0.04f - 2.0f;
             }
     },
     {0, 2000, 0}},
    {"triangles anywhere: fractional, tiny, huge, slivers, perspective", 0, 0, false,
     [](auto& list, auto& rng, const Texture& tex, const Texture&) {
         rect(list, 0, 0, 512, 384, 0.9f, 0xFF3060A0u, 9);
         auto vertex = [&](float x, float y) {
             return V{x, y, rng.range(0.05f, 0.85f), colour_of(rng), rng.range(-40.0f, 40.0f), rng.range(-40.0f, 40.0f),
                      rng.range(0.2f, 6.0f)};
         };
         auto add = [&](V a, V b, V c) {
             FrameTriangle t = tri(a, b, c, static_cast<u8>(1 + rng.below(60)));
             if (rng.below(3)) textured(t, tex, static_cast<u8>(rng.below(4) == 0 ? 0 : 3));
             list.push_back(t);
         };
         for (int k = 0; k < 300; ++k) {
             const float cx = rng.range(-20.0f, 530.0f), cy = rng.range(-20.0f, 400.0f);
             const float size = k % 4 == 0 ? rng.range(0.5f, 4.0f) : rng.range(4.0f, 90.0f);
             switch (k % 6) {
             case 0:  // vertices on pixel centres: edge values of exactly zero
             case 1: {
                 const float x = std::floor(cx) + 0.5f, y = std::floor(cy) + 0.5f;
                 const float d = std::floor(size) + 1.0f;
                 add(vertex(x, y), vertex(x + d, y + std::floor(d * 0.5f)), vertex(x + std::floor(d * 0.3f), y + d));
                 break;
             }
             case 2:  // a sliver, nearly degenerate, its apex a fraction of a pixel off the base
                 add(vertex(cx, cy), vertex(cx + size * 3.0f, cy + size * 0.01f),
                     vertex(cx + size * 1.5f, cy + size * 0.005f + rng.range(1e-4f, 1e-2f)));
                 break;
             case 3:  // vertices far outside the picture
                 add(vertex(cx, cy), vertex(cx + rng.range(-3e9f, 3e9f), cy + rng.range(1e8f, 4e9f)),
                     vertex(cx - rng.range(1e6f, 1e10f), cy + rng.range(-1e3f, 1e3f)));
                 break;
             case 4: {  // edges one unit in the last place off the vertical and the horizontal
                 const float right = cx + size;
                 add(vertex(cx, cy), vertex(std::nextafter(cx, 1e9f), cy + size),
                     vertex(right, std::nextafter(cy, -1e9f)));
                 break;
             }
             default:  // anywhere, any orientation
                 add(vertex(cx, cy), vertex(cx + rng.range(-size, size), cy + rng.range(-size, size)),
                     vertex(cx + rng.range(-size, size), cy + rng.range(-size, size)));
             }
         }
     },
     {0, 20000, 0}},
    {"the last columns of a wide picture row", 0, 0, true,
     [](auto& list, auto& rng, const Texture& tex, const Texture&) {
         rect(list, 0, 0, 1368, 768, 0.8f, 0xFF3060A0u, 9);
         for (int k = 0; k < 40; ++k) {
             const float x0 = 1368.0f - static_cast<float>(1 + k % 13), y0 = static_cast<float>(18 * k);
             const std::size_t first = list.size();
             rect(list, x0, y0, 1380.0f, y0 + 16.0f, 0.4f, colour_of(rng), static_cast<u8>(1 + k % 3), k & 1, k % 4 == 3 ? 2 : 0,
                  static_cast<u8>(k & 1 ? 10 + k % 20 : 31));
             for (std::size_t i = first; i < list.size(); ++i) {
                 textured(list[i], tex, 3);
                 for (FrameVertex& v : list[i].v) v.s = v.x, v.t = v.y;
             }
         }
         rect(list, 1300, 0, 1368, 768, 0.6f, 0xFFFFFFFFu, 0, 1, 3);
         rect(list, 1200, 0, 1368, 768, 0.05f, 0xFF000000u, 5, 1, 3, 20);
     },
     {100, 200, 100}},
};

// The first pixel of the used area w x h where the picture, the depth, the
// coverage (and the marks and ids, when the frame uses them) differ, or "";
// without `depth`, only the picture and the coverage.
std::string first_difference_in_use(const Snapshot& a, const Snapshot& b, int w, int h, bool marks, bool ids,
                                    bool depth = true) {
    marks = marks && depth;
    ids = ids && depth;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i = at(x, y);
            const char* what = a.colour[i] != b.colour[i] ? "colour"
                               : depth && std::memcmp(&a.depth[i], &b.depth[i], 4) != 0 ? "depth"
                               : a.coverage[i] != b.coverage[i] ? "coverage"
                               : marks && a.tlattr[i] != b.tlattr[i] ? "tlattr"
                               : ids && a.attrid[i] != b.attrid[i] ? "attrid"
                                                                 : nullptr;
            if (what) return std::string(what) + " at (" + std::to_string(x) + "," + std::to_string(y) + ")";
        }
    return "";
}

// The frame drawn by the reference rows of the filter, from a cleared picture.
Snapshot reference_frame(std::vector<u32>& picture, const std::vector<FrameTriangle>& list, int filter) {
    raster_clear_picture(picture.data());
    raster_prepare_frame(picture.data(), list.data(), static_cast<int>(list.size()));
    RasterContext& c = raster_context();
    c.first_kind = 0;
    c.last_kind = 1;
    if (filter == 1) raster_rows_bilinear(0, 1);
    else if (filter == 2) raster_rows_trilinear(0, 1);
    else raster_rows_nearest(0, 1);
    return Snapshot::take(picture.data());
}

TEST_P(PixelLanes, LanesDrawWhatOnePixelAtATimeDraws) {
    const Case& k = kCases[GetParam()];
    raster_set_texture_filter(k.filter);
    io_write(kDisp3dcnt, k.disp3dcnt, 2);
    if (k.wide) render_set_scale_and_aspect(1368.0 / 768.0, 4);  // the 3D picture fills the rows
    raster_scene::Random rng(static_cast<u64>(GetParam()) * 7919 + 1);
    Texture tex(16, 16), solid(16, 16), odd(24, 12);
    alpha_texture(tex, rng);
    for (int i = 0; i < 256; ++i) solid.words[i] = colour_of(rng);
    for (int i = 0; i < 24 * 12; ++i) odd.words[i] = colour_of(rng);
    g_odd_texture = &odd;
    std::vector<FrameTriangle> list;
    k.build(list, rng, tex, solid);
    g_odd_texture = nullptr;

    // What the case draws, by the one-pixel rules; and without its shadow
    // draws, to see that they drew.
    raster_override_threads(1);
    std::vector<FrameTriangle> unshadowed;
    for (const FrameTriangle& t : list)
        if (!(t.mode == 3 && t.poly_id != 0)) unshadowed.push_back(t);
    const Snapshot plain = reference_frame(picture, unshadowed, k.filter);
    const Snapshot reference = reference_frame(picture, list, k.filter);
    if (k.wide) EXPECT_EQ(raster_context().rect_right, PICTURE_STRIDE);
    EXPECT_GE(marked_pixels(), k.least.blended);
    EXPECT_GE(depth_pixels(), k.least.opaque);
    EXPECT_GE(differing_pixels(plain, reference), k.least.shadowed);

    const struct {
        int at_most;  // the widest lanes, 0 for the processor's widest
        int threads;
    } runs[] = {{0, 1}, {0, 4}, {8, 1}, {8, 3}, {4, 1}, {4, 3}};
    for (const auto& run : runs) {
        SCOPED_TRACE(testing::Message() << "lanes at most " << run.at_most << " (0 widest), " << run.threads
                                        << " threads");
        raster_band_lanes_at_most(run.at_most);
        raster_override_threads(run.threads);
        raster_clear_picture(picture.data());
        raster_prepare_frame(picture.data(), list.data(), static_cast<int>(list.size()));
        raster_draw_bands(0, 1);
        EXPECT_EQ(first_difference(reference, Snapshot::take(picture.data())), "");
    }

    // The frame driver's own path, where each band clears its rows of the
    // buffers before it draws: over buffers a frame before left full
    // (depth 0 hides everything, coverage and marks set), on one lane and on
    // several.
    for (int threads : {1, 3}) {
        SCOPED_TRACE(testing::Message() << "the frame driver, " << threads << " threads");
        raster_band_lanes_at_most(0);
        raster_override_threads(threads);
        const RasterBuffers& b = raster_buffers_ensure();
        std::fill(b.depth, b.depth + kPixels, 0.0f);
        std::fill(b.coverage, b.coverage + kPixels, u8{1});
        std::fill(b.tlattr, b.tlattr + kPixels, u8{0x45});
        std::fill(b.attrid, b.attrid + kPixels, u8{2});
        raster_clear_picture(picture.data());
        raster_render_triangles(picture.data(), list.data(), static_cast<int>(list.size()));
        const Snapshot drawn = Snapshot::take(picture.data());
        // And with the picture cleared by the bands too, over a picture of
        // another frame; on several lanes the depth, ids and marks are the
        // lanes' own (left full as a frame before left them), so only the
        // picture and the coverage tell.
        std::fill(b.depth, b.depth + kPixels, 0.0f);
        std::fill(b.coverage, b.coverage + kPixels, u8{1});
        std::fill(picture.begin(), picture.end(), 0xFF123456u);
        raster_clear_and_render_triangles(picture.data(), list.data(), static_cast<int>(list.size()));
        const Snapshot cleared_by_bands = Snapshot::take(picture.data());
        const RasterContext& c = raster_context();
        EXPECT_EQ(first_difference_in_use(drawn, reference, c.width, c.height, c.tl_marks, c.id_needed), "");
        EXPECT_EQ(first_difference_in_use(cleared_by_bands, reference, c.width, c.height, c.tl_marks, c.id_needed,
                                          raster_frame_stats().lanes == 1),
                  "");
        // Drawn on several lanes, the whole depth buffer keeps what the frame
        // before left there.
        if (raster_frame_stats().lanes > 1)
            EXPECT_EQ(std::count(cleared_by_bands.depth.begin(), cleared_by_bands.depth.end(), 0.0f),
                      static_cast<std::ptrdiff_t>(kPixels));
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, PixelLanes, testing::Range(0, static_cast<int>(std::size(kCases))),
                         [](const testing::TestParamInfo<int>& i) {
                             std::string name;
                             for (const char* p = kCases[i.param].name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

}  // namespace pixel_lanes
