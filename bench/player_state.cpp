// What the Player's state hosting costs: the dispatcher's lookup of a
// cartridge address among the 202 it serves. (One Player frame on the demo
// course, state, collision world and all, is bench_level_course's
// BM_PlayerStep.)
#include <benchmark/benchmark.h>

#include <vector>

#include "hosting/seats/player_services.h"
#include "src/player/player.h"

namespace {

std::vector<u32> every_address() {
    std::vector<u32> out(kPlayerStateFunctionAddresses, kPlayerStateFunctionAddresses + kPlayerStateFunctions);
    for (u32 a : kPlayerSubSteps_entry) out.push_back(a);
    for (u32 a : kPlayerSubSteps_special) out.push_back(a);
    for (u32 a : kPlayerSubSteps_airborne) out.push_back(a);
    return out;
}

void BM_StateAddressLookup(benchmark::State& state) {
    const std::vector<u32> addresses = every_address();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(player_state_body(addresses[i]));
        if (++i == addresses.size()) i = 0;
    }
}
BENCHMARK(BM_StateAddressLookup);

}  // namespace
