// Cost of a fiber switch round trip (there and back), for the bare fibers and
// for a console thread that sleeps on a queue and is woken by another.
#include <benchmark/benchmark.h>

#include "hal/threads/boot2_thread.h"
#include "hal/threads/os_thread.h"
#include "platform/fiber.h"

namespace {

Fiber* g_home = nullptr;
Fiber* g_partner = nullptr;

void partner_loop(void*) {
    for (;;) fiber_switch(g_home);
}

void BM_FiberRoundTrip(benchmark::State& state) {
    g_home = fiber_from_thread();
    if (!g_partner) g_partner = fiber_create(64 * 1024, partner_loop, nullptr);
    for (auto _ : state) fiber_switch(g_partner);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FiberRoundTrip);

// A console thread of higher priority than main that sleeps on a queue; main
// wakes it and it goes back to sleep: two reschedules, two switches.
OsThreadQueue g_queue = 0;
struct alignas(16) {
    OsThreadRecord record;
    alignas(16) u8 stack[1024];
} g_worker;

void worker_entry(void*) {
    for (;;) OS_SleepThread(&g_queue);
}

void BM_ConsoleThreadRoundTrip(benchmark::State& state) {
    static bool created = false;
    if (!created) {
        created = true;
        func_02058200(&g_worker.record, worker_entry, nullptr, g_worker.stack + sizeof g_worker.stack,
                      sizeof g_worker.stack, 4);
        OS_WakeupThreadDirect(&g_worker.record);  // runs until its first sleep
    }
    for (auto _ : state) OS_WakeupThread(&g_queue);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConsoleThreadRoundTrip);

}  // namespace
