// The band renderer takes a triangle's weights e / A as float(double(e) x
// (1 / A)) when raster_weights_by_product says every weight it can meet is 0
// or of normal magnitude. Checked here against the quotient on every pixel of
// triangles of every scale the rule admits (screen-sized, tiny, sliver-thin,
// with vertex coordinates of few and of many fraction bits, near the origin
// and far from it), and the rule's answers on the cases it must refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "render/raster/raster_band.h"
#include "render/raster/raster_pixel.h"
#include "tests/support/raster_scene.h"

namespace weights {

FrameTriangle triangle(float x0, float y0, float x1, float y1, float x2, float y2) {
    FrameTriangle t{};
    const float xy[3][2] = {{x0, y0}, {x1, y1}, {x2, y2}};
    for (int k = 0; k < 3; ++k) {
        t.v[k].x = xy[k][0];
        t.v[k].y = xy[k][1];
    }
    t.face = 3;
    return t;
}

float area_of(const FrameTriangle& f) {
    float area = 0;
    raster_area_drawn(f, area);
    return area;
}

// Pixels of the box (at most `most` of them) whose product weight is not the
// quotient, as "x,y" of the first, or "".
std::string first_mismatch(const FrameTriangle& f, int most, long* checked) {
    const float A = area_of(f);
    const double inv = 1.0 / static_cast<double>(A);
    const FrameVertex &a = f.v[0], &b = f.v[1], &c = f.v[2];
    const float xs[3] = {a.x, b.x, c.x}, ys[3] = {a.y, b.y, c.y};
    const int x_lo = static_cast<int>(std::floor(std::fmin(a.x, std::fmin(b.x, c.x)))) - 1;
    const int y_lo = static_cast<int>(std::floor(std::fmin(a.y, std::fmin(b.y, c.y)))) - 1;
    const int x_hi = static_cast<int>(std::ceil(std::fmax(a.x, std::fmax(b.x, c.x)))) + 1;
    const int y_hi = static_cast<int>(std::ceil(std::fmax(a.y, std::fmax(b.y, c.y)))) + 1;
    int n = 0;
    for (int y = y_lo; y <= y_hi && n < most; ++y)
        for (int x = x_lo; x <= x_hi && n < most; ++x, ++n) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            for (int k = 0; k < 3; ++k) {
                const int j = (k + 1) % 3;
                // The band renderer's edge value of edge k (from vertex k to k + 1).
                const float r = (py - ys[k]) * (xs[j] - xs[k]);
                const float e = r - (px - xs[k]) * (ys[j] - ys[k]);
                const float quotient = e / A;
                const float product = static_cast<float>(static_cast<double>(e) * inv);
                ++*checked;
                if (std::memcmp(&quotient, &product, 4) != 0)
                    return std::to_string(x) + "," + std::to_string(y) + " edge " + std::to_string(k);
            }
        }
    return "";
}

TEST(RasterWeights, TheProductIsTheQuotientWheneverTheRuleAdmitsTheTriangle) {
    raster_scene::Random rng(20261219);
    struct Kind {
        const char* name;
        float centre, size;  // centre range and size of the triangles
        int fraction_bits;   // fraction bits of the vertex coordinates, -1 any
    } kinds[] = {
        {"screen-sized, any coordinates", 1368.0f, 200.0f, -1},
        {"small, any coordinates", 1368.0f, 3.0f, -1},
        {"sub-pixel slivers", 768.0f, 0.01f, -1},
        {"near the origin", 4.0f, 2.0f, -1},
        {"a few fraction bits", 1368.0f, 60.0f, 4},
        {"whole coordinates", 1368.0f, 60.0f, 0},
        {"far away", 3.0e6f, 300.0f, -1},
    };
    for (const Kind& kind : kinds) {
        long checked = 0, admitted = 0;
        for (int i = 0; i < 400; ++i) {
            float v[6];
            const float cx = rng.range(-kind.centre * 0.1f, kind.centre), cy = rng.range(-kind.centre * 0.1f, kind.centre);
            for (int k = 0; k < 3; ++k) {
                v[2 * k] = cx + rng.range(-kind.size, kind.size);
                v[2 * k + 1] = cy + rng.range(-kind.size, kind.size);
            }
            if (kind.fraction_bits >= 0)
                for (float& c : v) c = std::ldexp(std::round(std::ldexp(c, kind.fraction_bits)), -kind.fraction_bits);
            // Now and then a vertex exactly on a pixel centre's row or column,
            // so that edge values of 0 and of a few units of rounding occur.
            if (i % 5 == 0) v[0] = std::floor(v[0]) + 0.5f;
            if (i % 7 == 0) v[3] = std::floor(v[3]) + 0.5f;
            const FrameTriangle f = triangle(v[0], v[1], v[2], v[3], v[4], v[5]);
            float area;
            if (!raster_area_drawn(f, area) || !raster_weights_by_product(f, area)) continue;
            ++admitted;
            const std::string at = first_mismatch(f, 20000, &checked);
            ASSERT_EQ(at, "") << kind.name << ": triangle " << i;
        }
        EXPECT_GT(admitted, 200) << kind.name;
        EXPECT_GT(checked, 1000) << kind.name;
    }
}

TEST(RasterWeights, TheRuleRefusesWhatCouldGiveWeightsBelowTheNormalFloats) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        FrameTriangle f;
        bool admitted;
    } cases[] = {
        {"an ordinary triangle", triangle(10.25f, 20.5f, 300.0f, 40.125f, 120.0f, 380.75f), true},
        {"whole coordinates over the largest picture", triangle(0, 0, 1368, 0, 0, 768), true},
        {"a vertex at 1e-30 and a large area", triangle(1e-30f, 0, 500, 3, 7, 400), false},
        {"a vertex at 1e-30 and a small area", triangle(1e-30f, 0, 0.001f, 0.0005f, 0.0007f, 0.002f), false},
        {"a vertex of no fraction bits at 2^20 and fine ones", triangle(1048576.0f, 3, 1048576.5f, 0.0000001f, 1048577.0f, 9),
         true},
        {"a NaN coordinate", triangle(nan, 0, 10, 0, 0, 10), false},
        {"an infinite coordinate", triangle(inf, 0, 10, 0, 0, 10), false},
    };
    for (const Case& c : cases) {
        float area = 0;
        raster_area_drawn(c.f, area);
        EXPECT_EQ(raster_weights_by_product(c.f, area), c.admitted) << c.name;
        long checked = 0;
        if (c.admitted) EXPECT_EQ(first_mismatch(c.f, 200000, &checked), "") << c.name;
    }
}

}  // namespace weights
