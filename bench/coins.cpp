// Cost of one frame of 300 coins: each coin's Behavior (the spin, the
// collection test, its state row, the matrices, the shadow and the
// cylinder's registration) and its Render, as a course full of placed coins
// runs them. The coins stand on a known floor (shadow mode 1); the frame's
// hit pass and shadow pass are not part of the figure, so their lists are
// emptied between frames. The game runs first: the program plays the demo
// course (bench/support/demo_course.h), so that the coins' class, tables and
// state rows are the program's own, seated as a level seats them.
//
// Environment:
//   VORNAX_BENCH_DEMO    the demo folder (required; scripts/demo-folder)
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench/support/demo_course.h"
#include "src/actors/common/coin.h"
#include "src/collision/hit_cylinder.h"
#include "src/models/model.h"

namespace {

constexpr int kCoins = 300;

// Records in low memory, zero-filled and set up as InitResources leaves a
// placed yellow coin (no model file: the draw call itself is the renderer's).
alignas(16) u8 g_coins[kCoins][sizeof(Coin)];

Coin* coin(int i) { return reinterpret_cast<Coin*>(g_coins[i]); }

void place_coins() {
    for (int i = 0; i < kCoins; ++i) {
        std::memset(g_coins[i], 0, sizeof g_coins[i]);
        Coin* c = coin(i);
        c->profileId = kProfileYellowCoin;
        c->spawnSlot = -1;
        c->position = {(i % 20) * 200 * 4096, 100 * 4096, (i / 20) * 200 * 4096};
        c->kind = kCoinWait;
        c->lifetime = 210;
        c->group = kCoinNoGroup;
        c->trackSlot = kCoinNoSlot;
        c->coinFlags = kCoinVisible | u8(kCoinShadowFloor << 5);
        c->shadowFloorY = 0;
        c->brickChecked = 1;
        dCcAc_c::Init(&c->cylinder, c, 0x64000, 0x40000, 0x100002, 0x8000);
    }
    port_coin_state_seat();
}

void BM_CoinFrame300(benchmark::State& state) {
    std::string why;
    if (!bench_demo_course(60, &why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    place_coins();
    for (auto _ : state) {
        for (int i = 0; i < kCoins; ++i) coin(i)->Behavior();
        for (int i = 0; i < kCoins; ++i) coin(i)->Render();
        collider_list_head() = nullptr;
        List_UnlinkAll();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCoins);
}
BENCHMARK(BM_CoinFrame300)->Unit(benchmark::kMicrosecond);

}  // namespace
