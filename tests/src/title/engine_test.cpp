// The engine's hooks, flags and random range, its tweens (timed blends and
// constant speed, vector and scalar), frame cursors and state cursors, against
// hand-worked step tables.
#include <gtest/gtest.h>

#include <vector>

#include "src/title/engine.h"
#include "tests/src/title/title_fixture.h"

using namespace title;

namespace {

using title_fixture::TitleTest;
using EngineTest = TitleTest;

// These counters and the pool live at file scope, so they carry over from one test to the next; a
// test that reads a count has to zero it first.
u32 g_hook_allocs = 0;
u32 g_hook_frees = 0;
u32 g_heap_checks = 0;
alignas(8) u8 g_hook_pool[256];
// Counts the call before looking at the size, so a refused request counts as well. Up to 256 bytes
// it hands out the same pool block each time, so a test may keep only one block live at once; from
// 257 bytes on it answers null.
void* counting_alloc(u32 size) {
    ++g_hook_allocs;
    return size <= sizeof g_hook_pool ? g_hook_pool : nullptr;
}
// Only counts: the pool is static storage and must not reach a real heap's free.
void counting_free(void*) { ++g_hook_frees; }
u32 counting_check() { return ++g_heap_checks; }

TEST_F(EngineTest, DefaultHooksTakeBlocksFromTheGameHeapAndGiveThemBack) {
    // The free space is read on both sides of the pair. While the block is held the check asks
    // only for less, because the heap may take more than the 400 bytes requested; after the free
    // it must match exactly, so nothing stays behind.
    const u32 before = game_heap_free();
    void* block = Engine::Alloc(400);
    ASSERT_NE(block, nullptr);
    EXPECT_LT(game_heap_free(), before);
    Engine::Free(block);
    EXPECT_EQ(game_heap_free(), before);
}

TEST_F(EngineTest, InstalledHooksCarryEveryAllocationFreeAndCheck) {
    g_hook_allocs = g_hook_frees = g_heap_checks = 0;
    Engine::RunHeapCheck();  // no check hook: nothing is called
    Engine::SetAllocHook(counting_alloc);
    Engine::SetFreeHook(counting_free);
    Engine::SetHeapCheckHook(counting_check);
    EXPECT_EQ(Engine::Alloc(16), g_hook_pool);
    Engine::Free(g_hook_pool);
    Engine::RunHeapCheck();
    // The counts are read before the 1000-byte request below, which goes through counting_alloc
    // too and would raise the count although it is refused.
    EXPECT_EQ(g_hook_allocs, 1u);
    EXPECT_EQ(g_hook_frees, 1u);
    EXPECT_EQ(g_heap_checks, 1u);
    EXPECT_EQ(Engine::AllocZeroed(1000), nullptr);  // the hook refused: no store
    // The hooks are set through static calls and do not end with the test object. The checks above
    // are EXPECTs, which carry on after a failure, so this reset is still reached.
    Engine::ResetHooks();
}

TEST_F(EngineTest, AllocZeroedClearsEverySizeShape) {
    Engine::SetAllocHook(counting_alloc);
    // The sizes mix whole words with odd tails: 13 is three 4-byte words and one byte, 6 a word
    // and a half. The largest, 64, still leaves room in the pool for the guard byte read at
    // block[size].
    for (u32 size : {1u, 2u, 3u, 6u, 8u, 13u, 64u}) {
        // The hook returns the same block each round, so without this refill zeros from the round
        // before could hide a byte that was not cleared.
        for (u8& b : g_hook_pool) b = 0xAB;
        auto* block = static_cast<u8*>(Engine::AllocZeroed(size));
        for (u32 i = 0; i < size; ++i) EXPECT_EQ(block[i], 0) << "size " << size << " byte " << i;
        EXPECT_EQ(block[size], 0xAB) << "size " << size << ": cleared past the block";
    }
    Engine::ResetHooks();
}

TEST_F(EngineTest, RandomBelowScalesTheGamesStep) {
    scene_random_state() = 0;
    // seed 12345: bits 16..30 are 0; next seed 12345 x 1103515245 + 12345.
    EXPECT_EQ(Engine::RandomBelow(100), 0);
    // Worked through: the product wraps at 32 bits and the seed becomes 3554416254, whose bits 16
    // to 30 are 21468. Then 100 x 21468 / 32768 is 65.5, cut to 65.
    const u32 seed = 12345u * 1103515245u + 12345u;
    EXPECT_EQ(Engine::RandomBelow(100), static_cast<s32>(100 * ((seed >> 16) & 0x7FFF)) / 32768);
    // The bound itself cannot come out: the largest draw, 32767, gives 7 x 32767 / 32768, which is
    // cut to 6.
    for (int i = 0; i < 200; ++i) {
        const s32 r = Engine::RandomBelow(7);
        EXPECT_GE(r, 0);
        EXPECT_LT(r, 7);
    }
}

TEST_F(EngineTest, FlagsSetClearAndIgnoreIndicesOutsideTheArray) {
    Engine::SetFlag(0);
    Engine::SetFlag(31);
    // Both bad indices are tried while flags 0 and 31 are set. An index wrapped by 32 would turn
    // 32 into 0 and -1 into 31, and the reads below would then answer 1 instead of 0.
    Engine::SetFlag(32);
    Engine::SetFlag(-1);
    EXPECT_EQ(Engine::GetFlag(0), 1u);
    EXPECT_EQ(Engine::GetFlag(31), 1u);
    EXPECT_EQ(Engine::GetFlag(32), 0u);
    EXPECT_EQ(Engine::GetFlag(-1), 0u);
    Engine::ClearFlag(0);
    EXPECT_EQ(Engine::GetFlag(0), 0u);
    Engine::ClearFlag(31);
}

// ---- Tweens ----

struct StepRow {
    // One row is what a single step call leaves: the target's value, the call's answer and the
    // tween's state. State 1 is still running, 2 is the step that arrives, and 3 comes with the
    // first true answer.
    fx32 value;
    bool result;
    u32 state;
};

TEST_F(EngineTest, BlendTweensFollowTheirStepTables) {
    struct Case {
        const char* name;
        s16 step;
        fx32 start, end;
        std::vector<StepRow> rows;
    };
    // A blend's first step shows the start itself. With step 1024 the blend stands at 0, 1/4, 1/2,
    // 3/4 and 1, so from 0 to -3 the exact values are 0, -0.75, -1.5, -2.25 and -3. Rounded down,
    // -3 shows one step before the tween arrives, which is why the fourth row still has state 1.
    // With step 0 the blend stays at the start and never arrives.
    const Case cases[] = {
        // step 4096: the start, the end, then arrival reported on the third step.
        {"step 4096", 4096, 100, 900, {{100, false, 1}, {900, false, 2}, {900, true, 3}, {900, true, 3}}},
        // step 1024: quarters, rounding toward minus infinity.
        {"quarters", 1024, 0, -3, {{0, false, 1}, {-1, false, 1}, {-2, false, 1}, {-3, false, 1},
                                    {-3, false, 2}, {-3, true, 3}}},
        {"step 0", 0, 5, 50, {{5, false, 1}, {5, false, 1}, {5, false, 1}, {5, false, 1}}},
    };
    for (const Case& c : cases) {
        for (bool vector : {true, false}) {
            auto* target = make<Vec3>();
            Tween* tw = vector ? Tween::NewVector(target) : Tween::NewScalar(&target->x);
            ASSERT_NE(tw, nullptr);
            tw->mode = Tween::kBlend;
            tw->step = c.step;
            tw->start[0] = c.start;
            if (vector) {
                tw->end[0] = c.end;
                tw->start[1] = c.start;  // the other axes blend alike
                tw->end[1] = c.end;
            } else {
                // Both kinds take their start from start[0], but a scalar tween's end is reached
                // through scalar_end, not end[0].
                scalar_end(tw) = c.end;
            }
            // Set last, once the mode, step and both ends are in place for the first step.
            tw->state = Tween::kRunning;
            int n = 0;
            for (const StepRow& row : c.rows) {
                const bool result = vector ? tw->StepVector() : tw->StepScalar();
                EXPECT_EQ(target->x, row.value) << c.name << (vector ? " vector" : " scalar") << " step " << n;
                EXPECT_EQ(result, row.result) << c.name << " step " << n;
                EXPECT_EQ(tw->state, row.state) << c.name << " step " << n;
                if (vector) EXPECT_EQ(target->y, row.value) << c.name << " step " << n;
                ++n;
            }
            Engine::Free(tw);
            Engine::Free(target);
        }
    }
}

TEST_F(EngineTest, SpeedScalarTweenArrivesWithoutOvershootAndThenReportsFinished) {
    auto* v = make<fx32>();
    Tween* tw = Tween::NewScalar(v);
    tw->mode = Tween::kSpeed;
    tw->speed = 300;
    *v = 1000;
    scalar_end(tw) = 200;
    tw->state = Tween::kRunning;
    // Unlike a blend, a speed tween moves on its first step: 1000, 700, 400. Only 200 is then
    // left, less than the speed of 300, so the third step lands on 200 instead of passing it to
    // 100. The speed is positive although the value falls.
    const StepRow rows[] = {{700, false, 1}, {400, false, 1}, {200, false, 2}, {200, true, 3}, {200, true, 3}};
    for (const StepRow& row : rows) {
        EXPECT_EQ(tw->StepScalar(), row.result);
        EXPECT_EQ(*v, row.value);
        EXPECT_EQ(tw->state, row.state);
    }
    // Already at the end: arrives on the first step, which answers false.
    tw->state = Tween::kRunning;
    EXPECT_FALSE(tw->StepScalar());
    EXPECT_EQ(tw->state, Tween::kArrived);
    EXPECT_TRUE(tw->StepScalar());
    EXPECT_TRUE(tw->StepScalar());
}

TEST_F(EngineTest, SpeedVectorTweenMovesAlongTheLineAndLandsOnTheEnd) {
    auto* v = make<Vec3>();
    Tween* tw = Tween::NewVector(v);
    tw->mode = Tween::kSpeed;
    tw->speed = 2 * 4096;
    tw->end[0] = 3 * 4096;
    tw->end[1] = 4 * 4096;  // 5 units away along (0.6, 0.8)
    tw->state = Tween::kRunning;
    EXPECT_FALSE(tw->StepVector());
    // One step covers 2 of the 5 units: 1.2 x 4096 = 4915.2 and 1.6 x 4096 = 6553.6. The margin of
    // 4 allows for fixed-point rounding of the direction; the landing below is checked exactly, so
    // no rounding may remain there.
    EXPECT_NEAR(v->x, 4915, 4);
    EXPECT_NEAR(v->y, 6554, 4);
    EXPECT_FALSE(tw->StepVector());
    EXPECT_EQ(tw->state, Tween::kRunning);
    EXPECT_FALSE(tw->StepVector());  // under one step away: lands
    EXPECT_EQ(tw->state, Tween::kArrived);
    EXPECT_EQ(v->x, 3 * 4096);
    EXPECT_EQ(v->y, 4 * 4096);
    EXPECT_TRUE(tw->StepVector());
    // An idle tween never moves its target.
    tw->state = Tween::kIdle;
    v->x = 7;
    EXPECT_FALSE(tw->StepVector());
    EXPECT_EQ(v->x, 7);
}

// ---- Frame cursors ----

TEST_F(EngineTest, FrameCursorsClampWrapAndReverse) {
    struct Case {
        const char* name;
        u32 mode;
        s16 first;
        fx32 speed;
        std::vector<s16> frames;  // after each step
        u32 end_state;
    };
    // Each animation has 4 frames, 0 to 3, and the first step shows the starting frame without
    // moving on. Reversing repeats the end frame once before turning (3, 3, 2). At half speed the
    // position goes 0, 0.5, 1, 1.5, 2, so frames show twice.
    const Case cases[] = {
        {"stop", FrameCursor::kStop, 2, 4096, {2, 3, 3}, FrameCursor::kStopped},
        {"wrap up", FrameCursor::kWrap, 2, 4096, {2, 3, 0, 1}, FrameCursor::kPlaying},
        {"wrap negative", FrameCursor::kWrap, 0, -4096, {0, 3, 2, 1, 0, 3}, FrameCursor::kPlaying},
        {"reverse", FrameCursor::kReverse, 2, 4096, {2, 3, 3, 2, 1, 0, 0, 1}, FrameCursor::kPlaying},
        {"half speed", FrameCursor::kStop, 0, 2048, {0, 0, 1, 1, 2}, FrameCursor::kPlaying},
        {"stop below", FrameCursor::kStop, 1, -4096, {1, 0, 0}, FrameCursor::kStopped},
    };
    for (const Case& c : cases) {
        FrameCursor* fc = FrameCursor::New();
        ASSERT_NE(fc, nullptr);
        EXPECT_EQ(fc->index, -1);
        EXPECT_EQ(fc->state, FrameCursor::kStopped);
        fc->Step();  // index -1: nothing
        EXPECT_EQ(fc->flags, 1u);
        fc->Start(5, c.mode, 4, c.first, c.speed);
        // Start keeps the index that was set before it: -1 for a new cursor here, and 1 in the
        // next test, where index 2 follows index 1.
        EXPECT_EQ(fc->previous, -1);
        int n = 0;
        for (s16 f : c.frames) {
            fc->Step();
            EXPECT_EQ(fc->frame, f) << c.name << " step " << n++;
        }
        EXPECT_EQ(fc->state, c.end_state) << c.name;
        Engine::Free(fc);
    }
}

TEST_F(EngineTest, PausedFrameCursorHoldsItsFrame) {
    FrameCursor* fc = FrameCursor::New();
    fc->Start(1, FrameCursor::kWrap, 8, 3, 4096);
    fc->Step();
    fc->state = FrameCursor::kPaused;
    fc->Step();
    fc->Step();
    // Without the pause these two steps would have brought it to frame 5.
    EXPECT_EQ(fc->frame, 3);
    fc->Start(2, FrameCursor::kWrap, 8, 0, 4096);
    EXPECT_EQ(fc->previous, 1);
}

// ---- State cursors ----

TEST_F(EngineTest, StateCursorsCountFramesSinceTheLastChange) {
    StateCursor* sc = StateCursor::New(4);
    ASSERT_NE(sc, nullptr);
    EXPECT_EQ(sc->requested, -1);
    sc->Step();  // a fresh state counts as a change: frame 0
    EXPECT_EQ(sc->frames, 0u);
    // The 3 is 4 - 1: a fresh cursor marks the state one below its own as last seen, so the first
    // step finds a difference. The reset to -5 at the end shows the same with -6.
    EXPECT_EQ(sc->before, 3);
    sc->Step();
    sc->Step();
    EXPECT_EQ(sc->frames, 2u);
    sc->user = 77;
    sc->requested = 4;  // equal to current: no change, request cleared
    sc->Step();
    EXPECT_EQ(sc->frames, 3u);
    EXPECT_EQ(sc->requested, -1);
    EXPECT_EQ(sc->user, 77u);
    // A real change: the old state moves to before, and both the frame count and the user word
    // start again from 0.
    sc->requested = 9;
    sc->Step();
    EXPECT_EQ(sc->current, 9);
    EXPECT_EQ(sc->before, 4);
    EXPECT_EQ(sc->frames, 0u);
    EXPECT_EQ(sc->user, 0u);
    // The count has to stay at its maximum; wrapping to 0 would look like a state just entered.
    sc->frames = 0xFFFFFFFFu;
    sc->Step();
    EXPECT_EQ(sc->frames, 0xFFFFFFFFu);
    // A negative state resets like any other: the change is seen on the next step.
    sc->Reset(-5);
    EXPECT_EQ(sc->last_seen, -6);
    sc->Step();
    EXPECT_EQ(sc->frames, 0u);
    EXPECT_EQ(sc->current, -5);
}

}  // namespace
