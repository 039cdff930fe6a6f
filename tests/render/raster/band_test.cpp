// The band renderer's pixel rules: depth, coverage of shared edges, alpha and
// translucency marks, textures, culling and the two-step shadow polygons.
#include <gtest/gtest.h>

#include "raster_fixture.h"

namespace {

using namespace rtest;

class BandRules : public RasterTest {
protected:
    void SetUp() override {
        RasterTest::SetUp();
        for (int y = 0; y < 384; ++y)
            for (int x = 0; x < 512; ++x) picture[at(x, y)] = kBack;
    }
    static constexpr u32 kBack = 0xFF000000u;
};

TEST_F(BandRules, EqualDepthKeepsTheFirstPolygon) {
    std::vector<FrameTriangle> list;
    rect(list, 10, 10, 30, 30, 0.5f, 0xFFFF0000u, 1);
    rect(list, 10, 10, 30, 30, 0.5f, 0xFF00FF00u, 2);
    rect(list, 20, 20, 40, 40, 0.49f, 0xFF0000FFu, 3);  // nearer: wins
    draw(list);
    EXPECT_EQ(px(15, 15), 0xFFFF0000u);
    EXPECT_EQ(px(25, 25), 0xFF0000FFu);
    EXPECT_EQ(buffers().depth[at(15, 15)], 0.5f);
    EXPECT_EQ(buffers().coverage[at(15, 15)], 1);
    EXPECT_EQ(buffers().coverage[at(5, 5)], 0);
}

TEST_F(BandRules, OneTranslucentMeshBlendsEachPixelOnce) {
    std::vector<FrameTriangle> list;
    rect(list, 0, 0, 100, 100, 0.5f, 0xFF0000FFu, 1);
    // Two triangles of one id share the diagonal through pixel centres.
    rect(list, 10, 10, 30, 30, 0.4f, 0xFFFF0000u, 5, 1, 0, 16);
    draw(list);
    const u32 once = 0xFF000000u | (255u * 16 / 31) << 16 | (255u * 15 / 31);
    for (int i = 10; i < 30; ++i) {
        EXPECT_EQ(px(i, i), once) << "diagonal " << i;
        EXPECT_EQ(px(i, 29 - i + 10), once);
    }
    EXPECT_EQ(buffers().tlattr[at(20, 20)], 5 | 0x40);
    EXPECT_EQ(buffers().depth[at(20, 20)], 0.5f);  // translucent pixels keep the depth below

    // A second mesh of another id blends again.
    rect(list, 10, 10, 30, 30, 0.3f, 0xFFFF0000u, 6, 1, 0, 16);
    draw(list);
    const u32 red = (255u * 16 + ((once >> 16) & 0xFF) * 15) / 31, blue = (once & 0xFF) * 15 / 31;
    EXPECT_EQ(px(20, 20), 0xFF000000u | red << 16 | blue);
}

TEST_F(BandRules, PolygonAlphaZeroIsOpaque) {
    std::vector<FrameTriangle> list;
    rect(list, 10, 10, 30, 30, 0.5f, 0xFF00FF00u, 1, 0, 0, 0);
    draw(list);
    EXPECT_EQ(px(20, 20), 0xFF00FF00u);
    EXPECT_EQ(buffers().depth[at(20, 20)], 0.5f);
}

TEST_F(BandRules, TexelAlphaRules) {
    Texture tex(4, 4, 0xFFFFFFFFu);
    tex(0, 0) = 0x00FF0000u;  // hole
    tex(1, 0) = 0x04FF0000u;  // alpha 4 with polygon alpha 31: a = 0
    std::vector<FrameTriangle> list;
    rect(list, 0, 0, 4, 4, 0.5f, 0xFFFFFFFFu, 7);
    for (FrameTriangle& t : list) {
        textured(t, tex);
        for (FrameVertex& v : t.v) {
            v.s = v.x;
            v.t = v.y;
        }
    }
    draw(list);
    // The hole leaves picture, depth and coverage as they were.
    EXPECT_EQ(px(0, 0), kBack);
    EXPECT_EQ(buffers().depth[at(0, 0)], 1e30f);
    EXPECT_EQ(buffers().coverage[at(0, 0)], 0);
    // a = 0: no change of colour, but coverage and the translucent mark.
    EXPECT_EQ(px(1, 0), kBack);
    EXPECT_EQ(buffers().coverage[at(1, 0)], 1);
    EXPECT_EQ(buffers().tlattr[at(1, 0)], 7 | 0x40);
    EXPECT_EQ(buffers().depth[at(1, 0)], 1e30f);
    EXPECT_EQ(px(2, 2), 0xFFFFFFFFu);
}

TEST_F(BandRules, TranslucentMarksDoNotOutliveTheirFrame) {
    // A frame of only opaque polygons whose texels blend must not be held back
    // by the marks an earlier frame left.
    Texture tex(1, 1, 0x80FFFFFFu);
    std::vector<FrameTriangle> list;
    rect(list, 0, 0, 20, 20, 0.5f, 0xFFFFFFFFu, 3, 1, 0, 16);  // leaves marks of id 3
    draw(list);
    ASSERT_EQ(buffers().tlattr[at(5, 5)], 3 | 0x40);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) picture[at(x, y)] = kBack;
    list.clear();
    rect(list, 0, 0, 20, 20, 0.5f, 0xFFFFFFFFu, 3, 0);
    for (FrameTriangle& t : list) textured(t, tex);
    draw(list);
    EXPECT_EQ(px(5, 5), 0xFF000000u | 0x838383u);  // (255 x 16 + 0) / 31 = 131
}

