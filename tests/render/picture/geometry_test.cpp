// The host picture's geometry: scale, default and current size, the wide flag
// and the 3D rectangle.
#include <gtest/gtest.h>

#include "render/picture/picture_geometry.h"

namespace {

// Sets aspect and scale through one call, then reads the result back from getters and the picture
// globals. That state outlives a test, so the fixture's teardown restores it. A separate case
// without the fixture checks colour widening.
struct GeometryCase {
    double aspect;
    // The stored scale is the request held to 0 to 4: 5 becomes 4, -3 becomes 0. At 0 the current
    // size equals the default size.
    int requested, stored, default_w, default_h, w, h;
    bool wide;
};

class PictureGeometry : public ::testing::Test {
protected:
    void TearDown() override {
        ppu_set_qv_aspect(false);
        render_set_scale_and_aspect(0.0, 0);
    }
};

TEST_F(PictureGeometry, ScaleAndAspectTable) {
    // Scale 4 gives 768 rows, so 16:9 asks for 1365.3 columns and gets 1364. At 2.0 the 1536
    // columns exceed the 1368 limit, so the height drops to 1368 / 2 = 684.
    const GeometryCase cases[] = {
        {0, 0, 0, 512, 384, 512, 384, false},        {0, 1, 1, 512, 384, 256, 192, false},
        {0, 4, 4, 512, 384, 1024, 768, false},       {0, 5, 4, 512, 384, 1024, 768, false},
        {-1, -3, 0, 512, 384, 512, 384, false},      {4.0 / 3.0, 0, 0, 768, 576, 768, 576, false},
        {16.0 / 9.0, 0, 0, 1024, 576, 1024, 576, true}, {16.0 / 9.0, 1, 1, 1024, 576, 340, 192, true},
        {16.0 / 9.0, 2, 2, 1024, 576, 682, 384, true},  {16.0 / 9.0, 4, 4, 1024, 576, 1364, 768, true},
        {2.0, 4, 4, 1024, 512, 1368, 684, true},     {2.39, 3, 3, 1024, 428, 1368, 572, true},
        {0.5, 4, 4, 576, 576, 768, 768, true},       {5.0, 2, 2, 1024, 256, 1368, 342, true},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "aspect " << c.aspect << " scale " << c.requested);
        render_set_scale_and_aspect(c.aspect, c.requested);
        EXPECT_EQ(ppu_get_render_scale(), c.stored);
        EXPECT_EQ(render_picture_width(), c.default_w);
        EXPECT_EQ(render_picture_height(), c.default_h);
        EXPECT_EQ(picture_width, c.w);
        EXPECT_EQ(picture_height, c.h);
        EXPECT_EQ(picture_is_wide, c.wide);
        // Outside the console-aspect field the 3D picture is the whole picture.
        EXPECT_EQ(ppu_3d_width(), c.w);
        EXPECT_EQ(ppu_3d_height(), c.h);
        EXPECT_EQ(ppu_3d_left(), 0);
    }
}

// The 3D picture takes the largest whole multiple of 256 x 192 that fits: 684 / 192 gives 3, so
// 768 x 576, with (1368 - 768) / 2 = 300 columns to its left.
TEST_F(PictureGeometry, ConsoleAspectFieldCentresThe3dPicture) {
    struct Case {
        double aspect;
        int scale, w3, h3, left;
    } cases[] = {
        {16.0 / 9.0, 4, 1024, 768, 170},  // 1364 x 768
        {2.0, 4, 768, 576, 300},          // 1368 x 684: three rows per console row
        {0.0, 2, 512, 384, 0},            // already 4:3
    };
    ppu_set_qv_aspect(true);
    EXPECT_TRUE(ppu_qv_aspect());
    for (const Case& c : cases) {
        render_set_scale_and_aspect(c.aspect, c.scale);
        EXPECT_EQ(ppu_3d_width(), c.w3);
        EXPECT_EQ(ppu_3d_height(), c.h3);
        EXPECT_EQ(ppu_3d_left(), c.left);
    }
}

TEST(PictureColour, ConsoleColoursWiden) {
    // Red sits in the low five bits but lands in the host word's high colour byte; a full 31 must
    // reach 255, not the 248 of a plain shift.
    EXPECT_EQ(qv_color_to_host(0x001F), 0xFFFF0000u);
    EXPECT_EQ(qv_color_to_host(0x03E0), 0xFF00FF00u);
    EXPECT_EQ(qv_color_to_host(0x7C00), 0xFF0000FFu);
    EXPECT_EQ(qv_color_to_host(0xFFFF), 0xFFFFFFFFu);
    // Alpha is opaque even with the top bit clear.
    EXPECT_EQ(qv_color_to_host(0x0000), 0xFF000000u);
}

}  // namespace
