// Cost of an actor's state tick on the game's own classes and state tables:
// TickState by index (the path lift waiting at its start, whose tick does
// nothing more) and by row (the cap lying still), each through the class's
// own entry point, table and seated routines; and the seat dispatch of a slot
// to the path lift's TickState, against the same dispatch to a slot whose
// body returns at once (the difference is TickState's share), each through a
// table the process unit's seat builder writes from a row.
#include <benchmark/benchmark.h>

#include <cstring>

#include "hosting/units/process_unit.h"
#include "src/actors/common/path_lift.h"
#include "src/actors/common/pello_cap.h"

namespace {

// Game objects come zeroed from a game heap; these stand where one would.
alignas(16) u8 g_lift_memory[sizeof(dPathLiftActor_c)];
alignas(16) u8 g_cap_memory[sizeof(daObjPelloCap_c)];

// The lift's Behavior slot holding its TickState, and holding its waiting
// tick itself.
struct LiftTick_row : ProcessRow<LiftTick_row> {
    using cls = dPathLiftActor_c;
    using own = OwnSlots<Own<slot::Behavior, &dPathLiftActor_c::TickState>>;
};
struct LiftWaiting_row : ProcessRow<LiftWaiting_row> {
    using cls = dPathLiftActor_c;
    using own = OwnSlots<Own<slot::Behavior, &dPathLiftActor_c::TickWaiting>>;
};

dPathLiftActor_c* waiting_lift() {
    auto* lift = reinterpret_cast<dPathLiftActor_c*>(g_lift_memory);
    std::memset(g_lift_memory, 0, sizeof g_lift_memory);
    unit_state_seat<dPathLiftActor_c_row::states>();  // the row's state seat
    lift->ChangeState(kLiftWaiting);
    return lift;
}

void BM_TickStateByIndex(benchmark::State& state) {
    dPathLiftActor_c* lift = waiting_lift();
    for (auto _ : state) {
        benchmark::DoNotOptimize(lift);
        benchmark::DoNotOptimize(lift->TickState());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TickStateByIndex);

void BM_TickStateByRow(benchmark::State& state) {
    auto* cap = reinterpret_cast<daObjPelloCap_c*>(g_cap_memory);
    std::memset(g_cap_memory, 0, sizeof g_cap_memory);
    cap->Enter(4);  // lying still: its tick does nothing
    for (auto _ : state) {
        benchmark::DoNotOptimize(cap);
        cap->Tick();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TickStateByRow);

// A seat's Behavior slot holding the path lift's TickState.
void BM_SlotDispatchPlusTickState(benchmark::State& state) {
    dPathLiftActor_c* lift = waiting_lift();
    ProcessUnit<LiftTick_row>::seat();
    seat_bind(lift, ProcessUnit<LiftTick_row>::table());
    for (auto _ : state) {
        benchmark::DoNotOptimize(lift);
        benchmark::DoNotOptimize(slot_call<slot::Behavior>(lift));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SlotDispatchPlusTickState);

// The same dispatch to the lift's waiting tick itself, which returns at once.
void BM_SlotDispatchAlone(benchmark::State& state) {
    dPathLiftActor_c* lift = waiting_lift();
    ProcessUnit<LiftWaiting_row>::seat();
    seat_bind(lift, ProcessUnit<LiftWaiting_row>::table());
    for (auto _ : state) {
        benchmark::DoNotOptimize(lift);
        benchmark::DoNotOptimize(slot_call<slot::Behavior>(lift));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SlotDispatchAlone);

}  // namespace
