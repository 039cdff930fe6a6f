// The drawing toy's elastic drawing set: loops against lines, the commit
// results up to the stroke limit, joins acting only for strokes after the
// first, the box bounce, replay by point times, attract snapping, the centre
// of the figure, prepared drawings past the set's limits refused, the three
// grab modes, and the rest reshaped by scale, turn and jitter.
#include <gtest/gtest.h>

#include <vector>

#include "src/title/camera.h"
#include "src/title/drawing_set.h"
#include "src/title/title_screen_services.h"
#include "tests/src/title/title_fixture.h"
#include "test_wraps.h"

namespace drawing_set_test {
// What the set hands the ribbon drawing, call by call.
struct RibbonCall {
    // Equals points.size(), because the wrapper copies exactly this many points.
    u32 count;
    std::vector<Vec3> points;
    // How far the last drawn point has slid, 4096 being all the way: the replay test expects 4096
    // for a whole stroke and 2048 for one caught halfway between two points.
    fx32 blend;
};
// Outlives a single test, so SetUp empties it, and a test that counts ribbons empties it again
// just before the draw it looks at.
std::vector<RibbonCall> g_ribbons;
}  // namespace drawing_set_test

// Noted on its way to the 3D layer's own ribbon.
extern "C" void REAL_title_Ribbon_Draw(u32, const Vec3*, fx32, fx32);
// The points are copied here because the caller's array need only last for the call, while the
// tests read them afterwards. The width is passed on but not noted. The call still reaches the
// real ribbon, so drawing goes on as usual.
extern "C" void WRAP_title_Ribbon_Draw(u32 count, const Vec3* points, fx32 width, fx32 blend) {
    drawing_set_test::g_ribbons.push_back({count, std::vector<Vec3>(points, points + count), blend});
    REAL_title_Ribbon_Draw(count, points, width, blend);
}

namespace title {
namespace {

using title_fixture::U;
using drawing_set_test::g_ribbons;

// Gives a test a camera, parameters and constants from which make_set builds sets. Each test
// deletes the sets it makes; a test that needs other forces writes to *constants before calling
// make_set.
struct DrawingSetTest : title_fixture::TitleTest {
    TitleCamera* camera = nullptr;
    // On the engine's heap, as the set keeps 32-bit pointers to them.
    DrawingParams* params = nullptr;
    DrawingConstants* constants = nullptr;

