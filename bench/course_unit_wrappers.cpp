// Cost of the course units' wrappers with their switches off, against the bare
// body they wrap: Pilfro's behaviour probe (VORNAX_PILFRO_PROBE unset: one
// latched test after the body) and a probed drawing (VORNAX_ACTOR_PROBE
// unset: the actor probe's latched test before the body). Each pair
// dispatches through a seat, the wrapped one through the class's own seat,
// the bare one through a seat that holds the body itself.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "src/actors/courses/object_module_unit.h"
#include "src/framework/hosting_parts.h"

namespace {

alignas(16) unsigned char g_block[sizeof(Pilfro)];
ActorSeat g_bare;

dActor_c* bird_on(const ActorSeat& seat) {
    std::memset(g_block, 0, sizeof g_block);
    auto* a = reinterpret_cast<dActor_c*>(g_block);
    a->profileId = kProfilePilfro;
    seat_bind(a, seat);
    return a;
}

void switches_off() {
    unsetenv("VORNAX_PILFRO_PROBE");
    unsetenv("VORNAX_ACTOR_PROBE");
    static bool seated = false;
    if (!seated) {
        seated = true;
        HostingUnit<Pilfro_row>::seat();
        g_bare.put<slot::Behavior>(idle_entry<Pilfro_row, slot::Behavior>);
        g_bare.put<slot::Render>(idle_entry<Pilfro_row, slot::Render>);
    }
}

template <class S> void dispatch(benchmark::State& state, const ActorSeat& seat) {
    switches_off();
    dActor_c* bird = bird_on(seat);
    for (auto _ : state) {
        benchmark::DoNotOptimize(bird);
        benchmark::DoNotOptimize(slot_call<S>(bird));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_PilfroBehaviorBare(benchmark::State& state) { dispatch<slot::Behavior>(state, g_bare); }
BENCHMARK(BM_PilfroBehaviorBare);
void BM_PilfroBehaviorProbeOff(benchmark::State& state) {
    dispatch<slot::Behavior>(state, HostingUnit<Pilfro_row>::hosted_table());
}
BENCHMARK(BM_PilfroBehaviorProbeOff);
void BM_PilfroRenderBare(benchmark::State& state) { dispatch<slot::Render>(state, g_bare); }
BENCHMARK(BM_PilfroRenderBare);
void BM_PilfroRenderProbeOff(benchmark::State& state) {
    dispatch<slot::Render>(state, HostingUnit<Pilfro_row>::hosted_table());
}
BENCHMARK(BM_PilfroRenderProbeOff);

}  // namespace
