// The ending flight's path follower against a B-spline evaluated by the
// Cox-de Boor recursion over the clamped knot vector: the five cases in their
// order, the shortest path of five segments, a path without a terminating
// record stopping at the table's end, speeds that round to no advance, and the
// flight phase carrying the player along the path until it stays at its end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "hosting/models/model_seats.h"
#include "src/player/player.h"
#include "src/player/player_event_services.h"
#include "tests/support/game_data_fixture.h"

namespace {
// Exactly the records of the test's table, bound as the game's ending path.
std::vector<s16> g_path;
TestGameData g_path_data;

struct Point {
    int speed, x, y, z;
};
void set_path(const std::vector<Point>& points) {
    g_path.clear();
    for (const Point& p : points) g_path.insert(g_path.end(), {s16(p.speed), s16(p.x), s16(p.y), s16(p.z)});
    g_path.shrink_to_fit();
    g_path_data.clear();
    if (!g_path.empty()) g_path_data.bind("player.ending_path", g_path.data(), g_path.size() * sizeof(s16));
}

// The basis function i of degree k at u over the knots (Cox-de Boor); the
// last knot span is closed on the right.
double basis(const std::vector<double>& knots, int i, int k, double u) {
    if (k == 0) {
        const bool last = knots[i + 1] == knots.back() && u == knots.back();
        return (knots[i] <= u && u < knots[i + 1]) || (last && knots[i] < knots[i + 1]) ? 1.0 : 0.0;
    }
    double a = 0, b = 0;
    if (knots[i + k] != knots[i]) a = (u - knots[i]) / (knots[i + k] - knots[i]) * basis(knots, i, k - 1, u);
    if (knots[i + k + 1] != knots[i + 1])
        b = (knots[i + k + 1] - u) / (knots[i + k + 1] - knots[i + 1]) * basis(knots, i + 1, k - 1, u);
    return a + b;
}

// The point of a path of `segments` segments at segment j, fraction t / 4096,
// in Fix12.
Vec3 reference(const std::vector<Point>& pts, int segments, int j, int t) {
    std::vector<double> knots;
    for (int i = 0; i < 3; ++i) knots.push_back(0);
    for (int i = 0; i <= segments; ++i) knots.push_back(i);
    for (int i = 0; i < 3; ++i) knots.push_back(segments);
    const double u = j + t / 4096.0;
    double s[3] = {0, 0, 0};
    for (int i = 0; i < segments + 3; ++i) {
        const double w = basis(knots, i, 3, u);
        s[0] += w * pts[i].x;
        s[1] += w * pts[i].y;
        s[2] += w * pts[i].z;
    }
    return Vec3{s32(std::lround(s[0] * 4096)), s32(std::lround(s[1] * 4096)), s32(std::lround(s[2] * 4096))};
}

struct EndingPlayerBlock {
    alignas(8) u8 bytes[kPlayerBlockBytes];
};
EndingPlayerBlock g_ending_block;

class Ending : public testing::Test {
protected:
    static void SetUpTestSuite() {
        model_table_seat();
        animated_model_tables_seat();
        shadow_model_table_seat();
        seat_model_tables();
    }
    void SetUp() override { std::memset(&g_ending_block, 0, sizeof g_ending_block); }
    void TearDown() override {
        g_path.clear();
        g_path_data.clear();
    }
    static Player* make() { return new (&g_ending_block) Player(); }
};

std::vector<Point> wavy(int n, int speed, int zero_at) {
    std::vector<Point> out;
    for (int i = 0; i < n; ++i)
        out.push_back({i == zero_at ? 0 : speed, 100 * i - 300, (i % 3) * 50 - 40, (i * i) % 7 * 60 - 200});
    return out;
}

// Runs the follower to its end: the cases in the order met and whether every
// point lies on the reference curve of `segments` segments.
struct Walk {
    std::vector<int> cases;
    int frames = 0;
    int worst = 0;
};
Walk walk(Player* p, const std::vector<Point>& pts, int segments) {
    Walk w;
    p->StartSpline();
    for (int guard = 0; guard < 100000; ++guard) {
        const int seg = p->mSplineSeg, t = p->mSplineT, c = p->mSplineCase;
        if (w.cases.empty() || w.cases.back() != c || seg != int(w.cases.size()) - 1) w.cases.push_back(c);
        Vec3 at;
        if (p->SplineStep(&at)) break;
        ++w.frames;
        const Vec3 ref = reference(pts, segments, seg, t);
        for (int k = 0; k < 3; ++k) {
            const int d = std::abs((&at.x)[k] - (&ref.x)[k]);
            if (d > w.worst) w.worst = d;
        }
    }
    return w;
}

TEST_F(Ending, TheFollowerRunsTheCasesInOrderOnTheCurve) {
    struct Case {
        const char* what;
        std::vector<Point> points;
        int segments;
        std::vector<int> cases;
    };
    const Case cases[] = {
        {"the shortest path: eight points, the terminator at record 5", wavy(8, 32000, 5), 5, {1, 2, 3, 4, 5}},
        {"a terminator two records after an interior start", wavy(11, 32000, 8), 8, {1, 2, 3, 3, 3, 3, 4, 5}},
        {"eight points without a terminator", wavy(8, 32000, -1), 5, {1, 2, 3, 4, 5}},
        {"twelve points without a terminator stop at the table's end", wavy(12, 32000, -1), 9,
         {1, 2, 3, 3, 3, 3, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_path(c.points);
        Player* p = make();
        const Walk w = walk(p, c.points, c.segments);
        EXPECT_EQ(w.cases, c.cases);
        EXPECT_EQ(w.frames, c.segments * 128 - 1) << "32 of 4096 a frame; the last step ends the path";
        // Each weight is off by at most a few 1/4096 from rounding.
        EXPECT_LE(w.worst, 12 * 800) << "the points lie on the B-spline";
    }
}

TEST_F(Ending, SpeedsThatRoundToNoAdvanceStandStill) {
    struct Case {
        int speed;
        int t_after;  // after 100 frames
    };
    const Case cases[] = {{-999, 0}, {-1, 0}, {0, 0}, {1, 0}, {999, 0}, {1000, 100}, {1999, 100}, {-1000, -100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        std::vector<Point> pts = wavy(8, 32000, 5);
        pts[0].speed = c.speed;
        set_path(pts);
        Player* p = make();
        p->StartSpline();
        Vec3 at;
        for (int i = 0; i < 100; ++i) ASSERT_EQ(p->SplineStep(&at), 0);
        EXPECT_EQ(p->mSplineSeg, 0);
        EXPECT_EQ(p->mSplineT, c.t_after);
    }
}

TEST_F(Ending, APathTooShortOrMissingEndsAtOnce) {
    for (int n : {0, 3}) {
        SCOPED_TRACE(n);
        set_path(wavy(n, 32000, -1));
        Player* p = make();
        p->StartSpline();
        Vec3 at{1, 2, 3};
        EXPECT_EQ(p->SplineStep(&at), 1);
    }
}

TEST_F(Ending, TheFlightCarriesThePlayerAlongThePathAndStaysAtItsEnd) {
    const std::vector<Point> pts = wavy(8, 32000, 5);
    set_path(pts);
    Player* p = make();
    p->mPhase = 2;
    p->mStep = 0;
    EXPECT_EQ(p->RunEndingPhase(), 1);
    EXPECT_EQ(p->mStep, 1);
    EXPECT_EQ(p->mBodyLift, -32 * 4096);
    EXPECT_EQ(p->position.x, pts[0].x * 4096) << "the path begins at its first point";
    EXPECT_EQ(p->position.y, pts[0].y * 4096);
    EXPECT_EQ(p->position.z, pts[0].z * 4096);
    int frames = 1;
    while (p->mStep == 1 && frames < 10000) {
        p->RunEndingPhase();
        ++frames;
    }
    EXPECT_EQ(p->mStep, 2);
    EXPECT_EQ(frames, 5 * 128);
    // A clamped curve ends at its last control point; the flight stops two
    // of the segment's 128 steps short of it.
    EXPECT_NEAR(p->position.x, pts[7].x * 4096, 6 * 4096);
    EXPECT_NEAR(p->position.z, pts[7].z * 4096, 6 * 4096);
    const Vec3 stayed = p->position;
    p->RunEndingPhase();
    EXPECT_EQ(p->position.x, stayed.x);
    EXPECT_EQ(p->position.z, stayed.z);
}

TEST_F(Ending, TheRunHandsOverToTheFlightInTheSameFrame) {
    set_path(wavy(8, 32000, 5));
    Player* p = make();
    static ModelAnim body;  // a body without an animation stands at its end
    body.ModelAnim::Construct();
    p->mBodyModels[0] = &body;
    p->mPhase = 1;
    p->mStep = 1;
    p->RunEndingPhase();
    EXPECT_EQ(p->mPhase, 2);
    EXPECT_EQ(p->mStep, 1) << "the flight's first step ran";
    EXPECT_EQ(p->mSplineCase, 1);
}

}  // namespace
