// The drawing toy on a synthetic drawing set (small parameter block, spring
// rows and prepared drawings given as the game data's tables), stepped as the
// engine steps it: its input records first, then the toy's step, then its
// draw. Undo and redo and their limits, touches while one-shot flag 0 is held,
// the two ways in, the prepared drawings' variants, the held keys' squash and
// stretch, the pose reset on release, the shoulder keys' jitter, the intro
// kinds in turn and their fade on an empty set, the doodle probe's lines.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/env.h"
#include "src/title/camera.h"
#include "src/title/drawing_toy.h"
#include "src/title/engine_core.h"
#include "src/title/engine_record.h"
#include "src/title/input_history.h"
#include "tests/src/title/title_fixture.h"
#include "tests/support/game_data_fixture.h"

namespace toy_test {
// A prepared drawing's row as the game's data lays it out.
struct DrawingRow {
    u32 count;
    P32<const u16> lengths;
    P32<const void> xs, ys;
    P32<const u32> values;
    u32 format;
};
}  // namespace toy_test

namespace title {
namespace {

using title_fixture::U;

constexpr u32 kSpringRows = 7;

struct DrawingToyTest : title_fixture::TitleTest {
    TitleEngineRecord* engine = nullptr;
    std::vector<void*> keep;
    // The synthetic tables, on the engine's heap (the set keeps 32-bit
    // pointers), each block an object of the game's data.
    TestGameData data;

    template <class T> T* block(u32 count) {
        T* p = make<T>(count);
        keep.push_back(p);
        data.object("toy block " + std::to_string(keep.size()), p, sizeof(T) * count);
        return p;
    }

    // Face f's variant v: v + 1 strokes of 40 points each, in pixel bytes.
    toy_test::DrawingRow prepared(u32 f, u32 v) {
        const u32 strokes = v + 1, points = 40;
        u16* lengths = block<u16>(strokes);
        u8* xs = block<u8>(strokes * points);
        u8* ys = block<u8>(strokes * points);
        u32* values = block<u32>(strokes * points);
        for (u32 s = 0; s < strokes; ++s) {
            lengths[s] = static_cast<u16>(points);
            for (u32 i = 0; i < points; ++i) {
                const u32 k = s * points + i;
                xs[k] = static_cast<u8>(40 + 4 * i);
                ys[k] = static_cast<u8>(40 + 30 * s + 8 * f + (i % 2) * 12);
                values[k] = 4 * (i + 1);  // each stroke's times start again, as recorded
            }
        }
        return {strokes, lengths, xs, ys, values, 1};
    }

    void SetUp() override {
        TitleTest::SetUp();
        auto* params = block<DrawingParams>(1);
        *params = DrawingParams{U, 0, 1, 64, -1, 0, -1, 0x400};
        auto* rows = block<DrawingConstants>(kSpringRows);
        for (u32 r = 0; r < kSpringRows; ++r)
            rows[r] = DrawingConstants{static_cast<fx32>(0x400 + 0x100 * r), 0x100, 0x200, 0x80, 0x800, 0x100};
        auto* cycles = block<u32>(5);
        for (u32 m = 0; m < 5; ++m) cycles[m] = 60 + 30 * m;
        auto* period = block<u32>(1);
        *period = 30;
        auto* drawings = block<toy_test::DrawingRow>(6);
        for (u32 f = 0; f < 2; ++f)
            for (u32 v = 0; v < 3; ++v) drawings[3 * f + v] = prepared(f, v);
        data.bind("title.toy.params", params, sizeof *params)
            .bind("title.toy.spring_rows", rows, sizeof *rows * kSpringRows)
            .bind("title.toy.cycle_lengths", cycles, 5 * sizeof *cycles)
            .bind("title.toy.motion3_period", period, sizeof *period)
            .bind("title.toy.drawings", drawings, 6 * sizeof *drawings);

        engine = make<TitleEngineRecord>();
        ASSERT_NE(engine, nullptr);
        engine->touch = TouchHistory::New();
        engine->keys = KeyHistory::New();
        title_engine_words().record = engine;
        TitleCamera* camera = TitleCamera::New();
        ASSERT_NE(camera, nullptr);
        camera->distance = 16 * U;
        title_engine_camera(0) = camera;
        title_engine_camera(1) = camera;
        Engine::ClearFlag(0);
    }
    void TearDown() override {
        DrawingToy::Unload();
        title_engine_words().record = nullptr;
        title_engine_camera(0) = nullptr;
        title_engine_camera(1) = nullptr;
        TitleTest::TearDown();
    }

