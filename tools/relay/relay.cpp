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
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/udp_socket.h"

namespace {

constexpr int kChildren = 15;
constexpr int kEnds = 1 + kChildren;
constexpr std::size_t kMaxCodes = 4096;

struct Session {
    bool has_parent = false;
    UdpAddress parent{};
    std::vector<UdpAddress> children;
};

struct Relay {
    int socket = -1;
    bool pair_only = false;
    std::map<std::string, Session> sessions;
    std::map<std::pair<std::uint32_t, std::uint16_t>, std::string> code_of;  // seated address -> code
    unsigned long long received = 0, forwarded = 0, refused = 0;
};

volatile sig_atomic_t g_stop = 0;

std::pair<std::uint32_t, std::uint16_t> key_of(const UdpAddress& a) {
    std::uint32_t ip;
    std::memcpy(&ip, a.ip, 4);
    return {ip, a.port};
}

void acknowledge(Relay& r, const UdpAddress& to, int status, const unsigned char* code) {
    unsigned char ack[16] = {'V', 'X', 'R', 'A', 1, static_cast<unsigned char>(status), 0, 0};
    if (!r.pair_only) ack[6] = kEnds;
    std::memcpy(ack + 8, code, 8);
    udp_send(r.socket, ack, sizeof ack, to);
}

void on_hello(Relay& r, const unsigned char* data, const UdpAddress& from) {
    const unsigned char* code = data + 8;
    if (data[4] != 1 || data[5] > 1) {
        acknowledge(r, from, 2, code);
        return;
    }
    const std::string name(reinterpret_cast<const char*>(code), 8);
    const auto seated = r.code_of.find(key_of(from));
    if (seated != r.code_of.end()) {
        // A repeated hello of a seated end; a hello for another code is refused.
        acknowledge(r, from, seated->second == name ? 0 : 2, code);
        return;
    }
    if (r.sessions.size() >= kMaxCodes && !r.sessions.count(name)) {
        acknowledge(r, from, 1, code);
        return;
    }
    Session& s = r.sessions[name];
    const int ends = (s.has_parent ? 1 : 0) + static_cast<int>(s.children.size());
    const bool parent = data[5] == 0;
    const bool full = r.pair_only ? ends >= 2 || (parent ? s.has_parent : !s.children.empty())
                                  : (parent ? s.has_parent : static_cast<int>(s.children.size()) >= kChildren);
    if (full) {
        ++r.refused;
        acknowledge(r, from, 1, code);
        return;
    }
    if (parent) {
        s.has_parent = true;
        s.parent = from;
    } else {
        s.children.push_back(from);
    }
    r.code_of[key_of(from)] = name;
    acknowledge(r, from, 0, code);
}

void forward(Relay& r, const unsigned char* data, long length, const UdpAddress& from) {
    const auto seated = r.code_of.find(key_of(from));
    if (seated == r.code_of.end()) return;
    ++r.received;
    const Session& s = r.sessions[seated->second];
    if (s.has_parent && s.parent == from) {
        for (const UdpAddress& child : s.children)
            if (udp_send(r.socket, data, static_cast<std::size_t>(length), child) == length) ++r.forwarded;
    } else if (s.has_parent) {
        if (udp_send(r.socket, data, static_cast<std::size_t>(length), s.parent) == length) ++r.forwarded;
    }
}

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
    r.socket = udp_open();
    if (r.socket < 0 || !udp_bind(r.socket, any, static_cast<std::uint16_t>(port))) {
        std::fprintf(stderr, "[relay] could not bind port %d (error %d)\n", port, udp_last_error());
        return 2;
    }
    std::printf("[relay] serving %s on %s:%d\n", r.pair_only ? "pairs" : "one parent and up to 15 children per code",
                any ? "*" : "127.0.0.1", port);
    std::fflush(stdout);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    unsigned char buffer[2048];
    while (!g_stop && (seconds == 0 || std::chrono::steady_clock::now() < end)) {
        UdpAddress from{};
        const long n = udp_receive(r.socket, buffer, sizeof buffer, &from);
        if (n < 0) break;
        if (n == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            continue;
        }
        if (n > static_cast<long>(sizeof buffer)) continue;
        if (n == 16 && !std::memcmp(buffer, "VXRC", 4))
            on_hello(r, buffer, from);
        else
            forward(r, buffer, n, from);
    }
    std::printf("[relay] received=%llu forwarded=%llu refused=%llu\n", r.received, r.forwarded, r.refused);
    std::fflush(stdout);
    udp_close(r.socket);
    return 0;
}
