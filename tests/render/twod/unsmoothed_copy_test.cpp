// When edge smoothing ran this frame, its unsmoothed copy of the 3D picture
// holds the composed frame too: engine A writes every 2D pixel into it, a
// semi-transparent sprite over the 3D layer blends with the copy's pixel, and
// the display capture samples the copy (and counts it).
#include "render/capture/display_capture.h"
#include "render/raster/raster_shade.h"
#include "tests/render/twod/compose_fixture.h"

namespace {

using namespace twodtest;

class UnsmoothedCopy : public ComposeTest {
protected:
    u32 copy_at(int x, int y) const {
        return raster_unsmoothed_picture()[static_cast<std::size_t>(y) * PICTURE_STRIDE + x];
    }
    // Smoothing over a flat grey 3D picture: it changes nothing, but runs, so
    // the copy exists this frame and starts as that grey.
    void smooth() {
        std::fill(picture.begin(), picture.end(), 0xFF404040u);
        raster_set_edge_smoothing(1);
        raster_edge_smooth_frame_begin();
        raster_edge_smooth(picture.data(), 256, 192, 1);
        ASSERT_NE(raster_unsmoothed_picture(), nullptr);
    }
    void TearDown() override {
        raster_edge_smooth_frame_begin();
        raster_set_edge_smoothing(0);
        TwodTest::TearDown();
    }
};

TEST_F(UnsmoothedCopy, EngineAWritesItsPixelsIntoTheCopy) {
    smooth();
    w16(0x0400000A, 1u << 2 | 2u << 8);  // BG1, chars 0x06004000, map 0x06001000
    tile4(0x06004000, 1, [](int c, int) { return c == 0 ? 0 : 3; });
    w16(0x05000000 + 2 * 3, bgr(31, 0, 0));
    w16(0x06001000, 1);
    w32(0x04000000, 0x10000 | 0x200);
    enga_compose_frame(picture.data());
    EXPECT_EQ(at(1, 0), 0xFFFF0000u);
    EXPECT_EQ(copy_at(1, 0), 0xFFFF0000u) << "the 2D pixel is in the copy too";
    EXPECT_EQ(copy_at(0, 0), 0xFF404040u) << "a transparent texel leaves the copy alone";
    EXPECT_EQ(copy_at(1, 8), 0xFF404040u);
}

TEST_F(UnsmoothedCopy, ASemiTransparentSpriteBlendsWithTheCopysPixel) {
    smooth();
    // The picture under the sprite differs from the copy: the blend must use the copy.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) picture[static_cast<std::size_t>(y) * PICTURE_STRIDE + x] = 0xFF00FF00u;
    for (u32 a = 0x06400000; a < 0x06400000 + 32; ++a) w8(a, 0x11);
    w16(0x05000200 + 2, bgr(31, 0, 0));
    oam(0, 0, 1u << 10, 0, 0);                 // semi-transparent, 8 x 8 at (0, 0)
    w16(0x04000050, 0x0100);                   // second target BG0 (the 3D layer)
    w16(0x04000052, 8 | 8u << 8);              // EVA 8, EVB 8
    w32(0x04000000, 0x10000 | 0x1000 | 0x10);  // sprites, 1D mapping
    enga_compose_frame(picture.data());
    // (31 x 8 + 8 x 8) >> 4 = 19 for red; 8 x 8 >> 4 = 4 for green and blue.
    const u32 expected = blend_alpha(0xFFFF0000u, 0xFF404040u, 8, 8);
    EXPECT_EQ(expected, 0xFF9C2121u);
    EXPECT_EQ(at(3, 3), expected);
}

TEST_F(UnsmoothedCopy, TheCaptureSamplesTheCopyAndCountsIt) {
    smooth();
    std::fill(picture.begin(), picture.end(), 0xFFFFFFFFu);  // the picture went white after the copy
    w8(0x04000240, 0x80);                                     // block A to LCDC
    const u64 before = capture_counters().from_scratch;
    w32(0x04000064, 0x80000000u);  // 128 x 128 into block A at 0
    EXPECT_EQ(display_capture(picture.data(), 256, 192), 0);
    const u16 grey = static_cast<u16>(8 | 8 << 5 | 8 << 10 | 0x8000);
    EXPECT_EQ(*reinterpret_cast<const u16*>(ptr(0x06800000)), grey);
    EXPECT_EQ(*reinterpret_cast<const u16*>(ptr(0x06800000 + 2 * (128 * 128 - 1))), grey);
    EXPECT_EQ(capture_counters().from_scratch, before + 1);
    EXPECT_EQ(io_read(0x04000064, 4) & 0x80000000u, 0u);
}

}  // namespace
