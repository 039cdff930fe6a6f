// The probes' summaries of what a render added to the frame's triangle list.
#include <gtest/gtest.h>

#include <algorithm>

#include "hosting/seats/course_cast_entries.h"
#include "tests/hosting/seats/gx_triangles.h"

namespace {

using namespace seattest;

TEST(FrameTriangles, TheSummaryCoversOnlyWhatWasAddedSinceTheMark) {
    frame_start();
    // Its alpha of 31 lies outside the 10 to 20 of the later triangles, so counting it by mistake
    // would raise alpha_max.
    triangle(-0.9, -0.9, -0.8, -0.9, -0.9, -0.8, 31);  // before the mark
    // The mark is the list's length before the render, which is also the index of the first
    // triangle added after it.
    const u32 first = u32(list_length());
    ASSERT_EQ(first, 1u);
    triangle(0, 0, 0.5, 0, 0, 0.5, 10);
    triangle(-0.5, -0.5, 0, -0.5, -0.5, 0, 20);
    const TriangleSummary s = frame_triangles_since(first);
    EXPECT_EQ(s.count, 2u);
    EXPECT_EQ(s.alpha_min, 10u);
    EXPECT_EQ(s.alpha_max, 20u);
    EXPECT_EQ(s.textured, 0);
    // The box spans the two added triangles (the picture's centre is inside
    // it, the first triangle's corner is not).
    int n = 0;
    const FrameTriangle* t = raster_frame_triangles(&n);
    EXPECT_LT(s.x_min, s.x_max);
    EXPECT_LT(s.y_min, s.y_max);
    ASSERT_EQ(n, 3);
    // Starts from the first vertex and widens over all three, giving the right edge of the
    // triangle drawn before the mark.
    float before_right = t[0].v[0].x, before_bottom = t[0].v[0].y;
    for (const FrameVertex& v : t[0].v) before_right = std::max(before_right, v.x);
    for (const FrameVertex& v : t[0].v) before_bottom = std::min(before_bottom, v.y);
    EXPECT_GT(s.x_min, before_right) << "the triangle before the mark is left of the added ones";
    const u32* texels = nullptr;
    u32 count = 0;
    // Neither added triangle was given a texture, so the search must report failure and not hand
    // out texels.
    EXPECT_FALSE(frame_first_textured_texels(first, &texels, &count));
}

TEST(FrameTriangles, NothingAddedOrAMarkPastTheListIsAnEmptySummary) {
    frame_start();
    triangle(0, 0, 0.5, 0, 0, 0.5);
    // The list holds one triangle, so a mark of 1 sits exactly at its end.
    EXPECT_EQ(frame_triangles_since(1).count, 0u);
    // Subtracting 40 from a length of 1 in u32 would wrap to a huge count, so a mark past the end
    // has to give zero.
    EXPECT_EQ(frame_triangles_since(40).count, 0u);  // the list was emptied since
    frame_start();
    EXPECT_EQ(frame_triangles_since(0).count, 0u);
}

TEST(FrameTriangles, TheFirstTexturedTriangleGivesItsTextureAndTexels) {
    frame_start();
    triangle(0, 0, 0.5, 0, 0, 0.5);
    // Passing 0 leaves no texel clear, so all 64 are opaque, including the first one, which is
    // checked below.
    const u32 image = direct_texture(0);
    // The alpha of 31 is the default, spelled out because the texture parameter follows it.
    triangle(0, 0, 0.5, 0, 0, 0.5, 31, image);
    const TriangleSummary s = frame_triangles_since(0);
    EXPECT_EQ(s.count, 2u);
    EXPECT_EQ(s.textured, 1);
    EXPECT_EQ(s.teximage, image);
    EXPECT_EQ(s.tex_w, 8);
    EXPECT_EQ(s.tex_h, 8);
    const u32* texels = nullptr;
    u32 count = 0;
    ASSERT_TRUE(frame_first_textured_texels(0, &texels, &count));
    // 8 by 8 texels make 64, so the count covers the whole texture.
    EXPECT_EQ(count, 64u);
    ASSERT_NE(texels, nullptr);
    // Texel 0 has colour 0 with its opaque bit set. The top byte is its alpha, so it must read
    // 0xFF although the colour is black.
    EXPECT_EQ(texels[0] >> 24, 0xFFu) << "an opaque texel";
}

}  // namespace
