// SmoothMotion's recorder, step test, pairing and blend: two recorded ticks of
// a synthetic moving scene replay to in-between triangle lists whose vertices
// lie where the blended matrices put them; cuts, teleports and shape changes
// keep objects at their current place.
#include <cmath>

#include "tests/render/smoothmotion/smoothmotion_fixture.h"

namespace {

using namespace smtest;

// Adds nothing to SmoothTest, whose SetUp resets and then enables the module, so each test here
// starts without ticks from the one before.
class SmoothRecord : public SmoothTest {};

// A fixed-point word blended independently of the code under test: the nearest
// integer to a(1 - alpha) + b alpha, halves away from zero.
u32 blended_word(double from, double to, double alpha) {
    // The words are unsigned, so they are read back as signed first; otherwise a negative
    // coordinate would enter the blend as a huge positive number.
    const double a = static_cast<s32>(fx(from)), b = static_cast<s32>(fx(to));
    const double v = a * (1 - alpha) + b * alpha;
    // Negative values are mirrored before floor so that halves move away from zero: -2.5 becomes
    // -floor(3.0) = -3, where floor(v + 0.5) alone would give -2.
    const double r = v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
    // Goes through s32 because converting a negative double straight to an unsigned type is
    // undefined.
    return static_cast<u32>(static_cast<s32>(r));
}

// The list the engine draws when an object's load carries these translation
// words directly (the engine itself is not under test here).
std::vector<FrameTriangle> reference_list(const std::vector<std::array<u32, 3>>& translations, bool perspective = false) {
    // Wipes the engine's current geometry, so callers must copy any live list they still need
    // before calling this.
    gx_reset();
    frame_setup(perspective);
    for (const auto& t : translations) {
        std::vector<u32> load = placement(0, 0, 0, 0.25);
        // The raw words replace the translation after the load is built, so the blended value is
        // not rounded a second time. The scale of 0.25 and the commands below must stay the same
        // as in draw_object, or each comparison with a recorded scene fails.
        load[9] = t[0];
        load[10] = t[1];
        load[11] = t[2];
        gx_geometry_command(0x17, load.data(), 12);
        cmd(0x29, {0x1F00C0});
        cmd(0x40, {0});
        cmd(0x20, {0x7FFF});
        vtx(-0.5, -0.5, 0);
        vtx(0.5, -0.5, 0);
        vtx(0, 0.5, 0);
        cmd(0x41);
    }
    std::vector<FrameTriangle> list = frame_list();
    gx_reset();
    return list;
}

// Compares triangle by triangle in draw order. An empty expected list is refused because two empty
// lists would otherwise pass, and the size check keeps the indexing in range. A failed ASSERT only
// leaves this helper; the calling test goes on.
void expect_same_list(const std::vector<FrameTriangle>& got, const std::vector<FrameTriangle>& want, const char* what) {
    ASSERT_FALSE(want.empty()) << what;
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i)
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(got[i].v[k].x, want[i].v[k].x) << what << " triangle " << i << " vertex " << k;
            EXPECT_FLOAT_EQ(got[i].v[k].y, want[i].v[k].y) << what << " triangle " << i << " vertex " << k;
            EXPECT_FLOAT_EQ(got[i].v[k].depth, want[i].v[k].depth) << what << " triangle " << i << " vertex " << k;
            EXPECT_EQ(got[i].v[k].colour, want[i].v[k].colour) << what << " triangle " << i << " vertex " << k;
        }
}

std::vector<FrameTriangle> blended_list(double alpha) {
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_EQ(smoothmotion_blend(alpha), 1) << "alpha " << alpha;
    // The copy has to be taken before the restore, which puts the tick's own list back.
    std::vector<FrameTriangle> list = frame_list();
    smoothmotion_restore();
    return list;
}

