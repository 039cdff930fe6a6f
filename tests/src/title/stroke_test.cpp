// Strokes over hand-worked tables: step limits, the straight-run merge, a full
// stroke, negative angles, removal and simplification, copies of a range,
// lengths in 1/64 units, bounds, and the nearest- and extreme-point searches.
#include <gtest/gtest.h>

#include <vector>

#include "src/title/stroke.h"
#include "tests/src/title/title_fixture.h"

using namespace title;

namespace {

using title_fixture::TitleTest;
using StrokeTest = TitleTest;

using title_fixture::U;

// Copies the x values of the points in use. It suits flat strokes, since a spatial stroke leaves
// xs null.
std::vector<fx32> xs_of(const Stroke* s) { return std::vector<fx32>(s->xs.get(), s->xs.get() + s->count); }

// A 3-4-5 triangle gives 5 * 64 = 320. A full turn is 65536 heading units, with 0 along +y and
// growing towards -x: -x is a quarter turn, 0x4000, and +x is three quarters, 0xC000.
TEST_F(StrokeTest, SegmentLengthsCountIn64thsAndHeadingsTurnFromTheYAxis) {
    EXPECT_EQ(stroke_segment_length(U, 0), 64u);
    EXPECT_EQ(stroke_segment_length(3 * U, 4 * U), 320u);
    EXPECT_EQ(stroke_segment_length(0, 0), 0u);
    EXPECT_EQ(stroke_heading(0, U), 0);
    EXPECT_EQ(stroke_heading(U, 0), 0xC000);
    EXPECT_EQ(stroke_heading(-U, 0), 0x4000);
}

// The distance is measured from the last point kept, not from the last one offered. After 1 * U
// and 6 * U are refused, 3 * U is still compared with 0 and passes.
TEST_F(StrokeTest, AppendHonoursTheStepLimits) {
    struct Row {
        fx32 x;
        s32 min, max;
        u32 taken;
        u16 count;
    };
    // Both limits are inclusive. A negative value in either one switches off the whole distance
    // check, which is how a jump of 97 and then a repeat of the same point get in.
    const Row rows[] = {
        {0, 2, 5, 1, 1},          // the first point: always
        {1 * U, 2, 5, 0, 1},      // closer than the minimum
        {6 * U, 2, 5, 0, 1},      // farther than the maximum
        {3 * U, 2, 5, 1, 2},
        {100 * U, -1, 5, 1, 3},   // a negative limit accepts at once
        {100 * U, 0, -1, 1, 4},
        {105 * U, 5, 5, 1, 5},    // exactly on both limits
    };
    Stroke* s = Stroke::New(Stroke::kFlat, 16, false);
    ASSERT_NE(s, nullptr);
    int n = 0;
    for (const Row& r : rows) {
        // The last argument, the merge angle, is -1, so no points merge and the count rises by one
        // with each point taken.
        EXPECT_EQ(s->Append(r.x, static_cast<fx32>(n * U * 0), r.min, r.max, -1), r.taken) << "row " << n;
        EXPECT_EQ(s->count, r.count) << "row " << n;
        ++n;
    }
    const std::vector<fx32> want = {0, 3 * U, 100 * U, 100 * U, 105 * U};
    EXPECT_EQ(xs_of(s), want);
    Stroke::Delete(s);
}

// When a new point continues the line within the given angle, the point between is dropped. Append
// still returns 1, because the new point was taken, while the count stays at 2.
TEST_F(StrokeTest, CollinearPointsMergeIntoTheFirstAndTheNewest) {
    Stroke* s = Stroke::New(Stroke::kFlat, 8, false);
    for (fx32 x : {0, 10 * U, 20 * U}) EXPECT_EQ(s->Append(x, 0, 0, 100, 1), 1u);
    ASSERT_EQ(s->count, 2);
    EXPECT_EQ(xs_of(s), (std::vector<fx32>{0, 20 * U}));
    EXPECT_EQ(s->lengths[1], 20u * 64);  // re-measured from the first point
    // The first point has no segment leading to it and carries the heading of the one that
    // follows.
    EXPECT_EQ(s->headings[0], s->headings[1]);
    // A turn of more than the angle keeps the corner.
    EXPECT_EQ(s->Append(20 * U, 10 * U, 0, 100, 1), 1u);
    // The turn here is 90 degrees against a limit of 1, so the point at 20 * U stays as a corner.
    EXPECT_EQ(s->count, 3);
    Stroke::Delete(s);
}

// These points lie on one line and would merge under an angle of 0 or more. Once the three places
// are taken Append refuses, and negative limits lift the distance check but not the capacity.
TEST_F(StrokeTest, NegativeAngleKeepsEveryPointAndAFullStrokeRefuses) {
    Stroke* s = Stroke::New(Stroke::kFlat, 3, true);
    for (fx32 x : {0, 1 * U, 2 * U}) EXPECT_EQ(s->Append(x, 0, 0, 100, -1), 1u);
    EXPECT_EQ(s->count, 3);
    EXPECT_EQ(s->Append(3 * U, 0, 0, 100, -1), 0u);
    EXPECT_EQ(s->Append(3 * U, 0, -1, -1, -1), 0u);  // even with negative limits
    EXPECT_EQ(xs_of(s), (std::vector<fx32>{0, U, 2 * U}));
    EXPECT_EQ(s->TotalLength(), 128u);
    Stroke::Delete(s);
}

// The turn at i is headings[i] - headings[i - 1], read as a signed 16-bit value so that it wraps
// through 0. One degree is 65536 / 360, about 182 units.
TEST_F(StrokeTest, IsStraightComparesTheSignedTurn) {
    // Headings set by hand: 0, 0, +100 (0.55 degrees), -100 (a turn of -200 through 0),
    // then half a turn.
    Stroke* s = Stroke::New(Stroke::kFlat, 8, false);
    // The count is set by hand along with the headings, because IsStraight refuses an index at or
    // past it.
    s->count = 5;
    const u16 h[5] = {0, 0, 100, 0xFF9C, 0x7F9C};
    for (int i = 0; i < 5; ++i) s->headings[i] = h[i];
    EXPECT_EQ(Stroke::IsStraight(s, 1, 10), 0u);   // i < 2
    EXPECT_EQ(Stroke::IsStraight(s, 2, 1), 1u);    // 100 < 182
    EXPECT_EQ(Stroke::IsStraight(s, 3, 1), 0u);    // -200: more than a degree
    EXPECT_EQ(Stroke::IsStraight(s, 3, 2), 1u);    // 200 < 364
    // 0x7F9C - 0xFF9C wraps to 0x8000, which is 180 degrees and just over the limit of 179.
    EXPECT_EQ(Stroke::IsStraight(s, 4, 179), 0u);
    EXPECT_EQ(Stroke::IsStraight(s, 2, -1), 0u);
    EXPECT_EQ(Stroke::IsStraight(s, 5, 90), 0u);   // past the count
    Stroke::Delete(s);
}

// Removing a point moves the next one into its index, and the walk then goes on to the following
// index. With five points on a line, U goes, 2 * U slides into its place unexamined, and 3 * U
// goes next.
TEST_F(StrokeTest, SimplifySkipsThePointThatMovedDown) {
    const fx32 xs[5] = {0, U, 2 * U, 3 * U, 4 * U};
    const fx32 ys[5] = {0, 0, 0, 0, 0};
    const u32 values[5] = {10, 11, 12, 13, 14};
    Stroke* s = Stroke::FromInts(5, xs, ys, values);
    ASSERT_NE(s, nullptr);
    s->Simplify(1);
    EXPECT_EQ(xs_of(s), (std::vector<fx32>{0, 2 * U, 4 * U}));
    // The values move together with their points, so 2 * U keeps its 12, and the lengths are
    // measured again across the gap: 2 * 64 = 128.
    EXPECT_EQ(s->values[1], 12u);
    EXPECT_EQ(s->lengths[1], 128u);
    EXPECT_EQ(s->lengths[2], 128u);
    s->Remove(7);  // outside: nothing
    s->Remove(2);  // the last point: no move
    EXPECT_EQ(s->count, 2);
    Stroke::Delete(s);
}

// Both ends of the range are included. The copy has room for exactly its own points, so Append
// refuses it even with negative limits.
TEST_F(StrokeTest, CopyRangeHasExactCapacityAndIsReMeasured) {
    const u8 xs[5] = {0, 10, 20, 20, 5};
    const u8 ys[5] = {0, 0, 0, 30, 30};
    Stroke* s = Stroke::FromBytes(5, xs, ys, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->xs[1], 10 * U);
    Stroke* all = s->CopyRange(0, s->count - 1u);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->capacity, all->count);
    EXPECT_EQ(all->Append(0, 0, -1, -1, -1), 0u);
    Stroke* mid = s->CopyRange(2, 4);
    ASSERT_NE(mid, nullptr);
    EXPECT_EQ(mid->count, 3);
    // The copy's first point no longer has a segment leading to it, so its length is 0 whatever it
    // was in the source.
    EXPECT_EQ(mid->lengths[0], 0u);
    EXPECT_EQ(mid->lengths[1], 30u * 64);
    // The extremes are stored as indexes counted from the start of the copy. Its points are (20,
    // 0), (20, 30) and (5, 30).
    EXPECT_EQ(mid->max_y, 1);  // the first of the two maxima
    EXPECT_EQ(mid->min_x, 2);
    EXPECT_EQ(mid->max_x, 0);  // 20 at 0 and 1: the first
    // A range that ends past the last point, or ends before it starts, gives null.
    EXPECT_EQ(s->CopyRange(3, 5), nullptr);
    EXPECT_EQ(s->CopyRange(3, 2), nullptr);
    Stroke::Delete(mid);
    Stroke::Delete(all);
    Stroke::Delete(s);
}

