// Toon and highlight shading, the clear colour rules and the picture clear, and
// edge smoothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/support/raster_scene.h"
#include "qvo/io/io.h"
#include "raster_fixture.h"
#include "render/raster/raster_shade.h"

namespace {

using namespace rtest;

constexpr u32 kDispcnt = 0x04000000, kDisp3dcnt = 0x04000060, kClearColor = 0x04000350, kToon = 0x04000380,
              kBackdrop = 0x05000000;

// Kept at file scope because the hook is a plain function that is handed no object of the test.
// Tests set it to 0 before the draws they count.
u32 g_toon_reads = 0;
bool count_toon_read(u32, unsigned, u64*) {
    ++g_toon_reads;
    return false;  // the register image answers
}

class Registers : public RasterTest {
protected:
    void SetUp() override {
        RasterTest::SetUp();
        ASSERT_TRUE(io_init());
        // The static makes the registration happen once per process although SetUp runs before
        // each test, so a single read is never counted by several copies of the hook. The range of
        // 0x40 bytes covers the 32 toon entries of 2 bytes.
        static bool hooked = io_hook_register(kToon, kToon + 0x40, count_toon_read, nullptr);
        ASSERT_TRUE(hooked);
        io_write(kDispcnt, 0x108, 4);
        io_write(kClearColor, 0, 4);
        io_write(kDisp3dcnt, 0, 2);
        // Red rises and green falls with the index, so a wrong entry shows up in the pixel: entry
        // 16 is red 16, green 15, blue 7.
        for (u32 i = 0; i < 32; ++i) io_write(kToon + 2 * i, i | (31 - i) << 5 | 7u << 10, 2);
    }
};

// Calls the channel function directly, with colours as floats from 0 to 255. Results are rounded,
// not cut off: 150.7 x 128 / 255 is 75.6 and gives 76. Highlight takes colour[0] whatever the
// channel, which is why channel 2 expects 128 + 10 and not 250 + 10.
TEST(RasterShade, ChannelTable) {
    const float colour[3] = {128.0f, 64.0f, 250.0f};
    const float toon[3] = {200.0f, 150.7f, 10.0f};
    struct Case {
        int channel;
        u32 texel;
        int shade, expect;
    } cases[] = {
        {0, 0xFFFFFFFFu, kShadePlain, 128},     {1, 0xFFFFFFFFu, kShadePlain, 64},
        {2, 0xFF0000FFu, kShadePlain, 250},     {0, 0xFF800000u, kShadePlain, 64},    // 128 x 128/255
        {1, 0xFF000000u, kShadePlain, 0},       {0, 0xFFFFFFFFu, kShadeToon, 200},
        {1, 0xFF008000u, kShadeToon, 76},       // 150.7 x 128/255
        {0, 0xFFFFFFFFu, kShadeHighlight, 255},  // 128 + 200, limited
        {1, 0xFFFFFFFFu, kShadeHighlight, 255},  // red stands for every channel: 128 + 150
        {2, 0xFFFFFFFFu, kShadeHighlight, 138},  // 128 + 10
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel << " texel " << std::hex << c.texel << " shade "
                                        << c.shade);
        EXPECT_EQ(raster_shade_channel(c.channel, c.texel, c.shade, colour, toon), c.expect);
    }
    // The index is int(value x 31 / 255 + 0.5): 128 gives 15.56 + 0.5, so entry 16, and 255 gives
    // 31.5, which stays at the last entry, 31.
    EXPECT_EQ(raster_toon_index(128.0f), 16);
    EXPECT_EQ(raster_toon_index(255.0f), 31);
    EXPECT_EQ(raster_toon_index(0.0f), 0);
}

// Register colours hold red in the low five bits and picture words hold it in bits 16 to 23, so
// 0x001F becomes 0xFFFF0000 and 0x7C00 becomes 0xFF0000FF. The last two cases each clear one of
// the two display bits: both must be set for the clear colour to count.
TEST_F(Registers, ClearColourRules) {
    struct Case {
        u32 dispcnt, clear;
        u16 backdrop;
        u32 expect;
    } cases[] = {
        {0x108, 0x001F7C00, 0x001F, 0xFF0000FFu},  // 3D layer shown, clear alpha nonzero: the clear colour
        {0x108, 0x00007C00, 0x001F, 0xFF101820u},  // alpha 0: the old constant, not black
        {0x008, 0x001F7C00, 0x001F, 0xFFFF0000u},  // 3D layer not shown: the backdrop even with clear alpha
        {0x100, 0x001F7C00, 0x03E0, 0xFF00FF00u},
    };
    // All three registers are written for each case, so no case leans on what the one before it
    // left behind.
    for (const Case& c : cases) {
        io_write(kDispcnt, c.dispcnt, 4);
        io_write(kClearColor, c.clear, 4);
        io_write(kBackdrop, c.backdrop, 2);
        EXPECT_EQ(raster_clear_colour(), c.expect) << std::hex << c.dispcnt << " " << c.clear;
    }
}