TEST_F(SmoothRecord, InBetweenListsLieAtTheBlendedPositions) {
    // Two objects of the same shape (one key) moving in opposite directions;
    // the pairing follows them by world position.
    const std::vector<Object> before = {{-0.5, 0.1, 0}, {0.3, -0.2, 0}};
    // Each object stays nearest to its own earlier place: the first moves about 0.27 units and
    // would be about 0.68 from the second's old place.
    const std::vector<Object> after = {{-0.25, 0.2, 0}, {0.125, -0.4, 0}};
    const auto view = camera(0, 0, 0);
    EXPECT_EQ(record_tick(before, view), 0) << "the first tick has nothing to blend from";
    // Copied now because the next record_tick begins with gx_reset.
    const std::vector<FrameTriangle> list_before = frame_list();
    SmStepStats stats;
    EXPECT_EQ(record_tick(after, view, 0, &stats), 1);
    const std::vector<FrameTriangle> list_after = frame_list();
    EXPECT_EQ(stats.groups, 2);
    EXPECT_EQ(stats.paired, 2);
    EXPECT_EQ(stats.status, 0);

    struct Case {
        double alpha;
    };
    // At 0.25 the first object's x is -0.5 * 0.75 - 0.25 * 0.25 = -0.4375.
    for (const Case c : {Case{0.0}, Case{0.25}, Case{0.5}, Case{0.8}, Case{1.0}}) {
        const std::vector<FrameTriangle> got = blended_list(c.alpha);
        std::vector<std::array<u32, 3>> words;
        for (std::size_t i = 0; i < before.size(); ++i)
            words.push_back({blended_word(before[i].x, after[i].x, c.alpha), blended_word(before[i].y, after[i].y, c.alpha),
                             blended_word(before[i].z, after[i].z, c.alpha)});
        const std::vector<FrameTriangle> want = reference_list(words);
        expect_same_list(got, want, ("alpha " + std::to_string(c.alpha)).c_str());
        // At both ends the blend is also held against lists the engine drew from the recorded
        // ticks, which do not depend on blended_word.
        if (c.alpha == 0.0) expect_same_list(got, list_before, "alpha 0 is the tick before");
        if (c.alpha == 1.0) expect_same_list(got, list_after, "alpha 1 is the current tick");
    }
}

TEST_F(SmoothRecord, ABlendOutsideZeroToOneIsClampedAndTheLiveFrameComesBack) {
    const auto view = camera(0, 0, 0);
    record_tick({{0, 0, 0}}, view);
    record_tick({{0.5, 0, 0}}, view);
    // The list and the texture word are taken before any blend, as the reference for what the
    // restore must bring back.
    const std::vector<FrameTriangle> live = frame_list();
    const u32 teximage = gx_side().teximage_param;
    const std::vector<FrameTriangle> high = blended_list(7.0);
    expect_same_list(high, live, "alpha above 1 is the current tick");
    expect_same_list(frame_list(), live, "the restore puts the tick's own list back");
    EXPECT_EQ(gx_side().teximage_param, teximage);
    EXPECT_EQ(smoothmotion_recorder_on(), false);
}

TEST_F(SmoothRecord, TheRingRefusesWhatCannotBeBlended) {
    const auto view = camera(0, 0, 0);
    const std::vector<Object> scene = {{0, 0, 0}};
    struct Case {
        const char* what;
        int cut;
        bool flush;
        // The status is a set of bits: 1 for the forced cut and 4 for the flush, so both together
        // give 5.
        int status;
    };
    for (const Case c : {Case{"a forced cut", 1, false, 1}, Case{"a texture flush", 0, true, 4},
                         Case{"both", 1, true, 5}, Case{"a plain step", 0, false, 0}}) {
        // The ring is not reset between cases, so each one first records a plain tick to give the
        // step under test a complete predecessor.
        record_tick(scene, view);
        gx_reset();
        frame_setup(false);
        draw_object(scene[0]);
        // The flush must fall inside the tick, after the drawing and before the record closes,
        // which is why this tick is spelled out instead of using record_tick.
        if (c.flush) texcache_flush();
        smoothmotion_record_close();
        SmStepStats stats;
        EXPECT_EQ(smoothmotion_step(view.data(), c.cut, &stats), c.status == 0 ? 1 : 0) << c.what;
        EXPECT_EQ(stats.status, c.status) << c.what;
        EXPECT_EQ(stats.paired, c.status == 0 ? 1 : 0) << c.what << ": pairing only for a blendable step";
        EXPECT_EQ(smoothmotion_blend(0.5), c.status == 0 ? 1 : 0) << c.what;
        smoothmotion_restore();
    }
}