// Distances are taken in three axes. A limit of -1 means none, and a search that finds nothing
// returns -1 and leaves the distance output as it was.
TEST_F(StrokeTest, NearestSearchesKeepTheFirstTieAndHonourTheLimit) {
    auto* p = make<Vec3>(4);
    p[0] = {0, 0, 0};
    p[1] = {10 * U, 0, 0};
    p[2] = {0, 10 * U, 0};
    p[3] = {3 * U, 4 * U, 0};
    const Vec3 probe{0, 0, 5 * U};
    s32 d = -7;
    EXPECT_EQ(Points::Nearest(p, 4, &probe, -1, &d), 0);
    EXPECT_EQ(d, 5 * U);
    const Vec3 at{3 * U, 4 * U, 0};
    EXPECT_EQ(Points::Nearest(p, 4, &at, 0, &d), 3);  // limit 0: an exact hit
    EXPECT_EQ(d, 0);
    // One fixed-point step off p[3] is already too far for a limit of 0.
    const Vec3 near{3 * U, 4 * U + 1, 0};
    d = -7;
    EXPECT_EQ(Points::Nearest(p, 4, &near, 0, &d), -1);
    EXPECT_EQ(d, -7);
    const Vec3 middle{6 * U, 6 * U, 0};  // p1 and p2 equally far: the first
    // Searching three points leaves out p[3], which would be nearer than p1 and p2.
    EXPECT_EQ(Points::Nearest(p, 3, &middle, -1, nullptr), 1);
    EXPECT_EQ(Points::Nearest(p, 0, &middle, -1, &d), -1);

    const fx32 xs[3] = {0, 8 * U, 8 * U};
    const fx32 ys[3] = {0, 0, 6 * U};
    EXPECT_EQ(Values::Nearest2D(xs, ys, 3, 8 * U, 5 * U, -1, &d), 2);
    EXPECT_EQ(d, U);
    // Points 1 and 2 are both 3 * U away. The limit is inclusive and the first one wins; one step
    // less and neither qualifies.
    EXPECT_EQ(Values::Nearest2D(xs, ys, 3, 8 * U, 3 * U, 3 * U, &d), 1);  // on the limit
    EXPECT_EQ(Values::Nearest2D(xs, ys, 3, 8 * U, 3 * U, 3 * U - 1, &d), -1);
}

