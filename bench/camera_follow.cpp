// The camera's follow step with its collision probes (ceiling, wall, lead,
// height, ground and occlusion) and its whole behaviour, on the demo course:
// the level's own camera in its own mode, following the Player over the
// course's collision world (bench/support/demo_course.h). Target: at most
// 20 us a step.
//
// Environment:
//   VORNAX_BENCH_DEMO    the demo folder (required; scripts/demo-folder)
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/demo_course.h"
#include "src/camera/camera.h"
#include "src/game_services.h"

namespace {

Camera* course_camera(benchmark::State& state) {
    std::string why;
    if (!bench_demo_course(60, &why)) {
        state.SkipWithError(why.c_str());
        return nullptr;
    }
    auto* c = static_cast<Camera*>(game_current_camera());
    if (!c || !c->mMode) state.SkipWithError("the course has no camera in a mode");
    return c && c->mMode ? c : nullptr;
}

void BM_FollowStep(benchmark::State& state) {
    Camera* c = course_camera(state);
    if (!c) return;
    const Vec3 eye = c->mEye, target = c->mTarget;
    for (auto _ : state) {
        c->mPrevEye = c->mEye = eye;
        c->mTarget = target;
        c->FollowStep();
        benchmark::DoNotOptimize(c->mEye);
    }
}
BENCHMARK(BM_FollowStep)->Unit(benchmark::kMicrosecond);

void BM_CameraBehavior(benchmark::State& state) {
    Camera* c = course_camera(state);
    if (!c) return;
    for (auto _ : state) benchmark::DoNotOptimize(c->Behavior());
}
BENCHMARK(BM_CameraBehavior)->Unit(benchmark::kMicrosecond);

}  // namespace
