// SmoothMotion: recording one tick of 2,048 triangles (64 objects of 32
// triangles, each placed by its own position load, all of one key so that the
// pairing runs its costed search) with its step against the tick before, and
// blending one in-between list from the two; beside it the tick alone.
#include <benchmark/benchmark.h>

#include <vector>

#include "render/gx/frame_triangle.h"
#include "render/gx/gx_engine.h"
#include "render/raster/raster_services.h"
#include "render/smoothmotion/smoothmotion.h"

namespace {

u32 fx(double v) { return static_cast<u32>(static_cast<s32>(v * 4096.0)); }

void command(u32 opcode, std::initializer_list<u32> words) {
    gx_geometry_command(opcode, words.size() ? words.begin() : nullptr, static_cast<int>(words.size()));
}

constexpr int kObjects = 64;
constexpr int kTrianglesPerObject = 32;

void record_tick(int tick) {
    gx_reset();
    command(0x10, {0});
    command(0x15, {});
    command(0x10, {1});
    for (int o = 0; o < kObjects; ++o) {
        const double x = -0.8 + 0.025 * o + 0.001 * tick, y = 0.3 * ((o % 7) - 3) / 3.0;
        const u32 load[12] = {fx(0.1), 0, 0, 0, fx(0.1), 0, 0, 0, fx(0.1), fx(x), fx(y), 0};
        gx_geometry_command(0x17, load, 12);
        command(0x29, {0x1F00C0});
        command(0x40, {0});
        command(0x20, {0x7FFF});
        for (int t = 0; t < kTrianglesPerObject; ++t) {
            const s32 a = fx(-1.0 + t / 16.0), b = fx(-1.0 + (t + 1) / 16.0);
            command(0x23, {(static_cast<u32>(a) & 0xFFFF) | fx(-0.5) << 16, 0});
            command(0x23, {(static_cast<u32>(b) & 0xFFFF) | fx(-0.5) << 16, 0});
            command(0x23, {(static_cast<u32>(a) & 0xFFFF) | fx(0.5) << 16, 0});
        }
        command(0x41, {});
    }
    smoothmotion_record_close();
    const s32 view[12] = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096, 0, 0, 0};
    smoothmotion_step(view, 0, nullptr);
}

void BM_RecordTickAndBlend(benchmark::State& state) {
    smoothmotion_reset_for_test();
    smoothmotion_set_enabled(1);
    int tick = 0;
    record_tick(tick++);
    int count = 0;
    for (auto _ : state) {
        record_tick(tick++);
        if (!smoothmotion_blend(0.5)) state.SkipWithError("the blend was refused");
        benchmark::DoNotOptimize(raster_frame_triangles(&count));
        smoothmotion_restore();
    }
    if (count != kObjects * kTrianglesPerObject) state.SkipWithError("the blended list is not 2,048 triangles");
    state.counters["triangles"] = count;
    smoothmotion_reset_for_test();
}
BENCHMARK(BM_RecordTickAndBlend)->Unit(benchmark::kMicrosecond);

// The same tick with SmoothMotion off: the engine's own share of the figure above.
void BM_TickAlone(benchmark::State& state) {
    smoothmotion_reset_for_test();
    int tick = 0;
    for (auto _ : state) {
        record_tick(tick++);
        int count = 0;
        benchmark::DoNotOptimize(raster_frame_triangles(&count));
    }
}
BENCHMARK(BM_TickAlone)->Unit(benchmark::kMicrosecond);

}  // namespace
