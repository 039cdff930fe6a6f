// Start-up cost of the code modules' data: every fill (the applier over a whole
// blob), every layout check and every relink (each module's own and the
// cross-module pass), over the members set, whose modules have the game's
// sizes and counts.
#include <benchmark/benchmark.h>

#include "hosting/modules/module_data.h"
#include "hosting/romdata/romdata_build.h"
#include "tests/hosting/modules/members/synthetic_members.h"

namespace {

void fills(const u8* blob) { romdata_apply(blob); }

void checks() {
    const ModuleDataSet set = module_data();
    for (u32 i = 0; i < set.count; ++i)
        if (set.modules[i].check) set.modules[i].check();
}

void relinks() {
    const ModuleDataSet set = module_data();
    for (u32 i = 0; i < set.count; ++i)
        if (set.modules[i].relink) set.modules[i].relink();
    relink_cross_module();
}

void BM_ModuleDataFillsChecksAndRelinks(benchmark::State& state) {
    const u8* blob = members_set().set.blob.data();
    for (auto _ : state) {
        fills(blob);
        checks();
        relinks();
        benchmark::ClobberMemory();
    }
    state.counters["modules"] = double(module_data().count);
}
BENCHMARK(BM_ModuleDataFillsChecksAndRelinks)->Unit(benchmark::kMillisecond);

void BM_ModuleDataFills(benchmark::State& state) {
    const u8* blob = members_set().set.blob.data();
    for (auto _ : state) {
        fills(blob);
        benchmark::ClobberMemory();
    }
    state.counters["blob_bytes"] = double(members_set().set.blob.size());
}
BENCHMARK(BM_ModuleDataFills)->Unit(benchmark::kMicrosecond);

void BM_ModuleDataChecks(benchmark::State& state) {
    for (auto _ : state) checks();
}
BENCHMARK(BM_ModuleDataChecks)->Unit(benchmark::kMicrosecond);

void BM_ModuleDataRelinks(benchmark::State& state) {
    romdata_apply(members_set().set.blob.data());
    for (auto _ : state) {
        relinks();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ModuleDataRelinks)->Unit(benchmark::kMicrosecond);

}  // namespace
