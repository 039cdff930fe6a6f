// Cost of one ripple frame of a painting's grid: every vertex's wave height,
// the normals from its neighbours and the flattened border, for the grid
// sizes a painting's table can give (up to 32 x 32 here; the game's own
// table is the cartridge's). The ripple runs mid-way through a type-0 record
// with the front test.
#include <benchmark/benchmark.h>

#include <cstring>

#include "src/actors/castle/painting.h"

namespace {

constexpr u32 kMaxSide = 32;

alignas(16) u8 g_painting[sizeof(Painting)];
PaintingVertex g_vertices[kMaxSide * kMaxSide];
const RippleParams g_record{16 * 4096, 0x400, 100 * 4096, 1600 * 4096, 240};

Painting* set_up(u32 side) {
    std::memset(g_painting, 0, sizeof g_painting);
    auto* p = reinterpret_cast<Painting*>(g_painting);
    p->param = 15 | 15 << 4;  // the widest painting: 1600.0 by 1600.0
    p->columns = p->rows = u8(side);
    p->vertexCount = u16(side * side);
    p->vertices = g_vertices;
    for (u32 i = 0; i < side; ++i)
        for (u32 j = 0; j < side; ++j) {
            PaintingVertex& v = g_vertices[i * side + j];
            v = {};
            v.x = j + 1 == side ? p->W() : fx32(s64(j) * p->W() / (side - 1));
            v.y = i + 1 == side ? p->H() : fx32(s64(i) * p->H() / (side - 1));
        }
    p->StartRipple(p->W() / 3, p->H() / 2, false);
    p->ripple = &g_record;
    p->rippleTimer = 120;
    return p;
}

void BM_PaintingRippleFrame(benchmark::State& state) {
    Painting* p = set_up(u32(state.range(0)));
    for (auto _ : state) {
        p->Ripple();
        benchmark::DoNotOptimize(g_vertices[0].z);
    }
}
BENCHMARK(BM_PaintingRippleFrame)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace
