// What a guarded actor step costs: the recovery point, the frozen and latch
// checks and the hint words, against a plain call of the same step.
#include <benchmark/benchmark.h>

#include "hosting/actors/quarantine.h"
#include "hosting/guard/guard.h"
#include "platform/low_arena.h"

namespace {

struct alignas(16) Record {
    u32 table, serial, parameter;
    u16 class_id, pad;
    u32 steps;
};

void step(void* actor) { ++static_cast<Record*>(actor)->steps; }
void (*volatile g_step)(void*) = step;

void BM_PlainStep(benchmark::State& state) {
    auto* r = low_new<Record>();
    for (auto _ : state) g_step(r);
    benchmark::DoNotOptimize(r->steps);
}
BENCHMARK(BM_PlainStep);

void BM_GuardedCall(benchmark::State& state) {
    auto* r = low_new<Record>();
    for (auto _ : state) guarded_call(g_step, r);
    benchmark::DoNotOptimize(r->steps);
}
BENCHMARK(BM_GuardedCall);

void BM_ProcessCallGuarded(benchmark::State& state) {
    auto* r = low_new<Record>();
    r->class_id = 288;
    for (auto _ : state) process_call_guarded(g_step, r);
    benchmark::DoNotOptimize(r->steps);
}
BENCHMARK(BM_ProcessCallGuarded);

}  // namespace