// The results are indexes, not values, and a tie goes to the lower index: x is 1 at both 1 and 2,
// and y is 9 at both.
TEST_F(StrokeTest, ExtremesTakeTheFirstOccurrence) {
    auto* p = make<Vec3>(4);
    p[0] = {5, 5, 5};
    p[1] = {1, 9, 5};
    p[2] = {1, 9, -2};
    p[3] = {9, 0, 7};
    s32 lx = -1, hx = -1, ly = -1, hy = -1, lz = -1, hz = -1;
    Points::Extremes(p, 4, &lx, &hx, &ly, &hy, &lz, &hz);
    EXPECT_EQ(lx, 1);
    EXPECT_EQ(hx, 3);
    EXPECT_EQ(ly, 3);
    EXPECT_EQ(hy, 1);
    EXPECT_EQ(lz, 2);
    EXPECT_EQ(hz, 3);
    // Each output may be null when the caller does not need it.
    Points::Extremes(p, 4, nullptr, nullptr, nullptr, nullptr, nullptr, &hz);
    const s32 v[5] = {3, -1, 4, -1, 4};
    s32 lo = -1, hi = -1;
    Values::Extremes(v, 5, &lo, &hi);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 2);
}

// A spatial stroke keeps its points in one array of vectors and leaves xs null. Append takes the
// same arguments as for a flat stroke: x, y, the two limits and the angle.
TEST_F(StrokeTest, SpatialStrokesAppendAndMeasureInThreeAxes) {
    Stroke* s = Stroke::New(Stroke::kSpatial, 4, false);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->xs.raw, 0u);
    EXPECT_EQ(s->Append(0, 0, 0, 10, 5), 1u);
    EXPECT_EQ(s->Append(3 * U, 4 * U, 0, 10, 5), 1u);
    EXPECT_EQ(s->lengths[1], 320u);
    EXPECT_EQ(s->points[1].y, 4 * U);
    s->Remove(0);
    // Removing the first point moves the second one down into its place.
    EXPECT_EQ(s->points[0].x, 3 * U);
    Stroke::Delete(s);
}

}  // namespace