TEST_F(SmoothRecord, AStepWithoutARenderedTickSpoilsTheRing) {
    const auto view = camera(0, 0, 0);
    record_tick({{0, 0, 0}}, view);
    record_tick({{0.1, 0, 0}}, view);
    SmStepStats stats;
    // Nothing was drawn or closed since the last step, so this step has no new record to take.
    EXPECT_EQ(smoothmotion_step(view.data(), 0, &stats), 0);
    EXPECT_EQ(stats.status, 8);
    EXPECT_EQ(smoothmotion_blend(0.5), 0) << "current and previous are no longer complete";
    SmStepStats next;
    // This tick is recorded in full, but its predecessor is the spoiled one, so it is refused as
    // well.
    EXPECT_EQ(record_tick({{0.2, 0, 0}}, view, 0, &next), 0);
    EXPECT_EQ(next.status, 2) << "no complete record to compare against";
}

TEST_F(SmoothRecord, CameraCutsFollowTheStepHistory) {
    struct Case {
        const char* what;
        // Steps are relative to the camera's last place: 30 then -50 visits x = 0, 30 and -20. A
        // case either moves or turns, so eye_step and turn can be checked apart.
        double first_step, second_step;  // camera steps along x, units
        double first_turn, second_turn;  // yaw steps, degrees
        bool cut;
    };
    const Case cases[] = {
        {"50 after 10 in one direction", 10, 50, 0, 0, true},
        {"50 after 30 in one direction", 30, 50, 0, 0, false},
        {"50 after 30 backwards", 30, -50, 0, 0, true},
        {"a turn of 70", 0, 0, 0, 70, true},
        {"20 degrees after 15", 0, 0, 15, 20, false},
        {"40 degrees after 15", 0, 0, 15, 40, true},
    };
    for (const Case& c : cases) {
        // The verdict depends on the step before, so history from the previous case has to go. The
        // reset is followed by enabling again, as in the fixture's SetUp.
        smoothmotion_reset_for_test();
        smoothmotion_set_enabled(1);
        const std::vector<Object> scene = {{0, 0, 0}};
        double x = 0, yaw = 0;
        record_tick(scene, camera(x, 0, 0, yaw));
        x += c.first_step;
        yaw += c.first_turn;
        SmStepStats stats;
        EXPECT_EQ(record_tick(scene, camera(x, 0, 0, yaw), 0, &stats), 1) << c.what << ": the first step";
        x += c.second_step;
        yaw += c.second_turn;
        EXPECT_EQ(record_tick(scene, camera(x, 0, 0, yaw), 0, &stats), c.cut ? 0 : 1) << c.what;
        EXPECT_EQ(stats.status, c.cut ? 0x10 : 0) << c.what;
        // The statistics are magnitudes, so a step of -50 is reported as 50.
        EXPECT_NEAR(stats.eye_step, std::fabs(c.second_step), 0.01) << c.what;
        // The tolerance leaves room for the camera's rotation words, which are rounded to 1/4096.
        EXPECT_NEAR(stats.turn, std::fabs(c.second_turn), 0.05) << c.what;
    }
}

TEST_F(SmoothRecord, TeleportsAndChangedShapesStayAtTheirCurrentPlace) {
    const auto view = camera(0, 0, 0);
    struct Case {
        const char* what;
        Object before, after;
        // The jump counts as a teleport. The extra matrix command gives the object another key,
        // and then neither counter rises.
        int teleported, shape;
    };
    for (const Case& c : {Case{"a jump of 100 units", {0, 0, 0}, {100, 0, 0}, 1, 0},
                          Case{"one more matrix command (another key)", {0, 0, 0, 0}, {0.2, 0, 0, 1}, 0, 0}}) {
        smoothmotion_reset_for_test();
        smoothmotion_set_enabled(1);
        record_tick({c.before}, view);
        SmStepStats stats;
        // The step itself still succeeds: one object without a partner does not stop the tick from
        // being blended.
        ASSERT_EQ(record_tick({c.after}, view, 0, &stats), 1) << c.what;
        const std::vector<FrameTriangle> current = frame_list();
        EXPECT_EQ(stats.paired, 0) << c.what;
        EXPECT_EQ(stats.teleported, c.teleported) << c.what;
        EXPECT_EQ(stats.shape, c.shape) << c.what;
        // Alpha 0 is the telling value, since a paired object would then be drawn at its earlier
        // place.
        for (double alpha : {0.0, 0.5}) expect_same_list(blended_list(alpha), current, c.what);
    }
}

