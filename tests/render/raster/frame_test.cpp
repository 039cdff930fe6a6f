// The frame driver: clearing, lane choice, binning into bands, and the banded
// passes against the reference row renderers and against one lane.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/raster_scene.h"
#include "qvo/io/io.h"
#include "raster_fixture.h"
#include "render/raster/raster_internal.h"
#include "render/raster/raster_pixel.h"

namespace {

using namespace rtest;

constexpr u32 kClear = 0xFF0000FFu;

class RasterFrame : public RasterTest {
protected:
    void SetUp() override {
        RasterTest::SetUp();
        ASSERT_TRUE(io_init());
        io_write(0x04000000, 0x108, 4);         // background 0 is the 3D layer and shown
        io_write(0x04000350, 0x001F7C00, 4);    // clear colour blue, alpha 31
        io_write(0x04000060, 0, 2);
    }
    void clear_and_draw(const std::vector<FrameTriangle>& list) {
        raster_clear_picture(picture.data());
        draw(list);
    }
};

TEST_F(RasterFrame, EmptyFrameIsTheClearColour) {
    std::vector<FrameTriangle> list;
    rect(list, 10, 10, 200, 200, 0.5f, 0xFFFFFFFFu);
    clear_and_draw(list);  // leaves coverage behind
    clear_and_draw({});
    for (int y = 0; y < 384; ++y)
        for (int x = 0; x < 512; ++x) {
            ASSERT_EQ(px(x, y), kClear) << x << "," << y;
            ASSERT_EQ(buffers().coverage[at(x, y)], 0) << x << "," << y;
            ASSERT_EQ(buffers().depth[at(x, y)], 1e30f);
        }
    EXPECT_EQ(px(512, 0), kGrey);
}

// The frame driver's clear-and-draw, where each band clears its own rows of
// the picture just before it draws them, leaves the picture the clear and the
// draw leave, over a picture of another frame: on one lane and on several, in
// the 4:3 picture and the wide one, with no triangle and with a few.
TEST_F(RasterFrame, TheBandsClearThePictureAsTheClearDoes) {
    std::vector<FrameTriangle> few;
    rect(few, 30, 40, 90, 70, 0.5f, 0xFF00FF00u);
    few.push_back(tri({300, 300, 0.4f}, {380, 310, 0.4f}, {320, 380, 0.4f}));
    const struct {
        double aspect;
        int threads;
    } runs[] = {{0.0, 1}, {0.0, 3}, {1368.0 / 768.0, 1}, {1368.0 / 768.0, 4}};
    for (const auto& run : runs)
        for (const std::vector<FrameTriangle>* list : {static_cast<const std::vector<FrameTriangle>*>(&few),
                                                       static_cast<const std::vector<FrameTriangle>*>(nullptr)}) {
            SCOPED_TRACE(testing::Message() << "aspect " << run.aspect << ", " << run.threads << " threads, "
                                            << (list ? "a few triangles" : "none"));
            render_set_scale_and_aspect(run.aspect, run.aspect > 0 ? 2 : 0);
            raster_override_threads(run.threads);
            const FrameTriangle* first = list ? list->data() : nullptr;
            const int count = list ? static_cast<int>(list->size()) : 0;
            std::vector<u32> apart(kPixels, 0xFF654321u), together(kPixels, 0xFF654321u);
            raster_clear_picture(apart.data());
            raster_render_triangles(apart.data(), first, count);
            raster_clear_and_render_triangles(together.data(), first, count);
            std::size_t i = 0;
            while (i < kPixels && apart[i] == together[i]) ++i;
            EXPECT_EQ(i, kPixels) << "first difference at (" << i % PICTURE_STRIDE << "," << i / PICTURE_STRIDE << ")";
            EXPECT_EQ(together[at(5, 5)], kClear);
        }
}

// On several lanes the bands draw into buffers of their own and hand the rows
// back: pixels that blend over nothing drawn yet blend over the clear colour,
// and the rows come back as the clear and the drawing leave them, to the last
// column of the widest picture.
TEST_F(RasterFrame, BandsOfTheirOwnBuffersBlendOverTheClearAsTheClearDoes) {
    const u32 red = 0xFFFF0000u, green = 0xFF00FF00u;
    std::vector<FrameTriangle> translucent;  // over the clear colour and over an opaque square
    rect(translucent, 100, 100, 300, 300, 0.6f, green);
    rect(translucent, 50, 50, 250, 250, 0.4f, red, 2, 1, 0, 16);
    std::vector<FrameTriangle> shadow = translucent;  // a shadow over the square and over nothing
    rect(shadow, 150, 20, 350, 220, 0.3f, 0xFFFFFFFFu, 0, 1, 3, 20);
    rect(shadow, 150, 20, 350, 220, 0.7f, 0xFF000000u, 5, 1, 3, 20);
    std::vector<FrameTriangle> to_the_edge;  // the rows' last columns go one pixel at a time
    rect(to_the_edge, 1200, 0, 1368, 400, 0.5f, green);
    rect(to_the_edge, 1100, 100, 1368, 500, 0.3f, red, 2, 1, 0, 9);
    const struct {
        const char* name;
        const std::vector<FrameTriangle>* list;
        double aspect;
    } cases[] = {
        {"translucent", &translucent, 0.0},
        {"shadow", &shadow, 0.0},
        {"to the last column", &to_the_edge, 1368.0 / 768.0},
    };
    for (const auto& k : cases) {
        render_set_scale_and_aspect(k.aspect, 4);
        raster_override_threads(3);
        const int count = static_cast<int>(k.list->size());
        std::vector<u32> apart(kPixels, 0xFF654321u), together(kPixels, 0xFF654321u);
        raster_clear_picture(apart.data());
        raster_render_triangles(apart.data(), k.list->data(), count);
        raster_clear_and_render_triangles(together.data(), k.list->data(), count);
        ASSERT_EQ(raster_frame_stats().lanes, 3) << k.name;
        std::size_t i = 0;
        while (i < kPixels && apart[i] == together[i]) ++i;
        EXPECT_EQ(i, kPixels) << k.name << ": first difference at (" << i % PICTURE_STRIDE << "," << i / PICTURE_STRIDE
                              << ")";
    }
}

TEST(RasterRules, ThreadCount) {
    struct Case {
        const char* value;
        unsigned hardware;
        int expect;
    } cases[] = {
        {nullptr, 0, 4}, {nullptr, 1, 2}, {nullptr, 2, 4}, {nullptr, 3, 6}, {nullptr, 4, 4},  {nullptr, 7, 7},
        {nullptr, 8, 8}, {nullptr, 16, 8}, {"1", 16, 1},   {"0", 16, 1},    {"-3", 16, 1},    {"12", 2, 12},
        {"", 4, 1},      {"x", 4, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(raster_thread_count_rule(c.value, c.hardware), c.expect)
            << (c.value ? c.value : "unset") << " on " << c.hardware;
}

TEST(RasterRules, BandHeight) {
    EXPECT_EQ(raster_band_height_rule(nullptr), 16);
    EXPECT_EQ(raster_band_height_rule("0"), 1);
    EXPECT_EQ(raster_band_height_rule("-4"), 1);
    EXPECT_EQ(raster_band_height_rule("24"), 24);
    EXPECT_EQ(raster_band_height_rule("100000"), 768);
}

TEST_F(RasterFrame, LanesSwitchAtTheWorkThreshold) {
    raster_override_threads(4);
    struct Case {
        float x1, y1;
        s64 work;
        int lanes;
    } cases[] = {
        {136.0f, 138.0f, 127 * 129, 1},  // 16383 pixels of box
        {137.0f, 137.0f, 128 * 128, 4},  // 16384
    };
    for (const Case& c : cases) {
        const std::vector<FrameTriangle> list = {tri({10, 10, 0.5f}, {c.x1, 10, 0.5f}, {10, c.y1, 0.5f})};
        clear_and_draw(list);
        const RasterFrameStats stats = raster_frame_stats();
        EXPECT_EQ(stats.work, c.work);
        EXPECT_EQ(stats.lanes, c.lanes);
        EXPECT_EQ(stats.band_height, c.lanes == 1 ? 768 : 16);
        EXPECT_EQ(stats.band_count, c.lanes == 1 ? 1 : 48);
    }
    // One thread never wakes the pool, whatever the work.
    raster_override_threads(1);
    clear_and_draw({tri({0, 0, 0.5f}, {500, 0, 0.5f}, {0, 380, 0.5f})});
    EXPECT_EQ(raster_frame_stats().lanes, 1);
}

// A frame of many triangles prepares them on the lanes while it bins them;
// its lanes still follow its work, and it draws what one lane draws.
TEST_F(RasterFrame, ManyTrianglesSwitchLanesAtTheWorkThresholdToo) {
    struct Case {
        int count;
        float size;  // the box of each triangle is (size + 1) squared
        int lanes;
    } cases[] = {
        {300, 4.0f, 1},   // 300 x 25 pixels of box
        {300, 7.0f, 4},   // 300 x 64
        {2000, 1.0f, 1},  // 2000 x 4
    };
    for (const Case& k : cases) {
        std::vector<FrameTriangle> list;
        for (int i = 0; i < k.count; ++i) {
            const float x = static_cast<float>(i % 80) * 3.0f + 2.0f, y = static_cast<float>(i / 80) * 7.0f + 2.0f;
            list.push_back(tri({x, y, 0.5f}, {x + k.size, y, 0.4f}, {x, y + k.size, 0.3f}, static_cast<u8>(i % 60 + 1)));
        }
        raster_override_threads(1);
        clear_and_draw(list);
        const Snapshot one = Snapshot::take(picture.data());
        raster_override_threads(4);
        clear_and_draw(list);
        EXPECT_EQ(raster_frame_stats().lanes, k.lanes) << k.count << " triangles of " << k.size;
        EXPECT_EQ(raster_frame_stats().binned, k.count);
        EXPECT_EQ(first_difference(one, Snapshot::take(picture.data())), "") << k.count << " triangles of " << k.size;
    }
}

TEST_F(RasterFrame, DroppedTrianglesAreNotBinned) {
    std::vector<FrameTriangle> list = {
        tri({10, 10, 0.5f}, {20, 10, 0.5f}, {30, 10, 0.5f}),     // degenerate
        tri({-50, 10, 0.5f}, {-10, 10, 0.5f}, {-30, 40, 0.5f}),  // left of the picture
        tri({10, 10, 0.5f}, {50, 10, 0.5f}, {10, 50, 0.5f}),     // drawn
        tri({10, 10, 0.5f}, {50, 10, 0.5f}, {10, 50, 0.5f}),     // kind 2
        tri({10, 10, 0.5f}, {50, 10, 0.5f}, {10, 50, 0.5f}),     // culled
        tri({10, 10, 0.5f}, {10, 50, 0.5f}, {50, 10, 0.5f}),     // culled the other way
    };
    list[3].translucent = 2;
    list[4].face = 2;  // signed area positive: needs bit 0
    list[5].face = 1;  // signed area negative: needs bit 1
    clear_and_draw(list);
    EXPECT_EQ(raster_frame_stats().binned, 1);
}

// A frame with every kind of polygon: the synthetic scene, then translucent
// meshes, partial-alpha and holed textures, toon polygons, shadow groups,
// perspective, culled and degenerate triangles and triangles far off screen.
struct MixedScene {
    raster_scene::Scene scene;
    Texture holes{16, 12};  // not a power of two in height
    std::vector<TexLevel> chain;

    MixedScene(int count, int scale, u64 seed) {
        raster_scene::make(scene, count, scale, seed);
        raster_scene::Random rng(seed ^ 0x5A5A);
        const u32 alphas[4] = {0x00, 0x04, 0x80, 0xFF};
        for (int i = 0; i < 16 * 12; ++i)
            holes.words[i] = alphas[rng.below(4)] << 24 | static_cast<u32>(rng.next() & 0xFFFFFF);
        // Reduced levels of the scene's 64 x 64 texture, with texels of every
        // alpha (the last levels are missing: the chain is shorter than full).
        for (int w = 32; w >= 4; w /= 2) {
            TexLevel level{w, w, {}};
            level.words.resize(static_cast<std::size_t>(w * w));
            for (u32& word : level.words) word = alphas[rng.below(4)] << 24 | static_cast<u32>(rng.next() & 0xFFFFFF);
            chain.push_back(level);
        }
        int group_left = 0;
        for (std::size_t i = 0; i < scene.triangles.size(); ++i) {
            FrameTriangle& t = scene.triangles[i];
            const u32 pick = rng.below(16);
            if (pick < 3) {  // translucent, a few meshes sharing ids
                t.translucent = 1;
                t.alpha = static_cast<u8>(rng.below(32));
                t.poly_id = static_cast<u8>(1 + rng.below(4));
            } else if (pick < 5) {
                t.pixels = holes.words;
                t.tex_width = holes.width;
                t.tex_height = holes.height;
                t.wrap = static_cast<u8>(rng.below(16));
                t.translucent = static_cast<u8>(rng.below(2));
            } else if (pick < 6) {
                t.mode = 2;
            } else if (pick < 7) {
                t.pixels = nullptr;
            } else if (pick < 8) {
                for (FrameVertex& v : t.v) v.w = rng.range(0.2f, 4.0f);
                t.texel_scale = static_cast<u8>(rng.below(3));  // 0 reads as 1
            } else if (pick < 9) {
                t.face = static_cast<u8>(rng.below(4));
            }
            if (rng.below(40) == 0) {
                for (FrameVertex& v : t.v) v.w = 0.0f;  // affine fallback
            }
            if (rng.below(60) == 0) t.v[2] = t.v[1];  // degenerate
            if (rng.below(80) == 0) t.v[1].x = rng.below(2) ? 4e18f : -3e9f;  // far off the picture
            // Shadow groups: a run of masks then draws of other ids.
            if (group_left == 0 && rng.below(100) == 0) group_left = 12;
            if (group_left > 0) {
                t.translucent = 1;
                t.mode = 3;
                t.poly_id = group_left > 6 ? 0 : static_cast<u8>(1 + rng.below(3));
                t.alpha = static_cast<u8>(8 + rng.below(24));
                const float cx = t.v[0].x, cy = t.v[0].y;
                for (FrameVertex& v : t.v) {
                    v.x = cx + (v.x - cx) * 4.0f;  // wide enough to cross bands
                    v.y = cy + (v.y - cy) * 4.0f;
                }
                --group_left;
            }
        }
    }
    const FrameTriangle* data() const { return scene.triangles.data(); }
    int count() const { return static_cast<int>(scene.triangles.size()); }

    // Trilinear records with the test's own chain, for the textured triangles
    // (in place: the prepared triangles point at the frame's records).
    void give_levels(RasterContext& c, u64 seed) const {
        raster_scene::Random rng(seed);
        ASSERT_EQ(c.levels.size(), static_cast<std::size_t>(count()));
        for (std::size_t i = 0; i < c.levels.size(); ++i)
            if (scene.triangles[i].pixels == scene.texture)
                c.levels[i] = TexLevelChoice{&chain, static_cast<int>(rng.below(6)), rng.below(4) ? rng.unit() : 0.0f};
    }
};

void rows_reference(int filter) {
    if (filter == 1) raster_rows_bilinear(0, 1);
    else if (filter == 2) raster_rows_trilinear(0, 1);
    else raster_rows_nearest(0, 1);
}

// Draws the prepared frame with the reference rows and with the bands from
// the same starting buffers; answers the first difference ("" when none).
std::string banded_against_reference(std::vector<u32>& picture, int filter) {
    RasterContext& c = raster_context();
    const Snapshot before = Snapshot::take(picture.data());
    c.first_kind = 0;
    c.last_kind = 1;
    rows_reference(filter);
    const Snapshot reference = Snapshot::take(picture.data());
    before.restore(picture.data());
    raster_draw_bands(0, 1);
    return first_difference(reference, Snapshot::take(picture.data()));
}

TEST_F(RasterFrame, BandedPassEqualsTheReferenceRows) {
    struct Case {
        int filter, scale, threads;
        u64 seed;
        int at_most;  // the widest lanes, 0 for the processor's widest
    } cases[] = {
        {0, 2, 4, 1, 0}, {0, 4, 4, 2, 0}, {1, 2, 4, 3, 0},  {1, 3, 2, 4, 0},  {2, 2, 4, 5, 0},
        {2, 4, 3, 6, 0}, {0, 1, 1, 7, 0}, {1, 2, 1, 8, 0},  {0, 3, 4, 9, 4},  {1, 2, 2, 10, 4},
        {2, 2, 1, 11, 4}, {0, 4, 2, 12, 8}, {1, 3, 4, 13, 8}, {2, 2, 1, 14, 8},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "filter " << k.filter << " scale " << k.scale << " threads " << k.threads
                                        << " seed " << k.seed << " lanes at most " << k.at_most);
        raster_band_lanes_at_most(k.at_most);
        render_set_scale_and_aspect(0.0, k.scale);
        raster_set_texture_filter(k.filter);
        raster_override_threads(k.threads);
        io_write(0x04000060, k.seed & 1 ? 2 : 0, 2);  // highlight or toon
        MixedScene scene(1200, k.scale, k.seed);
        raster_clear_picture(picture.data());
        raster_prepare_frame(picture.data(), scene.data(), scene.count());
        RasterContext& c = raster_context();
        ASSERT_TRUE(c.shadow);
        ASSERT_TRUE(c.translucent);
        if (k.filter == 2) scene.give_levels(c, k.seed);
        if (k.threads > 1) {
            ASSERT_EQ(raster_frame_stats().band_count, 48);
        }
        const Snapshot before = Snapshot::take(picture.data());
        EXPECT_EQ(banded_against_reference(picture, k.filter), "");
        EXPECT_NE(first_difference(before, Snapshot::take(picture.data())), "");  // it drew
        raster_band_lanes_at_most(0);
    }
}

// Triangles that stress the span narrowing: slivers, nearly horizontal edges,
// tiny areas and vertices far outside the picture.
TEST_F(RasterFrame, SliversAndFarVerticesMatchTheReference) {
    raster_scene::Random rng(4242);
    std::vector<FrameTriangle> list;
    for (int i = 0; i < 2000; ++i) {
        const float cx = rng.range(-20.0f, 530.0f), cy = rng.range(-20.0f, 400.0f);
        V a{cx, cy, rng.range(0.1f, 0.9f), 0xFF000000u | static_cast<u32>(rng.next() & 0xFFFFFF)};
        V b = a, c = a;
        const u32 pick = rng.below(20);
        switch (pick < 19 ? pick % 3 : 3) {  // far vertices rarely: they cover the picture
        case 0: {  // a sliver: the third vertex a hair off the long edge
            const float dx = rng.range(-300.0f, 300.0f), dy = rng.range(-300.0f, 300.0f);
            b.x += dx, b.y += dy;
            const float k = rng.unit(), off = rng.range(-0.02f, 0.02f);
            c.x = a.x + k * dx - off * dy / 300.0f;
            c.y = a.y + k * dy + off * dx / 300.0f;
            break;
        }
        case 1:  // nearly horizontal edges
            b.x += rng.range(-400.0f, 400.0f), b.y += rng.range(-1e-3f, 1e-3f);
            c.x += rng.range(-50.0f, 50.0f), c.y += rng.range(-30.0f, 30.0f);
            break;
        case 2:  // tiny
            b.x += rng.range(-0.01f, 0.01f), b.y += rng.range(-0.01f, 0.01f);
            c.x += rng.range(-0.01f, 0.01f), c.y += rng.range(-0.01f, 0.01f);
            break;
        default: {  // far vertices
            const float far = std::pow(10.0f, rng.range(3.0f, 17.0f));
            b.x += rng.below(2) ? far : -far, b.y += rng.range(-far, far);
            c.x += rng.range(-40.0f, 40.0f), c.y += rng.below(2) ? far : -far;
            break;
        }
        }
        b.z = rng.range(0.1f, 0.9f), c.z = rng.range(0.1f, 0.9f);
        b.colour = 0xFF000000u | static_cast<u32>(rng.next() & 0xFFFFFF);
        list.push_back(tri(a, b, c, static_cast<u8>(1 + rng.below(8)), static_cast<u8>(rng.below(4) == 0), 0,
                           static_cast<u8>(rng.below(32))));
    }
    const struct {
        int at_most;  // the widest lanes, 0 for the processor's widest
        int threads;
    } runs[] = {{0, 1}, {0, 4}, {8, 4}, {4, 4}};
    for (const auto& run : runs) {
        raster_band_lanes_at_most(run.at_most);
        raster_override_threads(run.threads);
        raster_clear_picture(picture.data());
        raster_prepare_frame(picture.data(), list.data(), static_cast<int>(list.size()));
        EXPECT_EQ(banded_against_reference(picture, 0), "") << "lanes at most " << run.at_most << ", " << run.threads;
    }
    raster_band_lanes_at_most(0);
}

// Every texel channel value and many vertex colours through the several-lane
// shading against the one-pixel rule.
TEST_F(RasterFrame, EveryChannelValueShadesLikeTheReference) {
    Texture tex(256, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 256; ++x)
            tex(x, y) = 0xFF000000u | static_cast<u32>(x) << 16 | static_cast<u32>(255 - x) << 8 |
                        static_cast<u32>((x * 7 + y * 64) & 0xFF);
    raster_scene::Random rng(99);
    std::vector<FrameTriangle> list;
    for (int row = 0; row < 12; ++row) {
        const float y0 = 4.0f + 30.0f * row;
        auto colour = [&] { return 0xFF000000u | static_cast<u32>(rng.next() & 0xFFFFFF); };
        FrameTriangle a = tri({0, y0, 0.5f, colour(), 0, 0}, {512, y0, 0.5f, colour(), 256, 0},
                              {512, y0 + 28, 0.5f, colour(), 256, 4});
        FrameTriangle b = tri({0, y0, 0.5f, colour(), 0, 0}, {512, y0 + 28, 0.5f, colour(), 256, 4},
                              {0, y0 + 28, 0.5f, colour(), 0, 4});
        textured(a, tex);
        textured(b, tex);
        list.push_back(a);
        list.push_back(b);
    }
    for (int at_most : {0, 8, 4}) {
        raster_band_lanes_at_most(at_most);
        raster_override_threads(2);
        raster_clear_picture(picture.data());
        raster_prepare_frame(picture.data(), list.data(), static_cast<int>(list.size()));
        EXPECT_EQ(banded_against_reference(picture, 0), "") << "lanes at most " << at_most;
    }
    raster_band_lanes_at_most(0);
}

TEST_F(RasterFrame, OneLaneAndManyLanesGiveTheSamePicture) {
    raster_set_edge_smoothing(1);
    for (int filter : {0, 1}) {
        render_set_scale_and_aspect(16.0 / 9.0, 2);
        raster_set_texture_filter(filter);
        MixedScene scene(1500, 2, 11 + static_cast<u64>(filter));
        raster_override_threads(1);
        raster_clear_picture(picture.data());
        raster_render_triangles(picture.data(), scene.data(), scene.count());
        ASSERT_EQ(raster_frame_stats().lanes, 1);
        const Snapshot one = Snapshot::take(picture.data());
        for (int threads : {2, 3, 8}) {
            raster_override_threads(threads);
            raster_clear_picture(picture.data());
            raster_render_triangles(picture.data(), scene.data(), scene.count());
            ASSERT_EQ(raster_frame_stats().lanes, threads);
            EXPECT_EQ(first_difference(one, Snapshot::take(picture.data())), "") << threads << " threads";
        }
    }
}

TEST_F(RasterFrame, TriangleAcrossBandsMatchesOneBand) {
    std::vector<FrameTriangle> list = {tri({3.3f, 5.2f, 0.3f, 0xFFFF8040u}, {180.7f, 40.1f, 0.6f, 0xFF40FF80u},
                                           {60.2f, 133.9f, 0.9f, 0xFF8040FFu})};
    raster_override_threads(1);
    raster_render_triangles(picture.data(), list.data(), 1);
    const Snapshot one = Snapshot::take(picture.data());
    raster_override_threads(4);
    list.push_back(tri({400, 300, 0.5f}, {510, 300, 0.5f}, {400, 383, 0.5f}, 9));  // enough work for lanes
    list.push_back(tri({400, 300, 0.5f}, {510, 300, 0.5f}, {510, 383, 0.5f}, 9));
    raster_render_triangles(picture.data(), list.data(), 3);
    ASSERT_EQ(raster_frame_stats().lanes, 4);
    const Snapshot many = Snapshot::take(picture.data());
    for (int y = 0; y < 140; ++y)
        for (int x = 0; x < 190; ++x) ASSERT_EQ(many.colour[at(x, y)], one.colour[at(x, y)]) << x << "," << y;
}

TEST_F(RasterFrame, NothingIsDrawnOutsideThe3dRectangle) {
    render_set_scale_and_aspect(16.0 / 9.0, 2);  // 682 x 384
    ppu_set_qv_aspect(true);                     // 3D 512 x 384 at left 85
    raster_override_threads(4);
    std::vector<FrameTriangle> list = {tri({-900, -900, 0.5f}, {2900, -900, 0.5f}, {-900, 2900, 0.5f})};
    clear_and_draw(list);
    for (int y = 0; y < 384; ++y)
        for (int x = 0; x < 682; ++x) {
            const bool inside = x >= 85 && x < 597;
            ASSERT_EQ(px(x, y), inside ? 0xFFFFFFFFu : kRasterBackdrop) << x << "," << y;
            ASSERT_EQ(buffers().coverage[at(x, y)], inside ? 1 : 0) << x << "," << y;
        }
    EXPECT_EQ(px(682, 10), kGrey);
    EXPECT_EQ(px(100, 384), kGrey);
}

// The graphics card's opaque pass: when it draws, the software draws only the
// translucent pass.
CardFrameRequest g_request;
bool g_card_draws = false;
bool card_opaque(const CardFrameRequest& request) {
    g_request = request;
    return g_card_draws;
}

TEST_F(RasterFrame, CardOpaquePassLeavesTheTranslucentPassToTheSoftware) {
    std::vector<FrameTriangle> list;
    rect(list, 0, 0, 100, 100, 0.5f, 0xFFFF0000u, 1);
    rect(list, 50, 50, 150, 150, 0.4f, 0xFF00FF00u, 2, 1, 0, 16);
    EXPECT_FALSE(raster_set_card_opaque_pass(card_opaque));
    g_card_draws = true;
    clear_and_draw(list);
    EXPECT_EQ(px(20, 20), kClear);  // opaque: the card's (which drew nothing here)
    EXPECT_EQ(buffers().coverage[at(120, 120)], 1);
    EXPECT_EQ(g_request.triangle_count, 4);
    EXPECT_EQ(g_request.stride, PICTURE_STRIDE);
    EXPECT_EQ(g_request.render_width, 512);
    EXPECT_EQ(g_request.width, 512);
    EXPECT_EQ(g_request.height, 384);
    EXPECT_EQ(g_request.clear_colour, kClear);
    EXPECT_TRUE(g_request.store_depth);  // translucent present
    EXPECT_FALSE(g_request.store_polygon_ids);
    g_card_draws = false;
    clear_and_draw(list);
    EXPECT_EQ(px(20, 20), 0xFFFF0000u);
    raster_set_card_opaque_pass(nullptr);
}

}  // namespace
