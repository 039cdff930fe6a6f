// The session relay's seating and forwarding.
#include "tools/relay/relay_core.h"

#include <cstring>

namespace {

std::pair<std::uint32_t, std::uint16_t> key_of(const UdpAddress& a) {
    std::uint32_t ip;
    std::memcpy(&ip, a.ip, 4);
    return {ip, a.port};
}

void acknowledge(Relay& r, const UdpAddress& to, int status, const unsigned char* code) {
    unsigned char ack[16] = {'V', 'X', 'R', 'A', 1, static_cast<unsigned char>(status), 0, 0};
    if (!r.pair_only) ack[6] = kRelayEnds;
    std::memcpy(ack + 8, code, 8);
    r.send(ack, sizeof ack, to);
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
    if (r.sessions.size() >= kRelayMaxCodes && !r.sessions.count(name)) {
        acknowledge(r, from, 1, code);
        return;
    }
    RelaySession& s = r.sessions[name];
    const int ends = (s.has_parent ? 1 : 0) + static_cast<int>(s.children.size());
    const bool parent = data[5] == 0;
    const bool full = r.pair_only ? ends >= 2 || (parent ? s.has_parent : !s.children.empty())
                                  : (parent ? s.has_parent : static_cast<int>(s.children.size()) >= kRelayChildren);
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

void forward(Relay& r, const unsigned char* data, std::size_t length, const UdpAddress& from) {
    const auto seated = r.code_of.find(key_of(from));
    if (seated == r.code_of.end()) return;
    ++r.received;
    const RelaySession& s = r.sessions[seated->second];
    if (s.has_parent && s.parent == from) {
        for (const UdpAddress& child : s.children)
            if (r.send(data, length, child)) ++r.forwarded;
    } else if (s.has_parent) {
        if (r.send(data, length, s.parent)) ++r.forwarded;
    }
}

}  // namespace

void relay_receive(Relay& r, const unsigned char* data, std::size_t length, const UdpAddress& from) {
    if (length == 16 && !std::memcmp(data, "VXRC", 4))
        on_hello(r, data, from);
    else
        forward(r, data, length, from);
}
