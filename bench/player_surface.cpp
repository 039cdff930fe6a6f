// One player's surface response a frame (the floor, water and harmful-volume
// probes, the floor snap, the actor background check with its wall response,
// the floor kinds and the water test) on the demo course: the level's own
// Player over the course's collision world (bench/support/demo_course.h),
// stepping along a circle round where the course left it.
//
// Environment:
//   VORNAX_BENCH_DEMO    the demo folder (required; scripts/demo-folder)
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/support/demo_course.h"
#include "src/player/player.h"
#include "src/player/player_table.h"

namespace {

void BM_PlayerSurfaceResponse(benchmark::State& state) {
    std::string why;
    if (!bench_demo_course(60, &why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    auto* p = static_cast<Player*>(game_player_actor(0));
    if (!p) {
        state.SkipWithError("the course has no Player");
        return;
    }
    // A circle of radius 150 units round the Player's place, at its height.
    const Vec3 home = p->position;
    std::vector<Vec3> path(720);
    for (std::size_t i = 0; i < path.size(); ++i) {
        const double a = 2 * M_PI * double(i) / double(path.size());
        path[i] = {home.x + fx32(150 * 4096 * std::cos(a)), home.y, home.z + fx32(150 * 4096 * std::sin(a))};
    }
    std::size_t i = 0, ground = 0, walls = 0;
    for (auto _ : state) {
        const Vec3& at = path[i++ % path.size()];
        p->prevPosition = p->mPrevPos = p->position;
        p->position = at;
        p->velocity = {0, -4096, 0};
        p->UpdateBgResponse();
        ground += p->mBgContacts & kBgGround ? 1 : 0;
        walls += p->mBgContacts & kBgWall ? 1 : 0;
    }
    p->position = home;
    const double n = double(state.iterations());
    state.counters["ground"] = double(ground) / n;
    state.counters["wall"] = double(walls) / n;
}
BENCHMARK(BM_PlayerSurfaceResponse)->Unit(benchmark::kMicrosecond);

}  // namespace