TEST_F(SmoothRecord, AnUnpairedLoadIsReAimedAtTheInBetweenCamera) {
    // The object appears in the second tick only (nothing to pair with) under a
    // perspective projection while the camera slides 4 units along x: at alpha
    // 0.5 its load is re-aimed so that it keeps its place in the world.
    const auto first = camera(0, 0, 0), second = camera(4, 0, 0);
    // The first tick holds only the projection set-up, so it is a complete record without any
    // object in it.
    gx_reset();
    frame_setup(true);
    smoothmotion_record_close();
    smoothmotion_step(first.data(), 0, nullptr);
    SmStepStats stats;
    ASSERT_EQ(record_tick({{1, 0, -2}}, second, 0, &stats, true), 1);
    EXPECT_EQ(stats.unpaired, 1);
    const SmoothMotionFrame* current = smoothmotion_current();
    ASSERT_NE(current, nullptr);
    ASSERT_EQ(current->entry_match.size(), current->entries.size());
    int reaimed = 0;
    // A match of -2 marks a load that has no partner and is re-aimed at the blended camera.
    for (int m : current->entry_match) reaimed += m == -2 ? 1 : 0;
    EXPECT_EQ(reaimed, 1);
    // With a pure translation t' = t - Ct + It: x = 1 - 4 + 2.
    const std::vector<FrameTriangle> want = reference_list({{fx(-1), 0, fx(-2)}}, true);
    // Without re-aiming, the load would keep x = 1 and the object would appear to slide along with
    // the camera.
    expect_same_list(blended_list(0.5), want, "re-aimed at alpha 0.5");
    // At alpha 1 the in-between camera is the current one, so x = 1 - 4 + 4 = 1.
    const std::vector<FrameTriangle> own = reference_list({{fx(1), 0, fx(-2)}}, true);
    expect_same_list(blended_list(1.0), own, "alpha 1 leaves the load as recorded");
}

TEST_F(SmoothRecord, ThreeGroupsOfOneKeyPairByNearestWorldPosition) {
    const auto view = camera(0, 0, 0);
    record_tick({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}, view);
    // The draw order changes while each object moves by one unit, so pairing by order would fail.
    // The partner is an index into the previous tick: the group at 19 is nearest to 20, which was
    // index 2.
    record_tick({{19, 0, 0}, {1, 0, 0}, {11, 0, 0}}, view);
    const SmoothMotionFrame* c = smoothmotion_current();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->groups.size(), 3u);
    EXPECT_EQ(c->groups[0].partner, 2);
    EXPECT_EQ(c->groups[1].partner, 0);
    EXPECT_EQ(c->groups[2].partner, 1);
}

TEST_F(SmoothRecord, TheGroupLogWritesOneLinePerGroup) {
    const auto view = camera(0, 0, 0);
    record_tick({{0, 0, 0}, {1, 0, 0}}, view);
    // The first object ends up 0.5 from both old places, 0 and 1. The second has not moved and
    // matches the old place at 1 exactly, which leaves index 0 for the first.
    record_tick({{0.5, 0, 0}, {1, 0, 0}}, view);
    char buffer[4096] = {};
    // The stream gets one byte less than the zeroed buffer, so the text stays terminated even when
    // the log fills it.
    std::FILE* stream = fmemopen(buffer, sizeof buffer - 1, "w");
    ASSERT_NE(stream, nullptr);
    smoothmotion_log_groups(stream, 7);
    // Closing flushes the stream; before that the buffer may not hold the text yet.
    std::fclose(stream);
    const std::string text = buffer;
    EXPECT_NE(text.find("[interpg] f7 g0 key "), std::string::npos) << text;
    EXPECT_NE(text.find("[interpg] f7 g1 key "), std::string::npos) << text;
    EXPECT_NE(text.find("match 0 pos 0.5 0.0 0.0 moved 0.50 first 17/m1 rel 2 0.50 0.00 0.00"), std::string::npos) << text;
}

}  // namespace
