// Cost of the hosting units' hot paths: one slot dispatch through a seat that
// a unit's builder wrote from a row (word 0 -> the seat word -> the thunk ->
// the class's method), and slot 10 of a game class's table as its row's seat
// builder writes it (the healing heart's), the object view distance gate
// around dActor_c's BeforeRender, per actor, with the level given by
// VORNAX_OBJECT_DISTANCE and with it read from the settings. The gate's
// second point is the game's camera: the distance benchmarks first play the
// demo course (bench/support/demo_course.h) and measure from its camera.
//
// Environment:
//   VORNAX_BENCH_DEMO    the demo folder (required by the distance benchmarks)
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include <string>

#include "bench/support/demo_course.h"
#include "hosting/units/hosting_unit.h"
#include "src/actors/common/healing_heart.h"
#include "src/framework/hosting_parts.h"

namespace {

struct Walker : dActor_c {
    s32 steps;
    __attribute__((noinline)) s32 Behavior() {
        benchmark::DoNotOptimize(this);
        return ++steps;
    }
};

// The walker's row: its table the unit's own, written by the unit's seat
// builder.
struct BenchWalker_row : UnitRow {
    using cls = Walker;
    static constexpr UnitId ids[] = {{300, "BENCH_WALKER", true}};
    using base = ActorRoot;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr TrapForm trap_form = TrapForm::Named;
    static constexpr char trap_word[] = "Bench";
    using own = OwnSlots<Own<slot::Behavior, &Walker::Behavior>>;
};

// Actors that were never constructed (the gate reads only their fields):
// zero-filled records in low memory, bound to a seat.
alignas(16) u8 g_actors[64][sizeof(HealingHeart)];

dActor_c* actor(int i) { return reinterpret_cast<dActor_c*>(g_actors[i]); }

// Kept out of line, so that the measured loops hold only the dispatch.
template <class Row> [[gnu::noinline]] void seat_actors(u16 id) {
    HostingUnit<Row>::seat();
    for (int i = 0; i < 64; ++i) {
        std::memset(g_actors[i], 0, sizeof g_actors[i]);
        dActor_c* a = actor(i);
        a->profileId = id;
        // Half within 2000 units of the origin, half beyond.
        const fx32 units = (i % 2 ? 1500 : 2500) << 12;
        a->position = {units, 0, 0};
        seat_bind(a, HostingUnit<Row>::hosted_table());
    }
}

void BM_UnitSeatDispatch(benchmark::State& state) {
    seat_actors<BenchWalker_row>(300);
    Walker* w = static_cast<Walker*>(actor(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(w);
        benchmark::DoNotOptimize(slot_call<slot::Behavior>(w));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UnitSeatDispatch);

void before_render_all(benchmark::State& state) {
    std::string why;
    if (!bench_demo_course(60, &why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    seat_actors<HealingHeart_row>(kProfileHealingHeart);
    for (auto _ : state) {
        int drawn = 0;
        for (int i = 0; i < 64; ++i) drawn += slot_call<slot::BeforeRender>(actor(i));
        benchmark::DoNotOptimize(drawn);
    }
    state.SetItemsProcessed(state.iterations() * 64);
}

void BM_ObjectDistanceBeforeRender_Env(benchmark::State& state) {
    setenv("VORNAX_OBJECT_DISTANCE", "1", 1);
    before_render_all(state);
    unsetenv("VORNAX_OBJECT_DISTANCE");
}
BENCHMARK(BM_ObjectDistanceBeforeRender_Env);

// The level from the settings (0 unless the settings file says otherwise: the
// gate then runs only the base BeforeRender).
void BM_ObjectDistanceBeforeRender_Settings(benchmark::State& state) {
    unsetenv("VORNAX_OBJECT_DISTANCE");
    before_render_all(state);
}
BENCHMARK(BM_ObjectDistanceBeforeRender_Settings);

}  // namespace