TEST_F(Registers, ClearPictureFramesThe3dRectangleWithTheBackdrop) {
    io_write(kClearColor, 0x001F0000 | 0x03E0, 4);  // green
    // The 3D rectangle is centred: (682 - 512) / 2 = 85, so it covers columns 85 to 596, and the
    // checks sit on both sides of each border.
    render_set_scale_and_aspect(16.0 / 9.0, 2);      // 682 x 384
    ppu_set_qv_aspect(true);                         // 512 x 384 at left 85
    raster_clear_picture(picture.data());
    EXPECT_EQ(px(84, 0), kRasterBackdrop);
    EXPECT_EQ(px(85, 0), 0xFF00FF00u);
    EXPECT_EQ(px(596, 383), 0xFF00FF00u);
    EXPECT_EQ(px(597, 200), kRasterBackdrop);
    EXPECT_EQ(px(681, 383), kRasterBackdrop);
    EXPECT_EQ(px(682, 0), kGrey);  // outside the used area
    EXPECT_EQ(px(0, 384), kGrey);

    // Here the rectangle is also shorter than the picture. It starts at the top row, so rows 576
    // to 683 are backdrop; the left edge is (1368 - 768) / 2 = 300.
    render_set_scale_and_aspect(2.0, 4);  // 1368 x 684, 3D 768 x 576 at 300
    raster_clear_picture(picture.data());
    EXPECT_EQ(px(300, 575), 0xFF00FF00u);
    EXPECT_EQ(px(300, 576), kRasterBackdrop);
    EXPECT_EQ(px(1367, 683), kRasterBackdrop);
}

TEST_F(Registers, FrameWithoutMode2NeverReadsTheToonTable) {
    std::vector<FrameTriangle> list;
    rect(list, 0, 0, 40, 40, 0.5f, 0xFF808080u);
    g_toon_reads = 0;
    draw(list);
    EXPECT_EQ(g_toon_reads, 0u);
    // Only one of the two triangles changes mode. The count was still 0 after the first draw, so
    // the 32 reads belong to this one: one per table entry, not per triangle or pixel.
    list[0].mode = 2;
    draw(list);
    EXPECT_EQ(g_toon_reads, 32u);
}

TEST_F(Registers, HighlightAddsTheToonEntryToTheVertexRed) {
    io_write(kDisp3dcnt, 2, 2);
    std::vector<FrameTriangle> list;
    // Vertex colour red 128, green and blue play no part.
    rect(list, 0, 0, 40, 40, 0.5f, 0xFF80337Fu, 1, 0, 2);
    draw(list);
    // Toon entry 16: red 16, green 15, blue 7 (5-bit), widened.
    const u32 r = 128 + ((16 << 3) | (16 >> 2)), g = 128 + ((15 << 3) | (15 >> 2)), b = 128 + ((7 << 3) | (7 >> 2));
    EXPECT_EQ(px(20, 20), 0xFF000000u | (r > 255 ? 255 : r) << 16 | g << 8 | b);

    io_write(kDisp3dcnt, 0, 2);  // toon: the entry replaces the vertex colour
    draw(list);
    EXPECT_EQ(px(20, 20), 0xFF000000u | 0x84u << 16 | 0x7Bu << 8 | 0x39u);
}

class EdgeSmoothing : public RasterTest {
protected:
    void SetUp() override {
        RasterTest::SetUp();
        raster_prepare_frame(picture.data(), nullptr, 0);  // coverage 0 over the used area
        // An even black picture has no contrast, so only the pixels a test changes can trigger
        // smoothing.
        for (int y = 0; y < 384; ++y)
            for (int x = 0; x < 512; ++x) picture[at(x, y)] = 0xFF000000u;
    }
};

