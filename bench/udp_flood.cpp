// A junk flood at a UDP end's socket while the game polls it: a thread of its
// own sends datagrams no seal holds, as fast as the loopback takes them, for
// three seconds, and the end polls as a frame loop would until the flood is
// over. What counts is the longest poll: one frame is 16.7 ms, and no poll may
// take one (an end that read until the socket was empty was held by a single
// poll for nearly the whole flood).
//
// Argument: the junk datagram's length in bytes (8: dropped by its length;
// 144: a record datagram's length, dropped by its seal, which costs a MAC).
// Counters: the longest, the fifth-longest and the 99th-percentile poll in
// microseconds (the longest alone can be the machine's, not the poll's), the
// polls made, and the datagrams dropped per poll.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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
int free_port_base() { return udp_test::free_port_base(1); }

std::unique_ptr<UdpTransport> make_parent(int base) {
    return udp_test::end({{"VORNAX_COMMS_ROLE", "parent"}, {"VORNAX_COMMS_PORT", std::to_string(base)}});
}

void BM_PollUnderFlood(benchmark::State& state) {
    const std::size_t length = static_cast<std::size_t>(state.range(0));
    const int base = free_port_base();
    auto parent = base > 0 ? make_parent(base) : nullptr;
    const int flooder = udp_open();
    if (!parent || flooder < 0 || !udp_bind(flooder, false, static_cast<u16>(base + 1))) {
        state.SkipWithError("no end (no free loopback ports, or the configuration was refused)");
        udp_close(flooder);
        return;
    }
    parent->open(1);
    parent->become_parent();
    // One datagram of the flood's kind first: the seal's first check loads
    // the crypto library, once per process, which is no part of a flood.
    {
        const std::vector<u8> junk(length, 0x5a);
        udp_send(flooder, junk.data(), junk.size(), udp_loopback(static_cast<u16>(base)));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        parent->poll();
    }
    std::vector<double> polls;
    const u64 dropped_before = parent->counters.dropped;  // forged ones are counted here too
    constexpr auto kFlood = std::chrono::seconds(3);
    for (auto _ : state) {
        std::atomic<bool> over{false};
        std::thread flood([&] {
            std::vector<u8> junk(length, 0x5a);
            const UdpAddress to = udp_loopback(static_cast<u16>(base));
            const auto end = std::chrono::steady_clock::now() + kFlood;
            while (std::chrono::steady_clock::now() < end)
                for (int i = 0; i < 64; ++i) udp_send(flooder, junk.data(), junk.size(), to);
            over = true;
        });
        while (!over.load()) {
            const auto start = std::chrono::steady_clock::now();
            parent->poll();
            polls.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        }
        flood.join();
    }
    std::sort(polls.begin(), polls.end());
    if (!polls.empty()) {
        state.counters["max_us"] = polls.back();
        state.counters["p99_us"] = polls[polls.size() * 99 / 100];
        state.counters["fifth_us"] = polls[polls.size() > 5 ? polls.size() - 5 : 0];
    }
    state.counters["polls"] = static_cast<double>(polls.size());
    state.counters["dropped_per_poll"] =
        static_cast<double>(parent->counters.dropped - dropped_before) /
        static_cast<double>(polls.empty() ? 1 : polls.size());
    parent->close();
    udp_close(flooder);
}
BENCHMARK(BM_PollUnderFlood)->ArgName("junk_bytes")->Arg(8)->Arg(144)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
