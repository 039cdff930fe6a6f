// The host's hit-cylinder pass over 200 colliders of which 40 overlap (20
// pairs), every pair's masks meeting: what the pass costs per frame, with the
// game's own pass over the same list beside it. Each iteration registers the
// 200 again (the list is consumed by a pass).
#include <benchmark/benchmark.h>

#include "diag/actors/cylinder_pass.h"
#include "src/collision/hit_cylinder.h"

namespace {

constexpr int kColliders = 200, kOverlapping = 40;
constexpr fx32 kUnit = 4096;

dCcPos_c g_cylinders[kColliders];

void place() {
    for (int i = 0; i < kColliders; ++i) {
        dCcPos_c& c = g_cylinders[i];
        dCc_c::Init(&c, 10 * kUnit, 20 * kUnit, 0x10, 0x10);
        if (i < kOverlapping) {
            // Pairs 16 units apart, each pair 100 units from the next.
            c.position = {(i / 2) * 100 * kUnit + (i % 2) * 16 * kUnit, 0, 0};
        } else {
            // The rest on a grid far from the pairs and from each other.
            c.position = {((i - kOverlapping) % 16) * 50 * kUnit, 0, (1 + (i - kOverlapping) / 16) * 50 * kUnit};
        }
    }
}

void register_all() {
    collider_list_head() = nullptr;
    for (dCcPos_c& c : g_cylinders) {
        c.next = nullptr;
        c.prev = nullptr;
        dCc_c::Register(&c);
    }
}

void BM_HostCylinderPass(benchmark::State& state) {
    place();
    for (auto _ : state) {
        register_all();
        cylinder_pass();
    }
    state.counters["colliders"] = kColliders;
    state.counters["overlapping"] = kOverlapping;
}
BENCHMARK(BM_HostCylinderPass)->Unit(benchmark::kMicrosecond);

void BM_GameCylinderPass(benchmark::State& state) {
    place();
    for (auto _ : state) {
        register_all();
        dCc_c::CheckAll();
    }
}
BENCHMARK(BM_GameCylinderPass)->Unit(benchmark::kMicrosecond);

void BM_RegisterOnly(benchmark::State& state) {
    place();
    for (auto _ : state) {
        register_all();
        benchmark::DoNotOptimize(collider_list_head().raw);
        collider_list_head() = nullptr;
    }
}
BENCHMARK(BM_RegisterOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
