// Cost of the drawing toy's and the rubber sheet's frames: a drawing set of 16
// settled strokes holding 512 points in all, grabbed and dragged, taking one
// physics step (two sub-steps) and drawn; and the sheet screen's update with
// its eight riders under a moving stylus.
#include <benchmark/benchmark.h>

#include "hosting/romdata/game_data.h"
#include "src/title/camera.h"
#include "src/title/drawing_set.h"
#include "src/title/engine.h"
#include "src/title/input_history.h"
#include "src/title/sheet.h"
#include "src/title/title_screen_services.h"
#include "tests/support/title_pool.h"

namespace bench_title_drawing {
// Both stay null until sheet_frame fills them; the accessors below hand them to the title code.
title::TouchHistory* g_touch = nullptr;
title::Billboard* g_items[24] = {};
}  // namespace bench_title_drawing

title::TouchHistory* title::title_engine_touch() { return bench_title_drawing::g_touch; }
title::Billboard* title::title_touch_item_billboard(u32 i) { return i < 24 ? bench_title_drawing::g_items[i] : nullptr; }
// Of the 24 items only the first eight show, which are the row that sheet_frame places at y 90.
bool title::title_touch_item_visible(u32 i) { return i < 8; }
// The rest of the engine record's words, as an engine with no record answers
// them (the bench defines the whole unit's set, so the engine's unit is not
// linked beside these).
s32 title::title_engine_top_state() { return 0; }
title::TitleFaceWords* title::title_engine_face() { return nullptr; }
s32 title::title_engine_camera_preset() { return 0; }
u16 (*title::title_engine_sprite_buffer(u32))[4] { return nullptr; }
P32<title::Billboard>* title::title_engine_sheet_markers() { return nullptr; }
bool title::title_no_file_yet() { return true; }