    void SetUp() override {
        TitleTest::SetUp();
        params = make<DrawingParams>();
        constants = make<DrawingConstants>();
        *params = DrawingParams{U, 0, 1, 64, -1, 0, -1, 0x400};
        *constants = DrawingConstants{0x800, 0x100, 0x200, 0x80, 0x800, 0x100};
        camera = TitleCamera::New();
        ASSERT_NE(camera, nullptr);
        // This distance fixes the depth of the screen plane: the centre test expects z = -16 * U
        // from a set without strokes.
        camera->distance = 16 * U;
        g_ribbons.clear();
    }
    // The caller owns the set and must hand it to DrawingSet::Delete. FitBox runs here so that
    // box_min and box_max are ready before a test calls Step or Drag, which hold points inside
    // them. The null check is an EXPECT because gtest's ASSERT macros only work in functions
    // returning void.
    DrawingSet* make_set(u32 strokes, u32 points) {
        DrawingSet* set = DrawingSet::New(strokes, points, 64, camera, params, constants);
        EXPECT_NE(set, nullptr);
        set->FitBox();
        return set;
    }
    // A drawing of pixel-byte strokes, each point a frame later than the last.
    static bool load(DrawingSet* set, const std::vector<std::vector<std::pair<u8, u8>>>& strokes) {
        // The strokes are flattened into one run of x, y and time values; only the lengths tell
        // where one stroke ends and the next begins, so the order of the pushes must match the
        // order of the lengths.
        std::vector<u16> lengths;
        std::vector<u8> xs, ys;
        std::vector<u32> values;
        for (const auto& s : strokes) {
            lengths.push_back(static_cast<u16>(s.size()));
            for (const auto& [x, y] : s) {
                xs.push_back(x), ys.push_back(y);
                // The size is read before the push and keeps counting across strokes, so strokes
                // of three and two points get the times 10, 20, 30 and 40, 50. The replay and
                // total time tests rely on these numbers.
                values.push_back(10 * static_cast<u32>(values.size() + 1));
            }
        }
        return set->Load(static_cast<u32>(lengths.size()), lengths.data(), xs.data(), ys.data(),
                                values.data(), 1);
    }
};

// The gap between the ends is weighed against the stroke's length. The square runs 40 + 40 + 40 +
// 36 = 156 pixels, a quarter of which is 39, and its gap is 4, so it closes. The hook runs 120, a
// quarter is 30, and its gap of 40 keeps it open.
TEST_F(DrawingSetTest, AStrokeWhoseEndsNearlyMeetIsALoopAndAStraightLineIsNot) {
    struct Case {
        const char* what;
        std::vector<std::pair<u8, u8>> points;
        u32 flags;
    };
    const Case cases[] = {
        {"square whose end stops 4 pixels short", {{100, 100}, {140, 100}, {140, 140}, {100, 140}, {100, 104}},
         Chain::kOwnsParticles | Chain::kClosed},
        {"straight line", {{40, 50}, {80, 50}, {120, 50}, {160, 50}}, Chain::kOwnsParticles},
        {"hook whose gap is past a quarter of its length", {{40, 40}, {80, 40}, {80, 80}, {40, 80}},
         Chain::kOwnsParticles},
    };
    for (const Case& c : cases) {
        DrawingSet* set = make_set(4, 64);
        ASSERT_TRUE(load(set, {c.points})) << c.what;
        ASSERT_EQ(set->stroke_count, 1u);
        EXPECT_EQ(set->chains[0]->flags, c.flags) << c.what;
        // A closed chain has one more spring, from its last point back to its first: the
        // five-point square has five springs, the four-point line three.
        EXPECT_EQ(set->chains[0]->SpringCount(),
                  c.flags & Chain::kClosed ? c.points.size() : c.points.size() - 1)
            << c.what;
        DrawingSet::Delete(set);
    }
}

// Commit's answer tells the caller how things stand: 1 means the stroke was taken and there is
// room for more, 2 that it was taken and filled the last place, 0 that nothing was taken.
TEST_F(DrawingSetTest, CommitsUpToTheLimitAnswerOneThenTwoThenZeroKeepingTheRecording) {
    DrawingSet* set = make_set(2, 64);
    const u32 want[] = {1, 2, 0};
    for (u32 stroke = 0; stroke < 3; ++stroke) {
        for (s32 i = 0; i < 4; ++i) EXPECT_EQ(set->Record(20 + 10 * i, 30 + 40 * stroke, i), 1u);
        EXPECT_EQ(set->Commit(), want[stroke]) << "commit " << stroke;
    }
    EXPECT_EQ(set->stroke_count, 2u);
    EXPECT_EQ(set->recording->count, 4u) << "the refused commit keeps the recording";
    // Two committed strokes of four points make 8; the other 4 belong to the refused recording,
    // which still counts towards the point limit.
    EXPECT_EQ(set->points_in_use, 12u);
    EXPECT_EQ(set->TotalPoints(), 12u);
    // A point closer than the minimum step is refused; an empty recording commits nothing.
    EXPECT_EQ(set->Record(50, 150, 9), 1u);
    EXPECT_EQ(set->Record(50, 150, 9), 0u);
    DrawingSet::Delete(set);

    DrawingSet* small = make_set(2, 3);
    EXPECT_EQ(small->Commit(), 0u);
    for (s32 i = 0; i < 3; ++i) EXPECT_EQ(small->Record(10 + 10 * i, 10, 0), 1u);
    // x = 60 lies 30 pixels from the last point, so the minimum step is not what stops it. The
    // answer 2 sets a full set apart from the 0 given for a point that is too close.
    EXPECT_EQ(small->Record(60, 10, 0), 2u) << "the point limit is reached";
    DrawingSet::Delete(small);
}

TEST_F(DrawingSetTest, JoinSpringsActOnlyForStrokesAfterTheFirst) {
    // Stroke 0's ends lie nearest stroke 1's middle; stroke 1's ends lie
    // nearest stroke 0's middle, so each stroke's own ends are joined only by
    // its own join springs.
    const std::vector<std::vector<std::pair<u8, u8>>> drawing = {
        {{60, 60}, {100, 60}, {140, 60}, {180, 60}, {220, 60}},
        {{140, 70}, {140, 110}, {140, 150}},
    };
    // Builds a fresh set for each stiffness and disturbs it in the same way, so any difference
    // between the two results comes from the join springs alone. The ends are copied out before
    // the set is deleted.
    auto run = [&](fx32 join_k) {
        constants->join_k = join_k;
        DrawingSet* set = make_set(4, 64);
        EXPECT_TRUE(load(set, drawing));
        DrawingSet::Settle(set);
        EXPECT_EQ(set->start_target_stroke[0], 1);
        EXPECT_EQ(set->start_target_stroke[1], 0);
        EXPECT_EQ(set->start_target_point[1], 2) << "stroke 1 starts nearest stroke 0's middle";
        // Both strokes' first points pulled away from where the joins hold them.
        set->current[0][0].x -= 4 * U;
        set->current[1][0].y += 4 * U;
        set->Step(0);
        const std::pair<Vec3, Vec3> ends{set->current[0][0], set->current[1][0]};
        DrawingSet::Delete(set);
        return ends;
    };
    const auto without = run(0);
    const auto with = run(0x4000);
    EXPECT_EQ(with.first.x, without.first.x) << "the first stroke's join does not act";
    EXPECT_EQ(with.first.y, without.first.y);
    EXPECT_NE(with.second.y, without.second.y) << "the second stroke's join pulls its end back";
}

// With all constants zero no spring or damping force acts, so a particle that stays inside the box
// moves by exactly its velocity in one step. That makes the third case a plain check of position
// plus velocity.
TEST_F(DrawingSetTest, AParticlePastTheBoxStopsOnItsEdgeAndBouncesWithAQuarterOfItsSpeed) {
    *constants = DrawingConstants{0, 0, 0, 0, 0, 0};
    DrawingSet* set = make_set(2, 64);
    ASSERT_TRUE(load(set, {{{128, 96}, {160, 96}}}));
    DrawingSet::Settle(set);
    ASSERT_LT(set->box_min.x, set->box_max.x);
    ASSERT_LT(set->box_min.y, set->box_max.y);
    struct Case {
        fx32 vx, vy;
        bool past_x, past_y;
    };
    const Case cases[] = {{0x7fff0000 / 4096 * 8, 0, true, false}, {0, -0x7f000000 / 4096 * 8, false, true},
                          {4096, 4096, false, false}};
    for (const Case& c : cases) {
        Particle* p = set->chains[0]->particles[0];
        *p->position = set->current[0][1];
        // Position and velocity are both set anew for each case, so the bounce of the case before
        // does not carry over.
        p->velocity = Vec3{c.vx, c.vy, 0};
        const Vec3 before = *p->position;
        set->Step(0);
        if (c.past_x) {
            EXPECT_EQ(p->position->x, set->box_max.x);
            // The speed kept is 1000/4096, about 0.244, with 2048 added to round. For vx = 4194176
            // the result is -1023969. The product passes 32 bits, hence the widening to s64 before
            // multiplying.
            EXPECT_EQ(p->velocity.x, static_cast<fx32>((static_cast<s64>(-c.vx) * 1000 + 2048) >> 12));
        } else {
            EXPECT_EQ(p->position->x, before.x + c.vx);
        }
        if (c.past_y) {
            EXPECT_EQ(p->position->y, set->box_min.y);
            EXPECT_EQ(p->velocity.y, static_cast<fx32>((static_cast<s64>(-c.vy) * 1000 + 2048) >> 12));
        } else {
            EXPECT_EQ(p->position->y, before.y + c.vy);
        }
    }
    DrawingSet::Delete(set);
}

// Replay keeps its place in the set and moves on from there, so the times in the table must rise.
// It answers 0 while a stroke is under way, 1 on the call that ends a stroke with another to
// follow, and 2 once the last stroke is done.
TEST_F(DrawingSetTest, ReplayRevealsPointsByTheirTimesAndDrawsTheSlideOfTheLast) {
    DrawingSet* set = make_set(4, 64);
    EXPECT_EQ(set->Replay(1000), 2u) << "no strokes: finished at once";
    // Points at frames 10, 20, 30 (stroke 0) and 40, 50 (stroke 1).
    ASSERT_TRUE(load(set, {{{40, 40}, {80, 40}, {120, 40}}, {{40, 120}, {80, 120}}}));
    struct Step {
        u32 time;
        u32 result;
        s32 stroke, point;
        s16 blend;
    };
    // At time 45 stroke 1 is between its points at 40 and 50, so the blend is (45 - 40) / (50 -
    // 40) of 4096, or 2048. At 30 stroke 0 ends, and the place moves to point 0 of stroke 1 with a
    // full blend. At 50 the stroke index stands one past the last stroke and stays there.
    const Step steps[] = {
        {5, 0, 0, 0, 4096},   {10, 0, 0, 1, 0},    {15, 0, 0, 1, 2048}, {25, 0, 0, 2, 2048},
        {30, 1, 1, 0, 4096},  {39, 0, 1, 0, 4096}, {45, 0, 1, 1, 2048}, {50, 2, 2, 2, 4096},
        {60, 2, 2, 2, 4096},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(set->Replay(s.time), s.result) << "time " << s.time;
        EXPECT_EQ(set->replay_stroke, s.stroke) << "time " << s.time;
        EXPECT_EQ(set->replay_point, s.point) << "time " << s.time;
        EXPECT_EQ(set->replay_blend, s.blend) << "time " << s.time;
    }
    // Halfway through stroke 1's second point: stroke 0 whole, stroke 1's first point slid halfway.
    set->replay_stroke = 0, set->replay_point = 0;
    // After the rewind, the first call carries the replay past stroke 0, whose last time is 30,
    // and the second lands midway in stroke 1.
    set->Replay(35);
    set->Replay(45);
    g_ribbons.clear();
    set->Draw(U, 0x7fff, 31);
    ASSERT_EQ(g_ribbons.size(), 2u);
    EXPECT_EQ(g_ribbons[0].count, 3u);
    EXPECT_EQ(g_ribbons[0].blend, 4096);
    EXPECT_EQ(g_ribbons[1].count, 1u);
    EXPECT_EQ(g_ribbons[1].blend, 2048);
    DrawingSet::Delete(set);
}

TEST_F(DrawingSetTest, AttractWithASnapRadiusLargerThanTheFigureSnapsEveryParticle) {
    DrawingSet* set = make_set(4, 64);
    ASSERT_TRUE(load(set, {{{60, 60}, {100, 60}, {140, 60}}, {{60, 120}, {100, 120}}}));
    DrawingSet::Settle(set);
    const Vec3 point = set->current[0][1];
    // The point is the second particle's own position, so even a radius of 0 finds that one, at
    // distance zero. The answer is the number of particles snapped.
    EXPECT_EQ(set->Attract(&point, U, 0, 0, 0), 1u) << "only the particle on the point";
    // The radius now covers the whole figure, so the count is all 3 + 2 particles. Snapping also
    // clears their speed, or they would fly off the point on the next step.
    EXPECT_EQ(set->Attract(&point, U, 0x100000, 0x200000, 4096), 5u);
    for (u32 s = 0; s < 2; ++s)
        for (u32 j = 0; j < set->strokes[s]->count; ++j) {
            EXPECT_EQ(set->current[s][j].x, point.x);
            EXPECT_EQ(set->current[s][j].y, point.y);
            EXPECT_EQ(set->chains[s]->particles[j]->velocity.x, 0);
        }
    EXPECT_EQ(set->grab_point.x, point.x) << "blend 4096 moves the grab point onto it";
    DrawingSet::Delete(set);
}

TEST_F(DrawingSetTest, CentreTakesTheMiddleOfTheFigureTruncatedAndZeroWithoutStrokes) {
    DrawingSet* set = make_set(4, 64);
    // Filled with values that cannot be the answer, to show that Centre writes its result even
    // when there are no strokes.
    Vec3 out{99, 99, 99};
    set->Centre(&out);
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.y, 0);
    EXPECT_EQ(out.z, -16 * U) << "the depth of the screen origin";
    ASSERT_TRUE(load(set, {{{10, 10}, {20, 10}}, {{10, 30}, {20, 30}}}));
    // The figure after the physics moved it: x from -3 to 8, y from 2 to 5.
    set->current[0][0] = Vec3{-3, 4, 0};
    set->current[0][1] = Vec3{1, 2, 0};
    set->current[1][0] = Vec3{8, 5, 0};
    set->current[1][1] = Vec3{0, 3, 0};
    set->Centre(&out);
    // The middle is taken between the extremes, not as an average of the points: (-3 + 8) / 2 =
    // 2.5 gives 2, whereas the four x values average 1.5. Likewise (2 + 5) / 2 = 3.5 gives 3 for
    // y.
    EXPECT_EQ(out.x, 2);
    EXPECT_EQ(out.y, 3);
    // The sum of the last point time of each stroke: 20 for the first and 40 for the second.
    EXPECT_EQ(set->TotalTime(), 20u + 40u);
    DrawingSet::Delete(set);
}

TEST_F(DrawingSetTest, APreparedDrawingPastTheSetsLimitsIsRefusedAndLeavesItEmpty) {
    DrawingSet* set = make_set(2, 6);
    // A valid drawing goes in first, so the zero counts after a refusal show that the old strokes
    // were cleared too. The accepted case comes last and shows that a set still takes a drawing
    // after refusing some.
    ASSERT_TRUE(load(set, {{{10, 10}, {20, 10}}}));
    struct Case {
        const char* what;
        std::vector<std::vector<std::pair<u8, u8>>> drawing;
        bool taken;
    };
    const Case cases[] = {
        {"three strokes for two", {{{1, 1}, {9, 9}}, {{1, 1}, {9, 9}}, {{1, 1}, {9, 9}}}, false},
        {"seven points for six", {{{1, 1}, {9, 9}, {20, 20}, {30, 30}}, {{1, 1}, {9, 9}, {20, 20}}}, false},
        {"six points exactly", {{{1, 1}, {9, 9}, {20, 20}}, {{1, 1}, {9, 9}, {20, 20}}}, true},
    };
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        EXPECT_EQ(load(set, c.drawing), c.taken) << c.what;
        EXPECT_EQ(set->stroke_count, c.taken ? c.drawing.size() : 0u) << c.what;
        EXPECT_EQ(set->points_in_use, c.taken ? 6u : 0u) << c.what;
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[title] drawing set: a drawing of 3 strokes"), std::string::npos) << log;
    DrawingSet::Delete(set);
}

TEST_F(DrawingSetTest, GrabModesFollowOffsetOrAnchorTheGrabbedParticle) {
    DrawingSet* set = make_set(4, 64);
    ASSERT_TRUE(load(set, {{{60, 60}, {100, 60}, {140, 60}}, {{60, 120}, {100, 120}, {140, 120}}}));
    DrawingSet::Settle(set);
    // Set a little off the particle, so Pick has to find the nearest one and cannot rely on an
    // exact match.
    const Vec3 near = {set->current[1][2].x + 100, set->current[1][2].y - 100, set->current[1][2].z};
    for (u32 mode : {0u, 1u, 2u}) {
        set->grab_mode = mode;
        set->grab_point = Vec3{1000, 2000, 3000};
        set->anchor_point = Vec3{7, 8, 9};
        const Vec3 particle = set->current[1][2];
        DrawingSet::Pick(set, &near, false);
        ASSERT_EQ(set->grabbed_stroke, 1) << mode;
        ASSERT_EQ(set->grabbed_point, 2) << mode;
        if (mode == 0) {
            EXPECT_EQ(set->grab_point.x, particle.x);
            // A grab spring's rest is the vector from its particle to the grab point, and in mode
            // 0 the grab point now sits on the picked particle.
            EXPECT_EQ(set->grab_springs[0][0]->rest.x, particle.x - set->current[0][0].x)
                << "rest from the two particles";
        } else if (mode == 1) {
            // Mode 1 leaves the grab point where it was and remembers its distance from the picked
            // particle, so that Drag can keep the two apart by the same amount.
            EXPECT_EQ(set->grab_offset.x, 1000 - particle.x);
            EXPECT_EQ(set->grab_offset.y, 2000 - particle.y);
        } else {
            EXPECT_EQ(set->grab_point.z, 9) << "the grab point takes the anchor's depth";
            EXPECT_EQ(set->anchor_point.x, particle.x);
        }
        Vec3 to = {particle.x + 4096, particle.y + 2048, particle.z};
        // A speed other than zero, so that the zero found after Drag must have been written by
        // Drag.
        set->chains[1]->particles[2]->velocity = Vec3{5, 5, 5};
        set->Drag(&to);
        EXPECT_EQ(set->current[1][2].x, to.x);
        EXPECT_EQ(set->current[1][2].y, to.y);
        EXPECT_EQ(set->chains[1]->particles[2]->velocity.x, 0);
        // Mode 2 drags the anchor and the other two drag the grab point; only mode 1 adds the
        // remembered offset.
        const fx32 moved = mode == 2 ? set->anchor_point.x : set->grab_point.x;
        EXPECT_EQ(moved, mode == 1 ? to.x + set->grab_offset.x : to.x) << "mode " << mode;
        // Back where it was for the next mode.
        *set->chains[1]->particles[2]->position = particle;
    }
    // Dragged far past the box in mode 1, the grab point stops on its edge.
    set->grab_mode = DrawingSet::kOffset;
    DrawingSet::Pick(set, &near, false);
    const Vec3 far = {set->box_max.x + 0x100000, set->box_min.y - 0x100000, 0};
    set->Drag(&far);
    EXPECT_EQ(set->grab_point.x, set->box_max.x);
    EXPECT_EQ(set->grab_point.y, set->box_min.y);
    // Only revealed points: stroke 0's first point is, its third and stroke 1 are not.
    set->replay_stroke = 0;
    // Points with an index below replay_point count as revealed in the current stroke, so 1
    // reveals point 0 alone. That point lies too far from the first position to be picked, which
    // leaves the grabbed stroke at -1.
    set->replay_point = 1;
    DrawingSet::Pick(set, &near, true);
    EXPECT_EQ(set->grabbed_stroke, -1);
    const Vec3 first = set->current[0][0];
    DrawingSet::Pick(set, &first, true);
    EXPECT_EQ(set->grabbed_stroke, 0);
    EXPECT_EQ(set->grabbed_point, 0);
    DrawingSet::Delete(set);
}

TEST_F(DrawingSetTest, ScaleTurnAndJitterReshapeTheRestAboutTheSavedGrabPoint) {
    DrawingSet* set = make_set(4, 64);
    ASSERT_TRUE(load(set, {{{60, 60}, {100, 80}, {140, 50}}}));
    // Must come before Settle, which saves the grab point as the centre that the later reshaping
    // works about.
    set->grab_point = Vec3{4096, -8192, 0};
    DrawingSet::Settle(set);
    const Vec3 c = set->saved_grab_point;
    // Factors are in 4096ths: x is doubled and y halved, with rounding, so a y distance of 3
    // becomes 2. Only the springs' rest vectors change; the rest positions they are worked out
    // from stay as they were.
    set->Scale(2 * 4096, 2048);
    for (u32 j = 0; j < 3; ++j) {
        const Vec3& r = set->rest[0][j];
        EXPECT_EQ(set->grab_springs[0][j]->rest.x, static_cast<fx32>((static_cast<s64>(c.x - r.x) * 8192 + 2048) >> 12));
        EXPECT_EQ(set->grab_springs[0][j]->rest.y, static_cast<fx32>((static_cast<s64>(c.y - r.y) * 2048 + 2048) >> 12));
    }
    const Vec3 before = set->rest[0][1];
    // A 2 by 2 matrix in row order that takes an offset (dx, dy) from the centre to (-dy, dx).
    // Unlike Scale, Transform rewrites the rest positions themselves and leaves z alone.
    const fx32 quarter_turn[4] = {0, -4096, 4096, 0};
    set->Transform(quarter_turn);
    EXPECT_EQ(set->rest[0][1].x, c.x - (before.y - c.y));
    EXPECT_EQ(set->rest[0][1].y, c.y + (before.x - c.x));
    EXPECT_EQ(set->rest[0][1].z, before.z);

    Vec3 rests[3];
    for (u32 j = 0; j < 3; ++j) rests[j] = set->grab_springs[0][j]->rest;
    set->Jitter(0, 0, 100, 100, 4096);
    for (u32 j = 0; j < 3; ++j) EXPECT_EQ(set->grab_springs[0][j]->rest.x, rests[j].x) << "percent 0 moves nothing";
    // The bounds below apply to the rest vector itself, not to its change, so here the random
    // value takes the place of the old rest. The upper bound is left out of the range.
    set->Jitter(0, 100, 100, 50, 4096);
    for (u32 j = 0; j < 3; ++j) {
        const Vec3& r = set->grab_springs[0][j]->rest;
        EXPECT_GE(r.x, -100);
        EXPECT_LT(r.x, 100);
        EXPECT_GE(r.y, -50);
        EXPECT_LT(r.y, 50);
    }
    // The expected rest is rebuilt from the rest positions, so it contains the quarter turn but
    // neither the earlier scaling nor the jitter before it.
    set->Jitter(2, 100, 1, 1, 0);
    for (u32 j = 0; j < 3; ++j) {
        EXPECT_EQ(set->grab_springs[0][j]->rest.x, c.x - set->rest[0][j].x) << "how 2 with no spread: back to the pose";
        EXPECT_EQ(set->grab_springs[0][j]->rest.y, c.y - set->rest[0][j].y);
    }
    DrawingSet::Delete(set);
}

}  // namespace
}  // namespace title
