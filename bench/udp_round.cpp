// One exchange round of the UDP transport in lockstep, two ends on loopback:
// the parent on this thread, the child on a thread of its own, each asking for
// its next round as fast as a frame loop would once its frame is done, over
// real sockets with the session's seal. An iteration is one round as the
// parent sees it: from its first ask until it is handed the round whole.
//
// Argument: the input delay (0: stop and wait; 3: pipelined three rounds).
// Counters: the rounds' median and 99th percentile in microseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "hal/online/udp_transport.h"
#include "platform/udp_socket.h"
#include "tests/hal/online/udp/udp_fixture.h"

namespace {

// Free loopback ports: the UDP tests' own pick.
int free_port_base() { return udp_test::free_port_base(0); }

std::unique_ptr<UdpTransport> make_end(bool parent, int base, int delay) {
    return udp_test::end({{"VORNAX_COMMS_ROLE", parent ? "parent" : "child"},
                          {"VORNAX_COMMS_PORT", std::to_string(base)},
                          {"VORNAX_COMMS_INPUT_DELAY", std::to_string(delay)}});
}

// A game's record for a frame: what a pad and the stylus would give.
std::array<u8, kUdpRecordBytes> record(int slot, u32 frame) {
    std::array<u8, kUdpRecordBytes> r{};
    r[0] = static_cast<u8>(0x40 | slot);
    std::memcpy(&r[2], &frame, 4);
    r[6] = static_cast<u8>(frame * 7);
    r[7] = static_cast<u8>(frame >> 3);
    return r;
}

void BM_LockstepRound(benchmark::State& state) {
    const int delay = static_cast<int>(state.range(0));
    const int base = free_port_base();
    auto parent = base > 0 ? make_end(true, base, delay) : nullptr;
    auto child = base > 0 ? make_end(false, base, delay) : nullptr;
    if (!parent || !child) {
        state.SkipWithError("no session (no free loopback ports, or the configuration was refused)");
        return;
    }
    parent->open(1);
    parent->become_parent();
    child->open(1);
    child->become_child();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!(parent->live == 3 && child->link_state == 4) && std::chrono::steady_clock::now() < deadline) {
        parent->poll();
        child->poll();
    }
    if (parent->live != 3 || child->link_state != 4) {
        state.SkipWithError("the child never joined");
        return;
    }
    std::atomic<bool> stop{false};
    std::thread child_loop([&] {
        u32 frame = 0;
        while (!stop.load(std::memory_order_relaxed))
            if (child->exchange_round(record(child->slot, frame).data(), nullptr)) ++frame;
    });
    std::vector<double> rounds;
    rounds.reserve(1 << 16);
    u32 frame = 0;
    u64 asks = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto own = record(parent->slot, frame);
        while (!parent->exchange_round(own.data(), nullptr)) ++asks;
        ++frame;
        if (rounds.size() < rounds.capacity())
            rounds.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    stop = true;
    child_loop.join();
    std::sort(rounds.begin(), rounds.end());
    if (!rounds.empty()) {
        state.counters["p50_us"] = rounds[rounds.size() / 2];
        state.counters["p99_us"] = rounds[rounds.size() * 99 / 100];
    }
    state.counters["asks_per_round"] = static_cast<double>(asks) / static_cast<double>(state.iterations());
    state.counters["resends"] = static_cast<double>(parent->counters.resends + child->counters.resends);
    parent->close();
    child->close();
}
BENCHMARK(BM_LockstepRound)->ArgName("input_delay")->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