namespace {

using namespace title;
using Pool = TitleBumpPool<4 << 20>;
// One unit in fixed point with 12 fraction bits, so the camera distance 16 * U is 65536.
constexpr fx32 U = 4096;

// Both camera slots share one object, so a change made through either shows in both.
TitleCamera* make_camera() {
    TitleCamera* camera = TitleCamera::New();
    camera->distance = 16 * U;
    title_engine_camera(0) = camera;
    title_engine_camera(1) = camera;
    return camera;
}

// Builds and settles the drawing outside the timed loop, then times drag, step and draw together.
// The point is picked once, so the grab is held through all the iterations.
void drawing_set_frame(benchmark::State& state) {
    Pool::install();
    TitleCamera* camera = make_camera();
    auto* params = static_cast<DrawingParams*>(Engine::AllocZeroed(sizeof(DrawingParams)));
    auto* constants = static_cast<DrawingConstants*>(Engine::AllocZeroed(sizeof(DrawingConstants)));
    *params = DrawingParams{U, 0x100, 1, 64, -1, 0, -1, 0x400};
    *constants = DrawingConstants{0x800, 0x100, 0x200, 0x80, 0x800, 0x100};
    // The room for 16 strokes and 512 points is exactly what the load below uses, 16 times 32.
    DrawingSet* set = DrawingSet::New(16, 512, 64, camera, params, constants);
    DrawingSet::FitBox(set);
    // 16 wavy strokes of 32 points each.
    static u16 lengths[16];
    static u8 xs[512], ys[512];
    static u32 values[512];
    for (u32 s = 0; s < 16; ++s) {
        lengths[s] = 32;
        // Points of stroke s start at index 32 * s. Across, they run from 16 to 16 + 7 * 31 = 233;
        // the lowest is at 10 + 11 * 15 + 3 = 178, so both fit a u8. The wave adds at most 3 while
        // strokes lie 11 apart, so they don't touch.
        for (u32 j = 0; j < 32; ++j) {
            xs[32 * s + j] = static_cast<u8>(16 + 7 * j);
            ys[32 * s + j] = static_cast<u8>(10 + 11 * s + (j % 4));
            values[32 * s + j] = 32 * s + j;
        }
    }
    DrawingSet::Load(set, 16, lengths, xs, ys, values, 1);
    DrawingSet::Settle(set);
    // Point 16 of stroke 7 is near the middle of the drawing. Picking after Settle takes its
    // position at rest.
    DrawingSet::Pick(set, &set->current[7][16], false);
    s32 t = 0;
    for (auto _ : state) {
        Vec3 at = set->current[7][16];
        // The offset runs from -256 at t = 0 through 0 at t = 4 to 192 at t = 7. It is added to
        // the position just read, so the pull follows the point as it moves.
        at.x += (t++ % 8 - 4) * 64;
        DrawingSet::Drag(set, &at);
        DrawingSet::Step(set, 1);
        DrawingSet::Draw(set, U, 0x7fff, 31);
        benchmark::ClobberMemory();
    }
    // Fails the run if the load fell short, since the times would then be for a smaller drawing.
    if (set->stroke_count != 16 || set->points_in_use != 512) state.SkipWithError("the drawing was not loaded");
}
BENCHMARK(drawing_set_frame);

// Mounts the parameter tables and fills the items and touch history that the accessors answer
// with, all before the sheet is created. The loop then feeds one touch sample and updates once per
// frame.
void sheet_frame(benchmark::State& state) {
    Pool::install();
    make_camera();
    static SheetParams* sheet;
    sheet = static_cast<SheetParams*>(Engine::AllocZeroed(sizeof(SheetParams)));
    *sheet = SheetParams{U, 0x400, 0x80, 0x100, 0x2000, -0x8000};
    auto* waves = static_cast<WaveParams*>(Engine::AllocZeroed(sizeof(WaveParams)));
    *waves = WaveParams{0x400, 0x4000, 0x200, 10, 900, 100, 0};
    auto* riders = static_cast<RiderParams*>(Engine::AllocZeroed(8 * sizeof(RiderParams)));
    for (u32 r = 0; r < 8; ++r) {
        RiderParams* rider = &riders[r];
        rider->chain_length = 4;
        rider->chain_mass = rider->anchor_mass = U;
        rider->chain_k = rider->anchor_k = 0x400;
        rider->chain_c = rider->anchor_c = 0x100;
        rider->sway_scale = 2 * U;
        rider->max_tilt1 = rider->max_tilt2 = 0x800;
        rider->clamp_x = rider->clamp_y = 0x800;
    }
    // The game data's sheet tables: its parameters, waves and riders.
    static DataBindingRow rows[3];
    // The library may call this function several times, each with fresh allocations. The rows are
    // therefore rewritten on every call, while the set, initialised once, keeps pointing at them.
    rows[0] = {"title.sheet.params", nullptr, reinterpret_cast<u8*>(sheet), sizeof(SheetParams)};
    rows[1] = {"title.sheet.waves", nullptr, reinterpret_cast<u8*>(waves), sizeof(WaveParams)};
    rows[2] = {"title.sheet.riders", nullptr, reinterpret_cast<u8*>(riders), 8 * sizeof(RiderParams)};
    static const GameDataSet set{nullptr, 0, rows, 3};
    game_data_mount(&set);
    for (u32 i = 0; i < 24; ++i) {
        Billboard* b = Billboard::New(1);
        // Items form three rows of eight: item 10 lands at x 100 + 16 = 116 and y 90 + 10 = 100,
        // both scaled by U. Width and height are not scaled.
        b->x = static_cast<fx32>((100 + 8 * (i % 8)) * U);
        b->y = static_cast<fx32>((90 + 10 * (i / 8)) * U);
        b->width = b->height = 8;
        bench_title_drawing::g_items[i] = b;
    }
    TouchHistory* touch = TouchHistory::New();
    bench_title_drawing::g_touch = touch;
    SheetScene::Create();
    u32 frame = 0;
    for (auto _ : state) {
        // The stylus moves from x 100 to 155 and jumps back on frame 56, with y held at 96.
        const TouchSample sample{static_cast<u16>(100 + (frame++ % 56)), 96, 1, 0};
        // The sample goes in first, so the history already holds this frame's touch when the sheet
        // updates.
        TouchHistory::Step(touch, &sample);
        SheetScene::Update();
        benchmark::ClobberMemory();
    }
    if (!SheetScene::Get()) state.SkipWithError("no sheet was made");
}
BENCHMARK(sheet_frame);

}  // namespace
