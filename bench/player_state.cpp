// What the Player's state hosting and its frame cost: the dispatcher's lookup
// of a cartridge address among the 202 it serves, and one Player frame through
// the behaviour slot's host body (the mod hooks around Behavior) with an empty
// state and the helpers of the action states as they stand.
#include <benchmark/benchmark.h>

#include <cstring>
#include <new>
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

alignas(8) u8 g_block[kPlayerBlockBytes];
PlayerState g_empty{};

void BM_PlayerFrame(benchmark::State& state) {
    std::memset(g_block, 0, sizeof g_block);
    Player* p = new (g_block) Player();
    // The wall checker as resource loading sets it up (the frame's surface
    // response runs it).
    dBgCh_Actr::Setup(&p->mWallCheck, p, 50 * 4096, 50 * 4096, p32_narrow(p->motionAngle), p32_narrow(p->rotation));
    p->mCurrentState = &g_empty;
    for (auto _ : state) benchmark::DoNotOptimize(player_behavior_host(p));
    p->~Player();
}
BENCHMARK(BM_PlayerFrame);

}  // namespace
