// The collision figures: a ground query on a 20,000-triangle terrain mesh, and
// one frame's hit-cylinder work over 200 colliders (each actor clears its hits,
// places its cylinder and registers it; then the frame's pass, dCc_c::CheckAll,
// consumes the list pair by pair, recording the hits and pushing the pairs
// apart).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <random>
#include <vector>

#include "platform/fixed_memory.h"
#include "src/collision/bg_check.h"
#include "src/collision/bgw.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/actor.h"
#include "tests/support/kcl_builder.h"

namespace {

template <class T> T* low_new() { return new (low_map(sizeof(T))) T(); }

// 100 x 100 quads of two units over rolling ground: 20,000 triangles.
dBgW_Kc* terrain() {
    static dBgW_Kc* mesh = [] {
        const std::vector<uint8_t> bytes =
            kcl_fixture::build(kcl_fixture::rolling_terrain(), kcl_fixture::rolling_terrain_options());
        const char* why = nullptr;
        if (!kcl_check(bytes.data(), u32(bytes.size()), &why)) {
            std::fprintf(stderr, "terrain refused: %s\n", why);
            return static_cast<dBgW_Kc*>(nullptr);
        }
        void* block = low_map(bytes.size());
        std::memcpy(block, bytes.data(), bytes.size());
        kcl_relocate(block);
        auto* m = low_new<dBgW_Kc>();
        dBgW_Kc::SetFile(m, static_cast<const KclFile*>(block), nullptr);
        return m;
    }();
    return mesh;
}

void BM_GroundQuery20k(benchmark::State& state) {
    dBgW_Kc* mesh = terrain();
    if (!mesh) {
        state.SkipWithError("the terrain did not build");
        return;
    }
    collision_world_reset_for_tests();
    dBgW::Register(mesh, nullptr);
    std::mt19937 rng(7);
    std::vector<Vec3> points(1024);
    for (Vec3& p : points) {
        p = {fx32(rng() % (190u << 12)) - (95 << 12), fx32(10 << 12) + fx32(rng() % (20u << 12)),
             fx32(rng() % (190u << 12)) - (95 << 12)};
    }
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        dBgCh_Gnd g;
        dBgCh_Gnd::SetPos(&g, &points[i++ & 1023], nullptr);
        hits += dBgCh_Gnd::Check(&g);
        benchmark::DoNotOptimize(g.height);
    }
    state.counters["hit_rate"] = double(hits) / double(state.iterations());
    collision_world_reset_for_tests();
}
BENCHMARK(BM_GroundQuery20k)->Unit(benchmark::kNanosecond);

void BM_HitCylinderFrame200(benchmark::State& state) {
    constexpr int kColliders = 200;
    // Owners at spread positions; four of them react to every kind (the
    // players), the rest only to the players' kind.
    static dActor_c* owners = static_cast<dActor_c*>(low_map(sizeof(dActor_c) * kColliders));
    static dCcAcPos_c* cyl = static_cast<dCcAcPos_c*>(low_map(sizeof(dCcAcPos_c) * kColliders));
    std::mt19937 rng(3);
    for (int i = 0; i < kColliders; ++i) {
        std::memset(static_cast<void*>(&owners[i]), 0, sizeof(dActor_c));
        owners[i].serialId = u32(i + 1);
        owners[i].position = {fx32(rng() % (60u << 12)), 0, fx32(rng() % (60u << 12))};
        new (&cyl[i]) dCcAcPos_c();
        const bool player = i < 4;
        const Vec3 offset{0, 0, 4096};
        dCcAcPos_c::InitWithOwner(&cyl[i], &owners[i], &offset, 3 << 12, 6 << 12, player ? 0x8000000u : 0x10u,
                                  player ? 0xFFFFFFFEu : 0x8000000u);
    }
    u32 touches = 0;
    const Vec3 offset{0, 0, 4096};
    for (auto _ : state) {
        for (int i = 0; i < kColliders; ++i) {
            dCc_c::ClearHits(&cyl[i]);
            dCcAcPos_c::UpdatePos(&cyl[i], &offset);
            dCc_c::Register(&cyl[i]);
        }
        dCc_c::CheckAll();
        touches += cyl[0].hitOwnerId != 0;
    }
    benchmark::DoNotOptimize(touches);
    state.counters["colliders"] = kColliders;
}
BENCHMARK(BM_HitCylinderFrame200)->Unit(benchmark::kMicrosecond);

}  // namespace
