// The session relay's seating and forwarding (tools/relay), apart from its
// socket: one parent and up to 15 children per session code, at most 4096
// codes. Every datagram that reaches the relay comes through relay_receive;
// what it sends goes out through the relay's send entry, so that a test can
// hold the relay's whole traffic.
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
    unsigned long long received = 0, forwarded = 0, refused = 0;
};

// One datagram that reached the relay from `from`: a 16-byte hello seats its
// sender (or is answered with why not), anything else of a seated end is
// forwarded unchanged within its code.
void relay_receive(Relay& r, const unsigned char* data, std::size_t length, const UdpAddress& from);
