// The camera's follow step with its collision probes (ceiling, wall, lead,
// height, ground and occlusion) over a 20,000-triangle terrain mesh at the
// game's scale (quads of 80.0 over 8,000.0, hills of 200.0; the camera 450.0
// to 600.0 behind a walker), the followed actor walking a circle on it; the
// target is at most 20 µs a step.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "hosting/romdata/romdata_build.h"
#include "platform/fixed_memory.h"
#include "src/camera/camera.h"
#include "src/camera/camera_services.h"
#include "src/collision/bgw.h"
#include "src/collision/kcl.h"
#include "src/framework/actor.h"
#include "tests/support/kcl_builder.h"

namespace {

template <class T> T* low_zeroed(std::size_t n = 1) {
    void* p = low_map(sizeof(T) * n);
    std::memset(p, 0, sizeof(T) * n);
    return static_cast<T*>(p);
}

CameraMode* const g_modes = low_zeroed<CameraMode>(kCameraModes);
dActor_c* const g_owner = low_zeroed<dActor_c>();

double hill(double x, double z) { return 200.0 * std::sin(x * 0.0011) * std::cos(z * 0.0007); }

dBgW_Kc* terrain() {
    std::vector<kcl_fixture::Tri> tris;
    for (int i = 0; i < 100; ++i) {
        for (int j = 0; j < 100; ++j) {
            const double x0 = -4000 + 80 * i, z0 = -4000 + 80 * j, x1 = x0 + 80, z1 = z0 + 80;
            const double a[3] = {x0, hill(x0, z0), z0}, b[3] = {x0, hill(x0, z1), z1},
                         c[3] = {x1, hill(x1, z1), z1}, d[3] = {x1, hill(x1, z0), z0};
            kcl_fixture::quad(&tris, a, b, c, d);
        }
    }
    kcl_fixture::Options o;
    o.origin[0] = o.origin[1] = o.origin[2] = -8192;
    o.size_log2 = 14;
    o.top_shift = 10;
    o.depth = 3;
    const std::vector<uint8_t> bytes = kcl_fixture::build(tris, o);
    const char* why = nullptr;
    if (!kcl_check(bytes.data(), u32(bytes.size()), &why)) {
        std::fprintf(stderr, "terrain refused: %s\n", why);
        return nullptr;
    }
    void* block = low_map(bytes.size());
    std::memcpy(block, bytes.data(), bytes.size());
    kcl_relocate(block);
    auto* m = new (low_map(sizeof(dBgW_Kc))) dBgW_Kc();
    dBgW_Kc::SetFile(m, static_cast<const KclFile*>(block), nullptr);
    return m;
}

}  // namespace

const RomdataBuild& romdata_build() {
    static RomdataBuild b;
    b.cammod = reinterpret_cast<u8*>(g_modes);
    b.cammod_size = kCameraModes * sizeof(CameraMode);
    return b;
}
void* game_player_actor(int slot) { return slot == 0 ? g_owner : nullptr; }

namespace {

void BM_FollowStep20k(benchmark::State& state) {
    static dBgW_Kc* const mesh = terrain();
    if (!mesh) {
        state.SkipWithError("the terrain did not build");
        return;
    }
    collision_world_reset_for_tests();
    dBgW::Register(mesh, nullptr);
    CameraMode& m = g_modes[0];
    m.farDist = 600 << 12;
    m.nearDist = 450 << 12;
    m.heightLow = 410;
    m.heightHigh = 2458;
    m.height = 60 << 12;
    m.lead = 20 << 12;
    m.gapThreshold = -(200 << 12);
    m.speedThreshold = 1000 << 12;
    m.distanceThreshold = 200 << 12;
    m.fov = 0x1000;
    m.flags = kModeWallProbe;
    auto* c = low_zeroed<Camera>();
    c->mOwner = g_owner;
    c->mMode = &g_modes[0];
    c->mInvSinFov = c->mInvCosFov = 4096;
    c->mTarget = Vec3{0, 60 << 12, 0};
    c->mEye = Vec3{0, 250 << 12, 500 << 12};
    g_owner->position = Vec3{0, 0, 0};
    // A circle of 1500.0 around the origin at the ground's height, one turn in
    // 1,024 steps (about 9.2 a step: a run).
    std::vector<Vec3> circle(1024);
    for (u32 i = 0; i < 1024; ++i) {
        const double a = i * 2 * 3.14159265358979 / 1024, x = 1500.0 * std::sin(a), z = 1500.0 * std::cos(a);
        circle[i] = Vec3{fx32(x * 4096), fx32(hill(x, z) * 4096), fx32(z * 4096)};
    }
    u32 step = 0;
    for (auto _ : state) {
        const u32 i = step++ & 1023;
        g_owner->position = circle[i];
        g_owner->rotation[1] = u16((i << 6) + 0x4000);
        c->mPrevEye = c->mEye;
        Camera::FollowStep(c);
        c->mFlags &= ~(kCamSnap | kCamWallMet | kCamBandLow | kCamBandHigh | kCamWallFollowed);
        benchmark::DoNotOptimize(c->mEye);
    }
    collision_world_reset_for_tests();
}
BENCHMARK(BM_FollowStep20k)->Unit(benchmark::kMicrosecond);

}  // namespace
