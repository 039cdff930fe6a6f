// Curved-surface smoothing: a rounded model (an octahedron lit with its corner
// directions as normals) turned into the patch counts of each level, the
// refusals, the model-space store under rigid and non-uniform transforms, the
// level decision's limits and the patch points.
#include <cmath>
#include <regex>

#include "render/gx/surface_smoothing.h"
#include "tests/render/gx/gx_fixture.h"
#include "tests/support/fresh_process.h"

namespace {

using namespace gxtest;

class Smoothing : public GxTest {
protected:
    void SetUp() override {
        smooth_reset_for_test();
        GxTest::SetUp();
        // A perspective projection (w = -z) with the model in front of it.
        cmd(0x10, {0});
        cmd(0x16, {fx(1), 0, 0, 0, 0, fx(1), 0, 0, 0, 0, fx(-1), fx(-1), 0, 0, fx(-0.2), 0});
        cmd(0x10, {2});
        cmd(0x15);
        cmd(0x29, {0x001F00C0u});  // polygon attributes: both faces, opaque, lights off
    }
    void TearDown() override {
        GxTest::TearDown();
        smooth_reset_for_test();
    }
    static u32 normal(double x, double y, double z) {
        const double l = std::sqrt(x * x + y * y + z * z);
        auto c = [&](double v) { return l > 0 ? static_cast<s32>(std::lround(v / l * 500)) : 0; };
        return ten(c(x), c(y), c(z));
    }
    void corner(double x, double y, double z, bool with_normal = true) {
        if (with_normal) cmd(0x21, {normal(x, y, z)});
        vtx(x, y, z);
    }
    // The eight faces of an octahedron of radius r around (0, 0, -3).
    void octahedron(double r = 1.0) {
        cmd(0x1C, {0, 0, fx(-3)});
        const double p[6][3] = {{r, 0, 0}, {-r, 0, 0}, {0, r, 0}, {0, -r, 0}, {0, 0, r}, {0, 0, -r}};
        const int faces[8][3] = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4}, {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
        cmd(0x40, {0});
        for (const auto& f : faces)
            for (int k : f) corner(p[k][0], p[k][1], p[k][2]);
        cmd(0x41);
    }
};

struct LevelCase {
    int level;
    int triangles_per_face;
    std::size_t points;
};

class SmoothingLevels : public Smoothing, public testing::WithParamInterface<LevelCase> {};

TEST_P(SmoothingLevels, EachLevelTurnsTheRoundedModelIntoItsPatchCounts) {
    const LevelCase c = GetParam();
    smooth_set_mode(c.level);
    octahedron();
    EXPECT_EQ(triangles().size(), static_cast<std::size_t>(8 * c.triangles_per_face));
    const SmoothTotals t = smooth_totals();
    if (c.level > 0) {
        EXPECT_EQ(t.in, 8u);
        EXPECT_EQ(t.out, static_cast<u64>(8 * c.triangles_per_face));
        EXPECT_EQ(t.sub, 8u);
        EXPECT_EQ(t.misses, 8u) << "every face is a new patch in the store";
        EXPECT_EQ(t.entries, 8u);
    } else {
        EXPECT_EQ(t.entries, 0u);
    }
    SmoothCorner corners[3] = {{1, 0, 0, 1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 1, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 1, 0, 0, 0}};
    const int n = c.level ? 1 << c.level : 1;
    EXPECT_EQ(smooth_patch_points(corners, n).size(), 3 * c.points);
    EXPECT_EQ(smooth_sub_triangles(n).size(), static_cast<std::size_t>(3 * c.triangles_per_face));
}

INSTANTIATE_TEST_SUITE_P(Table, SmoothingLevels,
                         testing::Values(LevelCase{0, 1, 1}, LevelCase{1, 4, 6}, LevelCase{2, 16, 15}, LevelCase{3, 64, 45}),
                         [](const testing::TestParamInfo<LevelCase>& i) { return "level" + std::to_string(i.param.level); });

TEST_F(Smoothing, TheSubTrianglesCoverThePatchOnceAndItsCornersLieOnTheSphere) {
    smooth_set_mode(2);
    octahedron();
    const auto list = triangles();
    ASSERT_EQ(list.size(), 128u);
    // The patch points bulge out from the flat faces toward the sphere of radius 1.
    SmoothCorner c[3] = {{1, 0, 0, 1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 1, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 1, 0, 0, 0}};
    const std::vector<float> p = smooth_patch_points(c, 4);
    const float* centre = &p[3 * 7];  // point (1, 1): u = v = 1/4
    const float flat = std::sqrt(0.25f * 0.25f * 2 + 0.5f * 0.5f);
    EXPECT_GT(std::sqrt(centre[0] * centre[0] + centre[1] * centre[1] + centre[2] * centre[2]), flat + 0.05f);
    EXPECT_FLOAT_EQ(p[0], 0);   // point (0, 0) is corner 2
    EXPECT_FLOAT_EQ(p[2], 1);
    EXPECT_FLOAT_EQ(p[3 * 14 + 0], 1);  // point (4, 0) is corner 0
}

TEST_F(Smoothing, AZeroNormalAFlatTriangleAndAShadowPolygonAreEmittedUnchanged) {
    smooth_set_mode(3);
    cmd(0x1C, {0, 0, fx(-3)});
    cmd(0x40, {0});
    corner(1, 0, 0, false);  // no normal yet in this frame: the corner is unlit
    corner(0, 1, 0);
    corner(0, 0, 1);
    for (int k = 0; k < 3; ++k) {
        cmd(0x21, {normal(0, 0, 1)});
        vtx(k == 1 ? 1 : 0, k == 2 ? 1 : 0, 0);
    }
    cmd(0x41);
    EXPECT_EQ(triangles().size(), 2u);
    SmoothTotals t = smooth_totals();
    EXPECT_EQ(t.nonrm, 1u);
    EXPECT_EQ(t.flat, 1u);
    cmd(0x29, {0x001F00F0u});  // shadow polygons
    octahedron();
    EXPECT_EQ(triangles().size(), 10u);
    EXPECT_EQ(smooth_totals().mode3, 8u);
}

TEST_F(Smoothing, ARigidCopyHitsTheStoreAndANonUniformScaleNeverUsesIt) {
    smooth_set_mode(1);
    octahedron();
    cmd(0x1C, {fx(0.5), 0, 0});
    octahedron();
    SmoothTotals t = smooth_totals();
    EXPECT_EQ(t.misses, 8u);
    EXPECT_EQ(t.hits, 8u);
    EXPECT_EQ(triangles().size(), 64u);
    cmd(0x15);
    cmd(0x1B, {fx(2), fx(1), fx(1)});
    octahedron();
    t = smooth_totals();
    EXPECT_EQ(t.hits + t.misses, 16u) << "the scaled model does not look in the store";
    EXPECT_EQ(t.live, 8u);
    EXPECT_EQ(t.nonsim, 8u);
    EXPECT_EQ(triangles().size(), 96u) << "but it is still smoothed";
}

TEST_F(Smoothing, ChangingTheLevelEmptiesTheStore) {
    smooth_set_mode(2);
    octahedron();
    EXPECT_EQ(smooth_totals().entries, 8u);
    smooth_set_mode(3);
    EXPECT_EQ(smooth_totals().entries, 0u);
}

TEST_F(Smoothing, TheCensusAndCountersReportTheFrameJustDrawn) {
    EXPECT_IN_FRESH_PROCESS([this](Checks& c) {
        env_set("VORNAX_SMOOTH_CENSUS", "1");
        env_set("VORNAX_SMOOTH_COUNTERS", "1");
        smooth_frame_step();  // the census switch is looked at once a frame
        smooth_set_mode(1);
        octahedron();
        StreamCapture err;
        smooth_frame_step();
        const std::string text = err.text();
        // Twelve edges, each shared by two faces with the same corner normals.
        c.contains(text, " tris 8 (flat 0 curved 8 accepted 8) edges 12 shared 12 disagreeing 0 worst_turn 0.0000 worst_gap 0.0000\n",
                   "the census line");
        c.contains(text, " turnhist 0 0 0 0 0 0 gap_joint 0.0000 gap_crease 0.0000\n", "the turn line");
        c.contains(text, " edgelen 0 24 0 0 0 0 0 0 0 0 0 0\n", "edge lengths of sqrt 2");
        c.contains(text, " acceptlen 0 24 0 0 0 0 0 0 0 0 0 0\n", "all of them accepted");
        c.contains(text, " radius 0 24 0 0 0 0 0 0 0 0 0 0\n", "radius 1");
        c.contains(text, " in 8 out 32 sub 8 | flat 0 nonrm 0 rad 0 edge 0 w 0 mode3 0 ortho 0 | TOTin 8 TOTout 32\n",
                   "the counters");
        c.contains(text, " hits 0 misses 8 entries 8 ", "the store line");
    });
}

// The cross-check of the store against a fresh patch and the timing line:
// a rigid model drawn from the store lies where the fresh patch does, and
// both levels agree.
// The two switches are read once, at the engine's first frame (in set-up).
class SmoothingChecks : public Smoothing {
protected:
    void SetUp() override {
        env_set("VORNAX_SMOOTH_ABDIFF", "1");
        env_set("VORNAX_SMOOTH_PROF", "1");
        Smoothing::SetUp();
    }
    void TearDown() override {
        Smoothing::TearDown();
        env_unset("VORNAX_SMOOTH_ABDIFF");
        env_unset("VORNAX_SMOOTH_PROF");
    }
};

TEST_F(SmoothingChecks, TheStoreCrossCheckAndTheTimingLineReportTheFrameJustDrawn) {
    EXPECT_IN_FRESH_PROCESS([this](Checks& c) {
        smooth_set_mode(1);
        octahedron();
        StreamCapture err;
        smooth_frame_step();
        const std::string text = err.text();
        std::smatch m;
        const bool ab = std::regex_search(
            text, m,
            std::regex(R"(\[smoothab\] f\d+ tris 8 verdict-disagree 0 worst_dev (\S+) view units \((\S+) of the longest edge\)\n)"));
        c.expect(ab, "the cross-check line in:\n" + text);
        if (!ab) return;
        c.expect(std::stod(m[1].str()) < 1e-4 && std::stod(m[2].str()) < 1e-4, "a rigid copy lies on the fresh patch: " + m[0].str());
        c.expect(std::regex_search(text, std::regex(R"(\[smoothprof\] f\d+ policy \S+ ms \(8\) maths \S+ ms \(8\) sink \S+ ms \(8\) \| TOT policy )")),
                 "the timing line counts the eight faces in each step:\n" + text);
    });
}

TEST(SmoothLevel, TheEdgeAndRadiusLimitsRefuseCurvedTriangles) {
    struct Case {
        float scale;     // of the unit triangle's positions
        float max_edge;  // 0: no limit
        float max_radius;
        int n, reason;
    } cases[] = {
        {1, 0, 128, 8, 0},       // radius 1: smoothed at level 3
        {12, 10, 128, 1, 4},     // a 12 x sqrt 2 edge over a limit of 10
        {200, 0, 128, 1, 5},     // radius 200 over the default 128
        {200, 0, 0, 8, 0},       // no radius limit
    };
    for (const Case& c : cases) {
        SmoothCorner k[3] = {{c.scale, 0, 0, 1, 0, 0, 0, 0, 0}, {0, c.scale, 0, 0, 1, 0, 0, 0, 0}, {0, 0, c.scale, 0, 0, 1, 0, 0, 0}};
        SmoothParams p;
        p.level = 3;
        p.max_edge = c.max_edge;
        p.max_radius = c.max_radius;
        int reason = -1;
        EXPECT_EQ(smooth_level(k, p, &reason), c.n) << c.scale;
        EXPECT_EQ(reason, c.reason) << c.scale;
    }
    SmoothCorner flat[3] = {{0, 0, 0, 0, 0, 1, 0, 0, 0}, {1, 0, 0, 0, 0, 1, 0, 0, 0}, {0, 1, 0, 0, 0, 1, 0, 0, 0}};
    SmoothParams p;
    p.level = 1;
    int reason = 0;
    EXPECT_EQ(smooth_level(flat, p, &reason), 1);
    EXPECT_EQ(reason, 3);
    p.level = 0;
    EXPECT_EQ(smooth_level(flat, p, &reason), 1);
    EXPECT_EQ(reason, 1);
}

}  // namespace