// Traced through the rule: the neighbours' mean luma is 63.75, the centre is 255 and the range
// 255, so the blend is 0.75 squared, 0.5625, held to 0.5. Vertically the centre differs by 510,
// horizontally by 255, so the black pair above and below is taken: 255 x 0.5 + 0.5 gives 128.
TEST_F(EdgeSmoothing, SingleDrawnPixelBlendsWithItsNeighbours) {
    picture[at(100, 100)] = 0xFFFFFFFFu;
    picture[at(101, 100)] = 0xFFFFFFFFu;  // not drawn by the 3D stage
    raster_coverage_buffer()[at(100, 100)] = 1;
    raster_set_edge_smoothing(1);
    // The counters run on from earlier tests, so only their growth is compared.
    const u64 frames = raster_edge_smooth_frames(), pixels = raster_edge_smooth_pixels();
    raster_edge_smooth_frame_begin();
    raster_edge_smooth(picture.data(), 512, 384, 1);
    // Neighbours: black N, S, W and white E. The N-S pair varies more: black,
    // blended half with the white centre.
    EXPECT_EQ(px(100, 100), 0xFF808080u);
    EXPECT_EQ(px(101, 100), 0xFFFFFFFFu);
    EXPECT_EQ(raster_edge_smooth_frames(), frames + 1);
    EXPECT_EQ(raster_edge_smooth_pixels(), pixels + 1);
    ASSERT_NE(raster_unsmoothed_picture(), nullptr);
    EXPECT_EQ(raster_unsmoothed_picture()[at(100, 100)], 0xFFFFFFFFu);
    // Beginning a frame withdraws the unsmoothed picture until smoothing runs again.
    raster_edge_smooth_frame_begin();
    EXPECT_EQ(raster_unsmoothed_picture(), nullptr);
}

TEST_F(EdgeSmoothing, FlatAreasAndLevelZeroAreLeftAlone) {
    for (int y = 50; y < 60; ++y)
        for (int x = 50; x < 60; ++x) {
            picture[at(x, y)] = 0xFF000004u;  // luma range below 8 against the black
            raster_coverage_buffer()[at(x, y)] = 1;
        }
    const std::vector<u32> before = picture;
    raster_set_edge_smoothing(1);
    raster_edge_smooth(picture.data(), 512, 384, 1);
    EXPECT_EQ(picture, before);

    // A white pixel on a covered spot has enough contrast to be smoothed at level 1, so an
    // unchanged picture shows that level 0 is what stops it.
    picture[at(55, 55)] = 0xFFFFFFFFu;
    const std::vector<u32> bright = picture;
    raster_set_edge_smoothing(0);
    raster_edge_smooth(picture.data(), 512, 384, 1);
    EXPECT_EQ(picture, bright);
    // A level above the highest is stored as 1.
    raster_set_edge_smoothing(7);
    EXPECT_EQ(raster_edge_smoothing(), 1);
}

TEST_F(EdgeSmoothing, LanesDoNotChangeTheResult) {
    raster_scene::Random rng(3);
    for (int y = 0; y < 384; ++y)
        for (int x = 0; x < 512; ++x) {
            picture[at(x, y)] = 0xFF000000u | static_cast<u32>(rng.next() & 0xFFFFFF);
            raster_coverage_buffer()[at(x, y)] = rng.below(4) != 0;
        }
    const std::vector<u32> start = picture;
    raster_set_edge_smoothing(1);
    raster_edge_smooth(picture.data(), 512, 384, 1);
    const std::vector<u32> one = picture;
    // Guards the comparison below, which would also hold if smoothing did nothing at all.
    EXPECT_NE(one, start);
    for (int lanes : {2, 3, 8}) {
        // Smoothing works in place, so each run needs the same input again. Rows where two lanes
        // meet have neighbours in the other lane's share; equal pictures show that the order of
        // writing does not leak into the result.
        picture = start;
        raster_override_threads(lanes);
        raster_edge_smooth(picture.data(), 512, 384, lanes);
        EXPECT_EQ(picture, one) << lanes << " lanes";
    }
}

