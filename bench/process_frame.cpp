// One frame step over 1,000 live actors whose bodies do nothing: what the
// framework itself costs per frame (the five walks, the step protocol's nine
// dispatches per actor and the tree pass), and what the host frame pass, the
// probes it runs (off) and the end-of-frame census with its exactly-once check
// add on top of it.
#include <benchmark/benchmark.h>

#include <new>

#include "diag/actors/frame_passes.h"
#include "platform/fixed_memory.h"
#include "src/framework/framework.h"

namespace {

fBase_c* make_actor() {
    void* block = Memory::operator_new(sizeof(dBase_c));
    if (!block) return nullptr;
    auto* p = new (block) dBase_c();
    seat_bind(p, dbase_seat());
    return p;
}

SpawnInfo g_actor{&make_actor, 10, 10, 0, 0, 0, 0, 0};
SpawnInfo g_scene{&make_actor, 0, 0, 0, 0, 0, 0, 0};

// A scene with `actors` children on a fresh game heap, stepped once.
void level(int actors) {
    constexpr u32 kBytes = 8u << 20;
    static u8* region = static_cast<u8*>(low_map(kBytes));
    Heap* heap = ExpandingHeap::CreateInPlace(region, kBytes);
    Memory::gameHeapPtr() = heap;
    Memory::defaultHeapPtr() = heap;
    ProcessManager::SeatLists();
    profile_table().get()[1] = &g_scene;
    profile_table().get()[2] = &g_actor;
    fBase_c* scene = CreateProcessById(1, nullptr, 0, 1);
    for (int i = 0; i < actors; ++i) CreateProcessById(2, &scene->treeNode, 0, 2);
    ProcessManager::StepFrame();
}

void BM_StepFrame(benchmark::State& state) {
    level(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(ProcessManager::StepFrame());
    state.counters["actors"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_StepFrame)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_HostFramePassWithCensus(benchmark::State& state) {
    level(static_cast<int>(state.range(0)));
    int frame = 0;
    for (auto _ : state) {
        k1_teardown_roll();
        k1_host_pass(1);
        k1_frame_census(frame++, "level");
    }
    state.counters["actors"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_HostFramePassWithCensus)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
