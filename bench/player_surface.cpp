// One player's surface response a frame (the floor, water and harmful-volume
// probes, the floor snap, the actor background check with its wall response,
// the floor kinds and the water test) on a 20,000-triangle terrain at the
// scale of a level (the rolling ground's quads stretched to 100 units), with
// a wall across it and a water plane over part of it, the player standing on
// the ground along a circle that crosses all three.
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

constexpr double kScale = 50;

// Attribute 0 the ground, 1 a wall, 2 water.
dBgW_Kc* level() {
    static dBgW_Kc* mesh = [] {
        std::vector<kcl_fixture::Tri> tris = kcl_fixture::rolling_terrain();
        for (kcl_fixture::Tri& t : tris)
            for (double* v : {t.a, t.b, t.c})
                for (int k = 0; k < 3; ++k) v[k] *= kScale;
        const double w0[3] = {0, 0, -3000}, w1[3] = {0, 1000, -3000}, w2[3] = {0, 1000, 3000}, w3[3] = {0, 0, 3000};
        kcl_fixture::quad(&tris, w0, w3, w2, w1, 1);  // facing -x, toward the player
        const double s0[3] = {-4500, 200, 1000}, s1[3] = {-4500, 200, 4500}, s2[3] = {-1000, 200, 4500},
                     s3[3] = {-1000, 200, 1000};
        kcl_fixture::quad(&tris, s0, s1, s2, s3, 2);
        kcl_fixture::Options o;
        o.origin[0] = o.origin[1] = o.origin[2] = -8192;
        o.size_log2 = 14;
        o.top_shift = 12;
        o.depth = 4;
        const std::vector<uint8_t> bytes = kcl_fixture::build(tris, o);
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
    // A circle of radius 2000 units round (-1000, 1000) on the ground: over
    // the terrain, under the water, and where it would pass x = 0, along the
    // wall there, 40 units from it (inside the checker's radius).
    std::vector<Vec3> path(720);
    for (size_t i = 0; i < path.size(); ++i) {
        const double a = 2 * M_PI * double(i) / double(path.size());
        const fx32 x = fx32(std::fmin(-40.0, -1000 + 2000 * std::cos(a)) * 4096), z = fx32((1000 + 2000 * std::sin(a)) * 4096);
        fx32 y = 0;
        dBgW_Kc::QueryGroundBelow(mesh, x, 400 * 4096, z, 800 * 4096, &y);
        path[i] = {x, y, z};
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
