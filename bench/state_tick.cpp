// Cost of an actor's state tick: TickState of the by-index and by-row forms
// alone (the range or row compare, the pair's host-entry test, the call
// through the seated word), and a whole Behavior step: the seat dispatch of
// the Behavior slot to a body that runs TickState, against the same seat
// dispatch to a body that calls the state routine directly, and the same
// Behavior step of a class whose seat and state table its hosting row gives
// (the unit's seat builder, the row's states column). The state routines are
// kept out of line so that every step of the chain runs.
#include <benchmark/benchmark.h>

#include <cstring>

#include "hosting/seats/slots.h"
#include "hosting/states/actor_state_ex.h"
#include "hosting/units/hosting_unit.h"
#include "src/framework/hosting_parts.h"

namespace {

struct Lift {
    P32<const ActorSeat> table;
    u32 state;
    s32 steps;
    __attribute__((noinline)) s32 Tick() {
        benchmark::DoNotOptimize(this);
        return ++steps;
    }
    __attribute__((noinline)) s32 Enter() {
        benchmark::DoNotOptimize(this);
        return 1;
    }
    s32 Behavior();
    s32 BehaviorDirect() { return Tick(); }
};

struct Walker {
    P32<const ActorSeat> table;
    P32<const ActorState> state;
    s32 steps;
    __attribute__((noinline)) s32 Tick() {
        benchmark::DoNotOptimize(this);
        return ++steps;
    }
};

ActorStateEx g_lift_rows[3] = {{{0x02100000, 0}, {0x02100004, 0}, 0},
                               {{0x02100008, 0}, {0x0210000C, 0}, 0},
                               {{0x02100010, 0}, {0x02100014, 0}, 0}};
StateTable<ActorStateEx> g_lift_table{"Lift", 3};
using LiftStates = StateByIndex<&Lift::state, g_lift_table>;

ActorState g_walker_rows[2] = {{{0, 0}, {0x02110000, 0}}, {{0, 0}, {0x02110004, 0}}};
StateTable<ActorState> g_walker_table{"Walker", 2};
using WalkerStates = StateByRow<&Walker::state, g_walker_table>;

s32 Lift::Behavior() { return LiftStates::TickState(this); }

void seat_tables() {
    static bool done = false;
    if (done) return;
    done = true;
    StateSeatRecord lift[6];
    for (u32 i = 0; i < 6; ++i)
        lift[i] = {i / 2, i % 2, 0x02100000 + 4 * i, i % 2 ? state_method<&Lift::Tick> : state_method<&Lift::Enter>};
    state_table_bind(g_lift_table, g_lift_rows);
    state_seat_cells({"Lift state %u/%u", StateFiller::sinit}, g_lift_table, lift);
    const StateSeatRecord walker[] = {{0, 1, 0x02110000, state_method<&Walker::Tick>},
                                      {1, 1, 0x02110004, state_method<&Walker::Tick>}};
    state_table_bind(g_walker_table, g_walker_rows);
    state_seat_cells({"Walker state %u/%u", StateFiller::sinit}, g_walker_table, walker);
}

Lift g_lift;
Walker g_walker;
ActorSeat g_lift_seat, g_direct_seat;
Lift g_direct_lift;

void BM_TickStateByIndex(benchmark::State& state) {
    seat_tables();
    Lift* lift = &g_lift;
    LiftStates::ChangeState(lift, 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(lift);
        benchmark::DoNotOptimize(LiftStates::TickState(lift));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TickStateByIndex);

void BM_TickStateByRow(benchmark::State& state) {
    seat_tables();
    Walker* walker = &g_walker;
    WalkerStates::ChangeState(walker, &g_walker_rows[1]);
    for (auto _ : state) {
        benchmark::DoNotOptimize(walker);
        benchmark::DoNotOptimize(WalkerStates::TickState(walker));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TickStateByRow);

// The Behavior slot through the seat, its body running TickState.
void BM_SlotDispatchPlusTickState(benchmark::State& state) {
    seat_tables();
    g_lift_seat.put<slot::Behavior>(entry<slot::Behavior, &Lift::Behavior>);
    seat_bind(&g_lift, g_lift_seat);
    Lift* lift = &g_lift;
    LiftStates::ChangeState(lift, 2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(lift);
        benchmark::DoNotOptimize(slot_call<slot::Behavior>(lift));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SlotDispatchPlusTickState);

// The same slot dispatch to a body that calls the routine itself: the
// difference to the case above is TickState's share.
void BM_SlotDispatchDirectBody(benchmark::State& state) {
    g_direct_seat.put<slot::Behavior>(entry<slot::Behavior, &Lift::BehaviorDirect>);
    seat_bind(&g_direct_lift, g_direct_seat);
    Lift* lift = &g_direct_lift;
    for (auto _ : state) {
        benchmark::DoNotOptimize(lift);
        benchmark::DoNotOptimize(slot_call<slot::Behavior>(lift));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SlotDispatchDirectBody);

// ---- A class of its row: the unit's seat, the row's state table ----

struct Strider : dActor_c {
    u32 state;
    s32 steps;
    __attribute__((noinline)) s32 Tick() {
        benchmark::DoNotOptimize(this);
        return ++steps;
    }
    __attribute__((noinline)) s32 Enter() {
        benchmark::DoNotOptimize(this);
        return 1;
    }
    s32 Behavior();
};

ActorState g_strider_rows[2] = {{{0x02120000, 0}, {0x02120004, 0}}, {{0x02120008, 0}, {0x0212000C, 0}}};
ActorState* strider_rows() { return g_strider_rows; }
constexpr char kStriderStates[] = "Strider";
constexpr StateSeatText kStriderText{"Strider state %u/%u", StateFiller::sinit};
constexpr StateSeatRecord kStriderCells[] = {{0, 0, 0x02120000, state_method<&Strider::Enter>},
                                             {0, 1, 0x02120004, state_method<&Strider::Tick>},
                                             {1, 0, 0x02120008, state_method<&Strider::Enter>},
                                             {1, 1, 0x0212000C, state_method<&Strider::Tick>}};

struct Strider_row : UnitRow {
    using cls = Strider;
    static constexpr UnitId ids[] = {{301, "BENCH_STRIDER", true}};
    using base = ActorRoot;
    static constexpr TableHome home = TableHome::Hub;
    using states = States<ByIndex<&Strider::state>, ActorState, 2, kStriderStates, BindTo<&strider_rows>,
                          SeatCells<kStriderText, kStriderCells>>;
    using own = OwnSlots<Own<slot::Behavior, &Strider::Behavior>>;
};

s32 Strider::Behavior() { return Strider_row::states::TickState(this); }

// An actor that was never constructed (TickState reads only its fields): a
// zero-filled record bound to the unit's seat.
alignas(16) u8 g_strider[sizeof(Strider)];

// The Behavior slot through the unit's seat, its body running the row's
// TickState.
void BM_UnitSeatDispatchPlusTickState(benchmark::State& state) {
    HostingUnit<Strider_row>::seat();
    std::memset(g_strider, 0, sizeof g_strider);
    Strider* strider = reinterpret_cast<Strider*>(g_strider);
    seat_bind(strider, HostingUnit<Strider_row>::hosted_table());
    strider->state = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(strider);
        benchmark::DoNotOptimize(slot_call<slot::Behavior>(strider));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UnitSeatDispatchPlusTickState);

}  // namespace
