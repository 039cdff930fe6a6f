// Cost of the title engine's soft toys: one step of a sheet-sized grid (15 x 14
// particles, every row and column spring, four sub-steps of forces and
// integration), for the depth springs the sheet uses and for length springs;
// and one point appended to a 512-point stroke (the step test, the measure and
// the straight-run test).
#include <benchmark/benchmark.h>

#include "src/title/engine.h"
#include "src/title/springs.h"
#include "src/title/stroke.h"
#include "tests/support/title_pool.h"

using namespace title;

namespace {

using Pool = TitleBumpPool<1 << 20>;

void grid_step(benchmark::State& state) {
    Pool::install();
    const u32 kind = static_cast<u32>(state.range(0));
    constexpr u32 kColumns = 15, kRows = 14;
    Grid* g = Grid::New(kind, kColumns, kRows, 4096);
    auto* verts = static_cast<Vec3*>(Engine::AllocZeroed(sizeof(Vec3) * kColumns * kRows));
    for (u32 j = 0; j < kRows; ++j)
        for (u32 i = 0; i < kColumns; ++i) {
            verts[j * kColumns + i] = {static_cast<fx32>(i) * 0x2000, static_cast<fx32>(j) * 0x2000, 0};
            g->At(i, j)->position = &verts[j * kColumns + i];
        }
    g->Link();
    verts[7 * kColumns + 7].z = 0x4000;
    for (auto _ : state) {
        for (int sub = 0; sub < 4; ++sub) {
            g->ApplyForces(0x800, 0x100);
            if (kind == 3) {
                g->StepZ(0x80, 2);
            } else {
                for (u32 j = 0; j < kRows; ++j) g->row_chains[j]->Step(0x80, 2);
            }
        }
        benchmark::DoNotOptimize(verts[0].z);
    }
}
BENCHMARK(grid_step)->Arg(3)->Arg(0)->ArgName("kind");

void stroke_append(benchmark::State& state) {
    Pool::install();
    Stroke* s = Stroke::New(Stroke::kFlat, 513, true);
    // A zigzag, so that no point merges into its neighbour.
    for (u32 i = 0; i < 512; ++i) s->Append(static_cast<fx32>(i) * 0x3000, (i & 1) * 0x3000, 1, 8, 3);
    u32 taken = 0;
    for (auto _ : state) {
        taken += s->Append(512 * 0x3000, 0, 1, 8, 3);  // the zigzag's next corner
        s->count = 512;
    }
    benchmark::DoNotOptimize(taken);
    if (s->count != 512 || taken != state.iterations()) state.SkipWithError("the point was not taken");
}
BENCHMARK(stroke_append);

}  // namespace
