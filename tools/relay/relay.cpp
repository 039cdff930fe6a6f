// vornax_relay: the session relay of the project's own. Ends that cannot reach
// each other directly send a hello naming their session code; the relay seats
// one parent and up to 15 children per code and forwards every other datagram
// of a seated end unchanged: a child's to its parent, the parent's to every
// child of its code. It holds no session key and reads nothing it forwards.
//
//   vornax_relay [--port N] [--bind-any] [--pair-only] [--seconds S]
//
// --pair-only behaves as a relay that only pairs two ends (its
// acknowledgements leave the seat count 0, a third end finds the code full).
// --seconds ends the relay after S seconds (0: runs until stopped).
// A seat silent for 45 seconds is freed, and a code with no seat left with it.
//
// Hello, 16 bytes: "VXRC", version 1, role (0 parent, 1 child), 0, 0, code (8).
// Acknowledgement, 16 bytes: "VXRA", version 1, status (0 seated, 1 full,
// 2 bad request), the number of ends seated per code (little-endian 16 bits;
// 0 for a pairing relay), the code echoed.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/udp_socket.h"
#include "tools/relay/relay_core.h"

namespace {

volatile sig_atomic_t g_stop = 0;

}  // namespace

int main(int argc, char** argv) {
    int port = 41234;
    long seconds = 0;
    bool any = false;
    Relay r;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--port" && i + 1 < argc)
            port = std::atoi(argv[++i]);
        else if (a == "--seconds" && i + 1 < argc)
            seconds = std::atol(argv[++i]);
        else if (a == "--pair-only")
            r.pair_only = true;
        else if (a == "--bind-any")
            any = true;
        else {
            std::fprintf(stderr, "[relay] unknown argument '%s'\n", argv[i]);
            return 2;
        }
    }
    if (port < 1 || port > 65535 || seconds < 0) {
        std::fprintf(stderr, "[relay] the port must be 1..65535 and the seconds 0 or more\n");
        return 2;
    }
    signal(SIGTERM, [](int) { g_stop = 1; });
    signal(SIGINT, [](int) { g_stop = 1; });
    const int socket = udp_open();
    if (socket < 0 || !udp_bind(socket, any, static_cast<std::uint16_t>(port))) {
        std::fprintf(stderr, "[relay] could not bind port %d (error %d)\n", port, udp_last_error());
        return 2;
    }
    std::printf("[relay] serving %s on %s:%d\n", r.pair_only ? "pairs" : "one parent and up to 15 children per code",
                any ? "*" : "127.0.0.1", port);
    std::fflush(stdout);
    r.send = [socket](const unsigned char* data, std::size_t length, const UdpAddress& to) {
        return udp_send(socket, data, length, to) == static_cast<long>(length);
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    unsigned char buffer[2048];
    while (!g_stop && (seconds == 0 || std::chrono::steady_clock::now() < end)) {
        UdpAddress from{};
        const long n = udp_receive(socket, buffer, sizeof buffer, &from);
        if (n < 0) break;
        if (n == 0) {
            relay_sweep(r);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            continue;
        }
        if (n > static_cast<long>(sizeof buffer)) continue;
        relay_receive(r, buffer, static_cast<std::size_t>(n), from);
    }
    std::printf("[relay] received=%llu forwarded=%llu refused=%llu expired=%llu\n", r.received, r.forwarded, r.refused,
                r.expired);
    std::fflush(stdout);
    udp_close(socket);
    return 0;
}