// The smoothing rule one pixel at a time, straight from its description.
std::vector<u32> smoothed_by_rule(const std::vector<u32>& in, const u8* coverage, int w, int h) {
    // Neighbours are read from the input and results go to the copy, so a smoothed pixel never
    // feeds the next one. Pixels outside w x h keep their input value.
    std::vector<u32> out = in;
    auto luma = [](u32 p) {
        return 0.299f * static_cast<float>((p >> 16) & 0xFF) + 0.587f * static_cast<float>((p >> 8) & 0xFF) +
               0.114f * static_cast<float>(p & 0xFF);
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (coverage[at(x, y)] != 1) continue;
            // At the picture's border the pixel itself stands in for the missing neighbour.
            const u32 m = in[at(x, y)], n = in[at(x, y > 0 ? y - 1 : y)], s = in[at(x, y + 1 < h ? y + 1 : y)];
            const u32 wv = in[at(x > 0 ? x - 1 : x, y)], e = in[at(x + 1 < w ? x + 1 : x, y)];
            const float lm = luma(m), ln = luma(n), ls = luma(s), lw = luma(wv), le = luma(e);
            const float hi = std::max(std::max(std::max(lm, ln), std::max(ls, lw)), le);
            const float lo = std::min(std::min(std::min(lm, ln), std::min(ls, lw)), le);
            const float range = hi - lo;
            // The relative limit takes over once the brightest luma passes 64, as 64 x 0.125 = 8;
            // beside white, a range of about 32 is needed. Passing this test also keeps the
            // division below away from a zero range.
            if (!(range >= 8.0f && range >= hi * 0.125f)) continue;
            float blend = std::fabs((ln + ls + lw + le) * 0.25f - lm) / range;
            // Squaring weakens small deviations: 0.25 of the range blends only 0.0625.
            blend = std::min(blend * blend, 0.5f);
            if (!(blend > 0.002f)) continue;
            // The pair is taken along the axis with the larger second difference; a tie goes to
            // the horizontal pair.
            const bool across = std::fabs(le + lw - 2.0f * lm) >= std::fabs(ls + ln - 2.0f * lm);
            const u32 a = across ? wv : n, b = across ? e : s;
            u32 word = 0xFF000000u;
            for (int shift = 16; shift >= 0; shift -= 8) {
                const float ca = static_cast<float>((a >> shift) & 0xFF), cb = static_cast<float>((b >> shift) & 0xFF);
                // The pair's mean is rounded to a byte before the blend, and this order shows: for
                // a pair of 0 and 1, centre 0 and blend 0.5 it gives 1, where a single rounding at
                // the end would give 0.
                const int p = tex_byte(ca * 0.5f + cb * 0.5f + 0.5f);
                const float cm = static_cast<float>((m >> shift) & 0xFF);
                word |= static_cast<u32>(tex_byte(static_cast<float>(p) * blend + cm * (1.0f - blend) + 0.5f)) << shift;
            }
            out[at(x, y)] = word;
        }
    return out;
}

TEST_F(EdgeSmoothing, SeveralPixelsAtATimeFollowTheRule) {
    raster_scene::Random rng(17);
    // Blocks of flat colour with noise, so every branch of the rule is taken.
    for (int y = 0; y < 384; ++y)
        for (int x = 0; x < 512; ++x) {
            // Blocks 7 wide do not line up with groups of 4 or 8 pixels, so edges fall at
            // different places within a group.
            const u32 base = ((x / 7 + y / 5) & 1) ? 0xFF204060u : 0xFFC0A080u;
            picture[at(x, y)] = rng.below(5) ? base : 0xFF000000u | static_cast<u32>(rng.next() & 0xFFFFFF);
            raster_coverage_buffer()[at(x, y)] = rng.below(6) != 0;
        }
    // Worked out before any run overwrites the picture. A width of 511 leaves a remainder for
    // groups of 4 and 8, and the full comparison also shows that column 511 and row 383 are not
    // touched.
    const std::vector<u32> expect = smoothed_by_rule(picture, raster_coverage_buffer(), 511, 383);
    const std::vector<u32> start = picture;
    raster_set_edge_smoothing(1);
    for (int at_most : {0, 8, 4}) {
        picture = start;
        raster_band_lanes_at_most(at_most);
        raster_edge_smooth(picture.data(), 511, 383, 1);
        EXPECT_EQ(picture, expect) << "lanes at most " << at_most;
    }
    // The limit outlives the test, so it is put back for those that follow.
    raster_band_lanes_at_most(0);
}

// The card's smoothing operation, when it answers that it smoothed, replaces
// the processor's rule.
u64 g_card_calls = 0;
// Checks the request it is handed, then claims 5 changed pixels without touching the picture, so
// the count and the pixels can be told apart from the processor's work.
bool card_smooth(CardSmoothRequest& request) {
    ++g_card_calls;
    EXPECT_EQ(request.stride, PICTURE_STRIDE);
    EXPECT_EQ(request.width, 512);
    EXPECT_EQ(request.height, 384);
    EXPECT_EQ(request.mask, raster_coverage_buffer());
    request.changed = 5;
    return true;
}

TEST_F(EdgeSmoothing, CardOperationTakesOver) {
    picture[at(100, 100)] = 0xFFFFFFFFu;
    raster_coverage_buffer()[at(100, 100)] = 1;
    raster_set_edge_smoothing(1);
    raster_set_card_edge_smoothing(card_smooth);
    const u64 pixels = raster_edge_smooth_pixels();
    raster_edge_smooth_frame_begin();
    raster_edge_smooth(picture.data(), 512, 384, 1);
    // Removed before the checks, so that later tests go back to the processor's rule.
    raster_set_card_edge_smoothing(nullptr);
    EXPECT_EQ(g_card_calls, 1u);
    EXPECT_EQ(raster_edge_smooth_pixels(), pixels + 5);
    // The processor's rule would have turned this lone white pixel into 0xFF808080.
    EXPECT_EQ(px(100, 100), 0xFFFFFFFFu);  // the card's output is the picture: untouched here
    EXPECT_NE(raster_unsmoothed_picture(), nullptr);
}

}  // namespace