    DrawingToyRecord* toy() { return DrawingToy::Get(); }
    DrawingSet* set() { return toy()->set; }

    // One engine frame: input records, the toy's step, its draw.
    void frame(u16 keys = 0, bool touching = false, u16 x = 0, u16 y = 0) {
        engine->keys->Step(&keys);
        const TouchSample s{x, y, static_cast<u16>(touching ? 1 : 0), 0};
        engine->touch->Step(&s);
        DrawingToy::Step();
        DrawingToy::Draw();
    }
    void frames(int n, u16 keys = 0) {
        for (int i = 0; i < n; ++i) frame(keys);
    }
    void enter_step(s16 step) {
        toy()->step->requested = step;
        frame();
    }
    // A stroke drawn across the screen at row y, then the stylus lifted.
    void draw_stroke(u16 y) {
        for (u16 i = 0; i < 12; ++i) frame(0, true, static_cast<u16>(40 + 14 * i), static_cast<u16>(y + (i % 2) * 20));
        frames(4);
    }
    void press(u16 key) {
        frame(key);
        frames(20);  // past the flash
    }
};

TEST_F(DrawingToyTest, UndoAndRedoStayWithinTheStrokesDrawnSinceTheLastClear) {
    DrawingToy::Load(0, 0);
    ASSERT_NE(toy(), nullptr);
    frames(50);  // the fade in
    enter_step(kToyDrawing);
    frames(3);
    ASSERT_EQ(toy()->locked, 1u);

    press(Keys::kY);
    EXPECT_EQ(set()->stroke_count, 0u) << "undo with no strokes does nothing";
    EXPECT_NE(DrawingToy::DisplayState(), static_cast<u32>(kToyUndoFlash));

    draw_stroke(60);
    EXPECT_EQ(toy()->locked, 0u) << "the first touch unlocks the toy";
    draw_stroke(120);
    ASSERT_EQ(set()->stroke_count, 2u);
    EXPECT_EQ(toy()->redo_limit, 2u);

    struct Row {
        u16 key;
        u32 strokes;
    };
    const Row rows[] = {{Keys::kY, 1}, {Keys::kLeft, 0}, {Keys::kY, 0}, {Keys::kA, 1},
                        {Keys::kRight, 2}, {Keys::kA, 2}, {Keys::kY, 1}};
    for (const Row& r : rows) {
        press(r.key);
        EXPECT_EQ(set()->stroke_count, r.strokes) << "key " << r.key;
    }
    // A new stroke over the undone one: the redo limit is the new count.
    draw_stroke(160);
    EXPECT_EQ(set()->stroke_count, 2u);
    press(Keys::kA);
    EXPECT_EQ(set()->stroke_count, 2u) << "the stroke drawn over is not restored";
}

TEST_F(DrawingToyTest, AClearingTouchLeavesOnlyItsOwnStrokesToRedo) {
    DrawingToy::Load(1, 1);
    frames(200);
    ASSERT_EQ(set()->stroke_count, 1u) << "the prepared drawing";
    enter_step(kToyDrawing);
    frames(3);
    ASSERT_EQ(toy()->locked, 1u);
    frame(0, true, 100, 100);  // a new touch while locked clears the set
    EXPECT_EQ(set()->stroke_count, 0u);
    EXPECT_EQ(toy()->locked, 0u);
    EXPECT_EQ(toy()->redo_limit, 0u);
    frames(4);
    ASSERT_EQ(set()->stroke_count, 1u) << "the touch's own stroke";
    const u16 keys[] = {Keys::kA, Keys::kY, Keys::kA, Keys::kA};
    const u32 want[] = {1, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
        press(keys[i]);
        EXPECT_EQ(set()->stroke_count, want[i]) << "press " << i;
    }
}

TEST_F(DrawingToyTest, ATouchWhileFlagZeroIsHeldIsNotRecorded) {
    DrawingToy::Load(0, 0);
    frames(50);
    enter_step(kToyDrawing);
    frames(3);
    Engine::SetFlag(0);
    draw_stroke(60);
    EXPECT_EQ(toy()->locked, 1u);
    EXPECT_EQ(set()->recording->count, 0u);
    EXPECT_EQ(set()->stroke_count, 0u);
    Engine::ClearFlag(0);
    draw_stroke(60);
    EXPECT_EQ(set()->stroke_count, 1u);
}

TEST_F(DrawingToyTest, ByTouchAPreparedDrawingReplaysByButtonTheFadeIn) {
    struct Row {
        u32 mode;
        u32 locked;
        u32 display;
        u32 strokes;
    };
    for (const Row& r : {Row{1, 0, kToyReplay, 1}, Row{0, 1, kToyFadeIn, 0}}) {
        DrawingToy::Load(r.mode, 0);
        ASSERT_NE(toy(), nullptr);
        EXPECT_EQ(toy()->locked, r.locked) << "mode " << r.mode;
        EXPECT_EQ(DrawingToy::DisplayState(), r.display) << "mode " << r.mode;
        EXPECT_EQ(set()->stroke_count, r.strokes) << "mode " << r.mode;
        DrawingToy::Unload();
        EXPECT_EQ(toy(), nullptr);
    }
}

TEST_F(DrawingToyTest, APreparedDrawingReplaysOverItsLengthThenTheToyUnlocksAndWaits) {
    struct Row {
        u32 face;
        u8 variant;
        u32 frames;  // the replay's length
    };
    for (const Row& r : {Row{0, 0, 120}, Row{0, 2, 180}, Row{1, 1, 120}}) {
        engine->face.variants[r.face] = r.variant;
        DrawingToy::Load(1, r.face);
        u32 n = 0, revealed = 0;
        while (DrawingToy::DisplayState() == kToyReplay && n < 400) {
            frame(), ++n;
            if (!revealed && set()->replay_stroke == static_cast<s32>(set()->stroke_count)) revealed = n;
        }
        // (A frame more for each move to the next stroke.)
        EXPECT_GE(revealed, r.frames - 2) << "face " << r.face << " variant " << int(r.variant);
        EXPECT_LE(revealed, r.frames + 4) << "face " << r.face << " variant " << int(r.variant);
        // It waits for the background's fade (2000, then 400, then 3000 a frame).
        EXPECT_GE(n, 170u);
        EXPECT_EQ(DrawingToy::Billboards().background->alpha, 31 << 12);
        EXPECT_EQ(DrawingToy::DisplayState(), static_cast<u32>(kToyWaiting));
        EXPECT_EQ(toy()->locked, 0u);
        DrawingToy::Unload();
    }
}

TEST_F(DrawingToyTest, ThePreparedDrawingsCycleThroughThreeVariantsPerFace) {
    // Face 0 starts at variant 1 (as a resume word would carry it), face 1 at 0.
    engine->face.variants[0] = 1;
    struct Row {
        u32 face;
        u32 strokes;
        u32 length;
    };
    const Row rows[] = {{0, 2, 120}, {0, 3, 180}, {1, 1, 120}, {0, 1, 120}, {1, 2, 120}, {0, 2, 120}};
    for (const Row& r : rows) {
        DrawingToy::Load(1, r.face);
        EXPECT_EQ(set()->stroke_count, r.strokes) << "face " << r.face;
        EXPECT_EQ(toy()->replay_length, r.length) << "face " << r.face;
        DrawingToy::Unload();
    }
    EXPECT_EQ(engine->face.variants[0], 2) << "face 0's next variant, for the resume word";
    EXPECT_EQ(engine->face.variants[1], 2);
    EXPECT_EQ(resume_word(1, engine->face.variants[0], engine->face.variants[1]), 1u | 2u << 1 | 2u << 3);
}

struct Rest {
    fx32 x, y;
};
// The grab springs' rest vectors, and what they are at scale 1.
std::vector<Rest> rests(const DrawingSet* set) {
    std::vector<Rest> out;
    for (u32 s = 0; s < set->stroke_count; ++s)
        for (u32 j = 0; j < set->strokes[s]->count; ++j) {
            const Vec3& r = set->grab_springs[s][j]->rest;
            out.push_back({r.x, r.y});
        }
    return out;
}
std::vector<Rest> unscaled(const DrawingSet* set) {
    std::vector<Rest> out;
    for (u32 s = 0; s < set->stroke_count; ++s)
        for (u32 j = 0; j < set->strokes[s]->count; ++j)
            out.push_back({set->saved_grab_point.x - set->rest[s][j].x, set->saved_grab_point.y - set->rest[s][j].y});
    return out;
}

struct ToyInPlay : DrawingToyTest {
    void SetUp() override {
        DrawingToyTest::SetUp();
        DrawingToy::Load(1, 0);
        frames(200);
        enter_step(kToyPlay);
        frames(5);
        ASSERT_EQ(DrawingToy::StepState(), kToyPlay);
    }
};

TEST_F(ToyInPlay, AHundredFramesOfUpFlattenTheFigureAcrossAndStretchItAbout215Times) {
    struct Row {
        u16 key;
        bool flat_across;
    };
    for (const Row& r : {Row{Keys::kUp, true}, Row{Keys::kDown, false}}) {
        while (engine->keys->held[r.key == Keys::kUp ? 0 : 1] < 100) frame(r.key);
        const std::vector<Rest> got = rests(set()), base = unscaled(set());
        ASSERT_EQ(got.size(), base.size());
        int checked = 0;
        for (std::size_t i = 0; i < got.size(); ++i) {
            const fx32 flat = r.flat_across ? got[i].x : got[i].y;
            const fx32 tall = r.flat_across ? got[i].y : got[i].x;
            const fx32 tall0 = r.flat_across ? base[i].y : base[i].x;
            EXPECT_EQ(flat, 0) << "point " << i;
            if (std::abs(tall0) < 4 * U) continue;
            EXPECT_NEAR(double(tall) / tall0, 2.15, 0.01) << "point " << i;
            ++checked;
        }
        EXPECT_GT(checked, 0);
        EXPECT_EQ(toy()->spring_row, 0u);
        // Releasing the last key resets the pose with spring row 3.
        frame(0);
        EXPECT_EQ(toy()->spring_row, 3u);
        const std::vector<Rest> after = rests(set()), base_after = unscaled(set());
        for (std::size_t i = 0; i < after.size(); ++i) {
            EXPECT_EQ(after[i].x, base_after[i].x) << "point " << i;
            EXPECT_EQ(after[i].y, base_after[i].y) << "point " << i;
        }
        frames(3);
    }
}

TEST_F(ToyInPlay, HoldingLJittersTheGrabSpringsOnHoldFramesOneSixElevenAndSoOn) {
    std::vector<u32> jittered;
    for (u32 n = 1; n <= 16; ++n) {
        const std::vector<Rest> before = rests(set());
        frame(Keys::kL);
        ASSERT_EQ(engine->keys->held[8], n);
        const std::vector<Rest> now = rests(set());
        bool changed = false;
        for (std::size_t i = 0; i < now.size(); ++i) changed |= now[i].x != before[i].x || now[i].y != before[i].y;
        if (changed) jittered.push_back(n);
    }
    EXPECT_EQ(jittered, (std::vector<u32>{1, 6, 11, 16}));
    frame(0);
    EXPECT_EQ(toy()->spring_row, 3u) << "the release re-centres with spring row 3";
}

TEST_F(DrawingToyTest, IntrosAdvanceTheirKindAndAnEmptySetFadesTheOverlayIn30Frames) {
    DrawingToy::Load(0, 0);
    frames(50);
    std::vector<u32> kinds;
    for (int intro = 0; intro < 5; ++intro) {
        enter_step(kToyIntro);
        kinds.push_back(toy()->intro_kind);
        while (toy()->step->requested != kToyDrawing && toy()->step->frames < 100) frame();
        EXPECT_EQ(toy()->step->frames, 30u) << "intro " << intro << " of an empty set ends at frame 30";
        EXPECT_EQ(DrawingToy::Billboards().overlay->alpha, 31 << 12);
        frame();
        EXPECT_EQ(DrawingToy::StepState(), kToyDrawing);
    }
    EXPECT_EQ(kinds, (std::vector<u32>{1, 2, 3, 4, 0}));
}

TEST_F(DrawingToyTest, WithoutTheGameDataTheToyDoesNotLoad) {
    data.clear();
    testing::internal::CaptureStderr();
    DrawingToy::Load(1, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[title] drawing toy: the game data holds no toy tables; the toy is not loaded\n");
    EXPECT_EQ(toy(), nullptr);
    DrawingToy::Step();
    DrawingToy::Draw();
    EXPECT_TRUE(DrawingToy::Locked());
}

TEST_F(DrawingToyTest, APreparedDrawingWhoseStrokesRunPastTheGameDataIsNone) {
    auto* drawings = block<toy_test::DrawingRow>(6);
    for (u32 f = 0; f < 2; ++f)
        for (u32 v = 0; v < 3; ++v) drawings[3 * f + v] = prepared(f, v);
    // Face 1's variant 1: its first stroke one point longer than its bytes.
    const_cast<u16*>(drawings[4].lengths.get())[0] = 41;
    // Face 0's variant 2: its lengths lie in no object of the game data.
    u16* loose = make<u16>(3);
    loose[0] = loose[1] = loose[2] = 40;
    drawings[2].lengths = loose;
    data.bind("title.toy.drawings", drawings, 6 * sizeof *drawings);
    testing::internal::CaptureStderr();
    ToyTables t{};
    ASSERT_TRUE(title_toy_tables(&t));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(t.prepared[1][1].count, 0u);
    EXPECT_EQ(t.prepared[1][1].lengths, nullptr);
    EXPECT_EQ(t.prepared[0][2].count, 0u);
    EXPECT_EQ(t.prepared[0][0].count, 1u);
    EXPECT_EQ(t.prepared[0][1].count, 2u);
    EXPECT_EQ(t.prepared[1][0].count, 1u);
    EXPECT_EQ(t.prepared[1][2].count, 3u);
}

TEST_F(DrawingToyTest, TheDoodleProbePrintsTheToyOnceAFrameWhenSwitchedOn) {
    env_set("VORNAX_DOODLE_PROBE", "0");
    testing::internal::CaptureStderr();
    DoodleProbe(7, "tick");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[doodle] tick f7     actor=NULL\n");
    DrawingToy::Load(0, 0);
    testing::internal::CaptureStderr();
    DoodleProbe(12, "tick");
    char want[400];
    std::snprintf(want, sizeof want,
                  "[doodle] tick f12    actor=%p view=%p animstate=2 mode=0 cap=0 strokes=0 pending=0  "
                  "trk{now=0 prev=0 rel=0}\n",
                  static_cast<void*>(toy()), static_cast<void*>(set()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), want);
}

}  // namespace
}  // namespace title

namespace title {
namespace {

// The engine's screen machine as far as the toy's screens need it: the screen
// cursor's step (the entry on its first frame, the top cursor reset), the top
// cursor's step, the screen's step handler, then the toy's draw.
struct ToyScreens : DrawingToyTest {
    void SetUp() override {
        DrawingToyTest::SetUp();
        engine->screen = StateCursor::New(0);
        engine->top = StateCursor::New(-1);
        engine->page = StateCursor::New(1);
    }
    void screen_frame() {
        const u16 no_keys = 0;
        engine->keys->Step(&no_keys);
        const TouchSample none{};
        engine->touch->Step(&none);
        engine->screen->Step();
        const s16 screen = engine->screen->current;
        if (engine->screen->frames == 0) {
            engine->top->Reset(0);
            if (screen == 2) DrawingToy::PlayEnter();
            if (screen == 3) DrawingToy::DrawEnter();
        }
        engine->top->Step();
        if (screen == 2) DrawingToy::PlayStep();
        if (screen == 3) DrawingToy::DrawStep();
        DrawingToy::Draw();
    }
    void go(s16 screen) {
        engine->screen->requested = screen;
        screen_frame();
    }
};

TEST_F(ToyScreens, TheDrawScreenRunsTheIntroUnlessItComesFromTheTitle) {
    struct Row {
        s16 from;
        u32 intro_kind;  // after the screen reached the drawing
    };
    for (const Row& r : {Row{2, 1}, Row{1, 0}}) {
        DrawingToy::Load(0, 0);
        go(r.from);
        go(3);
        for (int i = 0; i < 60 && engine->top->current != 1; ++i) screen_frame();
        screen_frame();
        EXPECT_EQ(DrawingToy::StepState(), kToyDrawing) << "from screen " << r.from;
        EXPECT_EQ(engine->top->current, 1) << "from screen " << r.from;
        EXPECT_EQ(toy()->intro_kind, r.intro_kind) << "from screen " << r.from;
        EXPECT_EQ(Engine::GetFlag(0), 0u) << "drawing is open";
        DrawingToy::Unload();
    }
}

TEST_F(ToyScreens, ThePlayScreenChoosesIdleMotionsByCycleOnceTheToyIsIdle) {
    DrawingToy::Load(1, 0);
    for (int i = 0; i < 200; ++i) screen_frame();
    go(3);
    go(2);
    ASSERT_EQ(engine->screen->before, 3);
    std::vector<s32> motions;
    for (u32 n = 1; n <= 60 + 240 * 3 + 1; ++n) {
        screen_frame();
        if (n >= 60 && (n - 60) % 240 == 1) motions.push_back(DrawingToy::MotionState());
    }
    EXPECT_EQ(DrawingToy::StepState(), kToyPlay);
    EXPECT_TRUE(DrawingToy::Idle()) << toy()->idle_frames;
    // Coming from the drawing: cycle 0 keeps motion 0; cycle 1 is motion 3,
    // cycle 2 motion 1, cycle 3 motion 4.
    EXPECT_EQ(motions, (std::vector<s32>{0, 3, 1, 4}));
}

}  // namespace
}  // namespace title
