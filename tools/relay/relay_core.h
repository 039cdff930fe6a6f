// The session relay's seating and forwarding (tools/relay), apart from its
// socket: one parent and up to 15 children per session code, at most 4096
// codes. Every datagram that reaches the relay comes through relay_receive;
// what it sends goes out through the relay's send entry, so that a test can
// hold the relay's whole traffic. A seat nothing has come from for 45 seconds
// is freed (a seated end says hello at least every 20), and a code with no
// seat left is forgotten, so that a restarted end is seated again and dead
// codes do not fill the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/udp_socket.h"

inline constexpr int kRelayChildren = 15;
inline constexpr int kRelayEnds = 1 + kRelayChildren;
inline constexpr std::size_t kRelayMaxCodes = 4096;
inline constexpr std::uint64_t kRelaySeatSilenceMs = 45000;
inline constexpr std::uint64_t kRelaySweepMs = 1000;  // how often silent seats are looked for

struct RelaySession {
    bool has_parent = false;
    UdpAddress parent{};
    std::vector<UdpAddress> children;
};

struct Relay {
    bool pair_only = false;
    // One datagram out; true when it went out whole.
    std::function<bool(const unsigned char* data, std::size_t length, const UdpAddress& to)> send;
    std::map<std::string, RelaySession> sessions;
    std::map<std::pair<std::uint32_t, std::uint16_t>, std::string> code_of;  // seated address -> code
    std::map<std::pair<std::uint32_t, std::uint16_t>, std::uint64_t> heard_at;  // seated address -> last datagram
    // Milliseconds on a steady clock; null: the process's steady clock.
    std::function<std::uint64_t()> clock;
    std::uint64_t last_sweep = 0;
    unsigned long long received = 0, forwarded = 0, refused = 0, expired = 0;
};

// One datagram that reached the relay from `from`: a 16-byte hello seats its
// sender (or is answered with why not), anything else of a seated end is
// forwarded unchanged within its code.
void relay_receive(Relay& r, const unsigned char* data, std::size_t length, const UdpAddress& from);
// Frees the seats silent for kRelaySeatSilenceMs and the codes left without
// one; runs at most once per kRelaySweepMs (relay_receive calls it too).
void relay_sweep(Relay& r);