TEST_F(BandRules, FaceBitsCull) {
    struct Case {
        bool clockwise;
        u8 face;
        bool drawn;
    } cases[] = {{false, 1, true}, {false, 2, false}, {true, 2, true}, {true, 1, false}, {true, 0, false}};
    for (const Case& c : cases) {
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) picture[at(x, y)] = kBack;
        // Signed area (y2 - y0)(x1 - x0) - (y1 - y0)(x2 - x0): positive for the first order.
        FrameTriangle t = c.clockwise ? tri({5, 5, 0.5f}, {5, 50, 0.5f}, {50, 5, 0.5f})
                                      : tri({5, 5, 0.5f}, {50, 5, 0.5f}, {5, 50, 0.5f});
        t.face = c.face;
        draw({t});
        EXPECT_EQ(px(10, 10), c.drawn ? 0xFFFFFFFFu : kBack) << c.clockwise << " face " << int(c.face);
    }
}

TEST_F(BandRules, VertexColourModulatesTheTexel) {
    Texture tex(2, 1);
    tex(0, 0) = 0xFF808080u;
    tex(1, 0) = 0xFFFF0000u;
    std::vector<FrameTriangle> list;
    rect(list, 0, 0, 20, 20, 0.5f, 0xFF80FF40u);
    for (FrameTriangle& t : list) {
        textured(t, tex);
        for (FrameVertex& v : t.v) v.s = v.x / 10.0f;  // texel 0 left, 1 right
    }
    draw(list);
    // int(c x texel / 255 + 0.5) per channel.
    EXPECT_EQ(px(4, 10), 0xFF000000u | 64u << 16 | 128u << 8 | 32u);
    EXPECT_EQ(px(15, 10), 0xFF000000u | 128u << 16);
}

TEST_F(BandRules, NearZeroWFallsBackToAffineCoordinates) {
    Texture tex(16, 1);
    for (int x = 0; x < 16; ++x) tex(x, 0) = 0xFF000000u | static_cast<u32>(x * 16) << 16;
    std::vector<FrameTriangle> list;
    rect(list, 0, 0, 16, 16, 0.5f, 0xFFFFFFFFu);
    for (FrameTriangle& t : list) {
        textured(t, tex);
        for (FrameVertex& v : t.v) {
            v.s = v.x;
            v.w = 1e-7f;
        }
    }
    draw(list);
    for (int x = 0; x < 16; ++x) EXPECT_EQ(px(x, 8), tex(x, 0)) << x;
}

TEST_F(BandRules, ShadowMaskMarksOnlyOverSurfacesAndTheDrawBlendsThereOnce) {
    std::vector<FrameTriangle> list;
    rect(list, 0, 0, 50, 50, 0.5f, 0xFF0000FFu, 9);  // the floor, id 9
    // Mask (id 0) at 0.6, behind the floor where they overlap: marks there only.
    rect(list, 20, 20, 80, 80, 0.6f, 0xFFFFFFFFu, 0, 1, 3);
    // Draw polygon (id 4), in front of everything, alpha 16.
    rect(list, 0, 0, 100, 100, 0.1f, 0xFF000000u, 4, 1, 3, 16);
    draw(list);
    const u32 shaded = 0xFF000000u | (255u * 15 / 31);
    EXPECT_EQ(px(30, 30), shaded);         // marked: blended once
    EXPECT_EQ(px(10, 10), 0xFF0000FFu);    // floor outside the mask
    EXPECT_EQ(px(60, 60), kBack);          // mask over empty background marks nothing
    EXPECT_EQ(buffers().stencil[at(30, 30)], 0);  // the draw cleared the mark
    EXPECT_EQ(buffers().depth[at(30, 30)], 0.5f);
}

TEST_F(BandRules, ShadowDrawSkipsItsCasterButClearsTheMark) {
    std::vector<FrameTriangle> list;
    rect(list, 0, 0, 50, 50, 0.5f, 0xFF0000FFu, 4);  // the caster has the draw's id
    rect(list, 0, 0, 50, 50, 0.6f, 0xFFFFFFFFu, 0, 1, 3);
    rect(list, 0, 0, 50, 50, 0.1f, 0xFF000000u, 4, 1, 3, 16);
    draw(list);
    EXPECT_EQ(px(25, 25), 0xFF0000FFu);
    EXPECT_EQ(buffers().stencil[at(25, 25)], 0);
}

TEST_F(BandRules, SecondShadowGroupStartsFromAClearStencil) {
    raster_override_threads(4);
    std::vector<FrameTriangle> list;
    rect(list, 0, 0, 200, 200, 0.5f, 0xFF0000FFu, 9);
    // Group 1 marks the left half and has no draw over its marks.
    rect(list, 0, 0, 100, 200, 0.6f, 0xFFFFFFFFu, 0, 1, 3);
    rect(list, 150, 150, 160, 160, 0.1f, 0xFF000000u, 4, 1, 3, 31);
    // Group 2 marks nothing new; its draw covers the whole floor.
    rect(list, 300, 300, 310, 310, 0.6f, 0xFFFFFFFFu, 0, 1, 3);
    rect(list, 0, 0, 200, 200, 0.1f, 0xFF000000u, 5, 1, 3, 31);
    draw(list);
    ASSERT_GT(raster_frame_stats().lanes, 1);
    EXPECT_EQ(px(50, 50), 0xFF0000FFu);  // group 1's marks were cleared before group 2
    for (int y = 0; y < 200; y += 16) EXPECT_EQ(buffers().stencil[at(50, y)], 0) << y;
}

}  // namespace
