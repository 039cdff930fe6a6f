// The lineup's picture surface: the grid's layout, the wave height over
// distance and time, the ripple's centre and distances, its step (border
// kept flat, normals rebuilt, the phase advancing) and the restart of the
// ripple at a second splash.
#include <cmath>

#include "tests/src/versus/lineup/lineup_world.h"

namespace {

using namespace lineup;

class Surface : public LineupTest {
protected:
    VsSurface s{};
    void SetUp() override {
        LineupTest::SetUp();
        hold_files();
        const Vec3 at{0, 0, 0};
        ASSERT_EQ(VsSurfaceInit(&s, &at, 0), 1);
    }
    void TearDown() override {
        VsSurfaceFree(&s);
        LineupTest::TearDown();
    }
    const VsSurfacePoint& at(int row, int column) const { return s.points.get()[row * 20 + column]; }
};

TEST_F(Surface, TheGridIsLaidOutEdgeToEdgeFacingOutWithItsTextureWords) {
    EXPECT_EQ(s.pointCount, 400);
    EXPECT_EQ(s.columns, 20);
    EXPECT_EQ(s.rows, 20);
    struct Case {
        int row, column;
        fx32 x, y;
        u32 s_word, t_word;
    };
    // 2048000 / 19 = 107789 per step, 0x80000 / 19 = 27594 per texture step.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0x80000 >> 8},
        {0, 19, 2048000, 0, (19 * 27594) >> 8, 0x80000 >> 8},
        {19, 0, 0, 2048000, 0, (0x80000 - 19 * 27594) >> 8},
        {1, 1, 107789, 107789, 27594 >> 8, (0x80000 - 27594) >> 8},
        {7, 18, 18 * 107789, 7 * 107789, (18 * 27594) >> 8, (0x80000 - 7 * 27594) >> 8},
    };
    for (const Case& c : cases) {
        const VsSurfacePoint& p = at(c.row, c.column);
        EXPECT_EQ(p.x, c.x) << c.row << "," << c.column;
        EXPECT_EQ(p.y, c.y) << c.row << "," << c.column;
        EXPECT_EQ(p.z, 0);
        EXPECT_EQ(p.normal, 0x1FF00000u) << "straight out";
        EXPECT_EQ(p.texcoord, (c.t_word << 16) | c.s_word) << c.row << "," << c.column;
    }
}

TEST_F(Surface, TheWaveHeightFallsWithDistanceAndTime) {
    // Phases chosen so that the sine's argument is a quarter turn (sine 1.0).
    struct Case {
        fx32 d;
        u32 c;
        u16 phase;
        fx32 want;
    };
    const Case cases[] = {
        {0, 0, 0xC000, 0},                          // no ripple left
        {0, 100, 0xC000, 0x3A000},                  // the full amplitude at the centre
        {0, 90, 0xC000, 0x3A000 - 2375 * 10},       // the amplitude shrinks with time
        {4969801, 50, 0, 0},                        // past the ring's reach at counter 50
        {1843200, 10, 20254 - 16384, 23818 / 2},    // 450.0 away: half the amplitude
        {3686400 + 4096, 1, 0, 0},                  // past 900.0 the amplitude is floored at 0
        {0, 100, 0, 0},                             // sine 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(vs_surface_wave_height(c.d, c.c, c.phase), c.want) << "d " << c.d << " c " << c.c;
}

TEST_F(Surface, ARippleMeasuresEveryPointFromItsCentre) {
    const Vec3 splash{0, 0, 0};
    VsSurfaceRippleAt(&s, &splash);
    EXPECT_EQ(s.counter, 100);
    // ((0, 350.0) - (0, 0)) / 8 + (250.0, 250.0).
    EXPECT_EQ(s.centreX, 1024000);
    EXPECT_EQ(s.centreY, 179200 + 1024000);
    for (int k : {0, 21, 399}) {
        const VsSurfacePoint& p = s.points.get()[k];
        const double want = std::hypot(double(p.x) - 1024000, double(p.y) - 1203200);
        EXPECT_NEAR(double(p.distance), want, 1.0) << "point " << k;
    }
}

TEST_F(Surface, TheStepWavesTheInsideKeepsTheBorderFlatAndAdvancesThePhase) {
    const Vec3 splash{0, 0, 0};
    VsSurfaceRippleAt(&s, &splash);
    // A point near the centre, so the ring reaches it at once.
    const int row = 11, column = 9;
    const fx32 d = at(row, column).distance;
    vs_surface_call(&s, 1);
    EXPECT_EQ(s.counter, 99);
    EXPECT_EQ(s.phase, 4369);
    EXPECT_EQ(at(row, column).z, vs_surface_wave_height(d, 99, 0));
    for (int k = 0; k < 20; ++k) {
        EXPECT_EQ(at(0, k).z, 0) << "bottom row";
        EXPECT_EQ(at(19, k).z, 0) << "top row";
        EXPECT_EQ(at(k, 0).z, 0) << "left column";
        EXPECT_EQ(at(k, 19).z, 0) << "right column";
    }
    // Run the ripple for a while: somewhere inside it bends the normals.
    for (int i = 0; i < 20; ++i) vs_surface_call(&s, 1);
    int bent = 0;
    for (int k = 0; k < 400; ++k) bent += s.points.get()[k].normal != 0x1FF00000u;
    EXPECT_GT(bent, 0);
    // A second splash restarts it from amplitude 100.
    EXPECT_EQ(s.counter, 79);
    VsSurfaceRippleAt(&s, &splash);
    EXPECT_EQ(s.counter, 100);
    // Run out, the counter stays at 0 and the step leaves the points alone.
    for (int i = 0; i < 120; ++i) vs_surface_call(&s, 1);
    EXPECT_EQ(s.counter, 0);
    const u16 phase = s.phase;
    vs_surface_call(&s, 1);
    EXPECT_EQ(s.phase, phase);
}

TEST_F(Surface, ThePictureGoesIntoTextureMemoryAndTheFileIsGivenBack) {
    VsSurface t{};
    SharedFilePtr* ref = vs_lineup_file(kVsSurfaceFile);
    ASSERT_NE(ref, nullptr);
    ASSERT_EQ(ref->ref_count, 1) << "held by the fixture, so it stays readable";
    const Vec3 at{0, 0, 0};
    ASSERT_EQ(VsSurfaceInit(&t, &at, 0x4000), 1);
    EXPECT_EQ(ref->ref_count, 1) << "the surface's own reference is given back";
    const BmdHeader* h = bmd_header(ref->data.get());
    EXPECT_EQ(t.texImageParam, bmd_ptr<const BmdTexture>(h->textures)[0].teximage_param);
    EXPECT_EQ(t.paletteBase, bmd_ptr<const BmdPalette>(h->palettes)[0].vram_offset);
    EXPECT_EQ(t.angles[1], 0x4000);
    // The matrix: a quarter turn about Y of the translation (-125.0, -125.0, 0).
    EXPECT_EQ(t.matrix.m[3][0], -128000);
    EXPECT_EQ(t.matrix.m[3][1], -128000);
    VsSurfaceFree(&t);
}

}  // namespace
