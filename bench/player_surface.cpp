// One player's surface response a frame (the floor, water and harmful-volume
// probes, the floor snap, the actor background check with its wall response,
// the floor kinds and the water test) on a 20,000-triangle terrain with a
// wall across it and a water plane over part of it, the player walking a
// circle that crosses all three.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "platform/fixed_memory.h"
#include "src/collision/bg_check.h"
#include "src/collision/bgw.h"
#include "src/player/player.h"
#include "tests/support/kcl_builder.h"

namespace {

// Attribute 0 the ground, 1 a wall, 2 water.
dBgW_Kc* level() {
    static dBgW_Kc* mesh = [] {
        std::vector<kcl_fixture::Tri> tris = kcl_fixture::rolling_terrain();
        const double w0[3] = {0, 0, -60}, w1[3] = {0, 20, -60}, w2[3] = {0, 20, 60}, w3[3] = {0, 0, 60};
        kcl_fixture::quad(&tris, w0, w1, w2, w3, 1);
        const double s0[3] = {-90, 4, 20}, s1[3] = {-90, 4, 90}, s2[3] = {-20, 4, 90}, s3[3] = {-20, 4, 20};
        kcl_fixture::quad(&tris, s0, s1, s2, s3, 2);
        const std::vector<uint8_t> bytes = kcl_fixture::build(tris, kcl_fixture::rolling_terrain_options());
        const char* why = nullptr;
        if (!kcl_check(bytes.data(), u32(bytes.size()), &why)) {
            std::fprintf(stderr, "level refused: %s\n", why);
            return static_cast<dBgW_Kc*>(nullptr);
        }
        void* block = low_map(bytes.size());
        std::memcpy(block, bytes.data(), bytes.size());
        kcl_relocate(block);
        auto* clps = static_cast<ClpsTable*>(low_map(8 + 3 * 8));
        std::memcpy(clps->magic, "CLPS", 4);
        clps->entrySize = 8;
        clps->entryCount = 3;
        const CLPS pairs[3] = {{0, 255}, {0, 255}, {0x20, 255}};
        std::memcpy(clps->entries, pairs, sizeof pairs);
        auto* m = new (low_map(sizeof(dBgW_Kc))) dBgW_Kc();
        dBgW_Kc::SetFile(m, static_cast<const KclFile*>(block), clps);
        return m;
    }();
    return mesh;
}

alignas(8) u8 g_block[kPlayerBlockBytes];

void BM_PlayerSurfaceResponse20k(benchmark::State& state) {
    dBgW_Kc* mesh = level();
    if (!mesh) {
        state.SkipWithError("the level did not build");
        return;
    }
    collision_world_reset_for_tests();
    dBgW::Register(mesh, nullptr);
    std::memset(g_block, 0, sizeof g_block);
    Player* p = new (g_block) Player();
    dBgCh_Actr::Setup(&p->mWallCheck, p, 50 * 4096, 50 * 4096, p32_narrow(p->motionAngle), p32_narrow(p->rotation));
    p->mHarmfulY = p->mWaterY = kNoHeight;
    // A circle of radius 40 units round (-20, 20): over the terrain, across
    // the wall at x = 0 and under the water.
    std::vector<Vec3> path(720);
    for (size_t i = 0; i < path.size(); ++i) {
        const double a = 2 * M_PI * double(i) / double(path.size());
        path[i] = {fx32((-20 + 40 * std::cos(a)) * 4096), fx32(6 * 4096), fx32((20 + 40 * std::sin(a)) * 4096)};
    }
    size_t i = 0, ground = 0, walls = 0, water = 0;
    for (auto _ : state) {
        const Vec3& at = path[i++ % path.size()];
        p->prevPosition = p->mPrevPos = p->position;
        p->position = at;
        p->velocity = {0, -4096, 0};
        Player::UpdateBgResponse(p);
        ground += p->mBgContacts & kBgGround ? 1 : 0;
        walls += p->mBgContacts & kBgWall ? 1 : 0;
        water += p->mWaterY != kNoHeight ? 1 : 0;
    }
    const double n = double(state.iterations());
    state.counters["ground"] = double(ground) / n;
    state.counters["wall"] = double(walls) / n;
    state.counters["water"] = double(water) / n;
    p->~Player();
    collision_world_reset_for_tests();
}
BENCHMARK(BM_PlayerSurfaceResponse20k)->Unit(benchmark::kMicrosecond);

}  // namespace
