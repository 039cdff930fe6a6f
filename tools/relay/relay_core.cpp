// The session relay's seating and forwarding.
#include "tools/relay/relay_core.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

// Seat times and sweep times all come through here, so they can be subtracted from one another.
std::uint64_t now_ms(const Relay& r) {
    if (r.clock) return r.clock();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

// The address bytes are copied as they stand, so the number serves only as a map key, and
// address_of can turn it back into the same bytes.
std::pair<std::uint32_t, std::uint16_t> key_of(const UdpAddress& a) {
    std::uint32_t ip;
    std::memcpy(&ip, a.ip, 4);
    return {ip, a.port};
}

UdpAddress address_of(const std::pair<std::uint32_t, std::uint16_t>& key) {
    UdpAddress a{};
    std::memcpy(a.ip, &key.first, 4);
    a.port = key.second;
    return a;
}

// Frees one seat and, when it was the code's last, the code.
void unseat(Relay& r, const std::pair<std::uint32_t, std::uint16_t>& key) {
    // The key must not refer into code_of or heard_at, because it is still used after the entry in
    // code_of is erased; relay_sweep passes copies.
    const auto seated = r.code_of.find(key);
    if (seated == r.code_of.end()) return;
    const auto session = r.sessions.find(seated->second);
    if (session != r.sessions.end()) {
        RelaySession& s = session->second;
        const UdpAddress a = address_of(key);
        if (s.has_parent && s.parent == a) {
            s.has_parent = false;
            s.parent = UdpAddress{};
        }
        s.children.erase(std::remove(s.children.begin(), s.children.end(), a), s.children.end());
        if (!s.has_parent && s.children.empty()) r.sessions.erase(session);
    }
    r.code_of.erase(seated);
    r.heard_at.erase(key);
    ++r.expired;
}

void acknowledge(Relay& r, const UdpAddress& to, int status, const unsigned char* code) {
    unsigned char ack[16] = {'V', 'X', 'R', 'A', 1, static_cast<unsigned char>(status), 0, 0};
    // The seat count is little-endian, and 16 fits in the low byte, so byte 7 stays 0.
    if (!r.pair_only) ack[6] = kRelayEnds;
    std::memcpy(ack + 8, code, 8);
    r.send(ack, sizeof ack, to);
}

void on_hello(Relay& r, const unsigned char* data, const UdpAddress& from) {
    const unsigned char* code = data + 8;
    // This check comes before the seat lookup, so a malformed hello does not renew a seated
    // sender's time.
    if (data[4] != 1 || data[5] > 1) {
        acknowledge(r, from, 2, code);
        return;
    }
    const std::string name(reinterpret_cast<const char*>(code), 8);
    const auto seated = r.code_of.find(key_of(from));
    if (seated != r.code_of.end()) {
        // A repeated hello of a seated end keeps its seat; a hello for another
        // code is refused.
        if (seated->second == name) r.heard_at[key_of(from)] = now_ms(r);
        acknowledge(r, from, seated->second == name ? 0 : 2, code);
        return;
    }
    // A full table turns away only new codes; ends can still join a code it already holds.
    if (r.sessions.size() >= kRelayMaxCodes && !r.sessions.count(name)) {
        acknowledge(r, from, 1, code);
        return;
    }
    // A code added here has no ends yet, so it cannot be full and the sender is seated below; no
    // empty session is left behind.
    RelaySession& s = r.sessions[name];
    const int ends = (s.has_parent ? 1 : 0) + static_cast<int>(s.children.size());
    const bool parent = data[5] == 0;
    // Pairing allows one end of each role, so a second child is refused even while the parent's
    // seat is free.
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
    r.heard_at[key_of(from)] = now_ms(r);
    acknowledge(r, from, 0, code);
}

// Datagrams from unseated senders are dropped uncounted. A child's datagram that arrives while its
// code has no parent still counts as received and renews its seat, but goes nowhere.
void forward(Relay& r, const unsigned char* data, std::size_t length, const UdpAddress& from) {
    const auto seated = r.code_of.find(key_of(from));
    if (seated == r.code_of.end()) return;
    ++r.received;
    r.heard_at[seated->first] = now_ms(r);
    const RelaySession& s = r.sessions[seated->second];
    if (s.has_parent && s.parent == from) {
        for (const UdpAddress& child : s.children)
            if (r.send(data, length, child)) ++r.forwarded;
    } else if (s.has_parent) {
        if (r.send(data, length, s.parent)) ++r.forwarded;
    }
}

}  // namespace

void relay_sweep(Relay& r) {
    const std::uint64_t now = now_ms(r);
    if (r.last_sweep && now - r.last_sweep < kRelaySweepMs) return;
    // Zero means that no sweep has run, so a clock reading of 0 is stored as 1.
    r.last_sweep = now ? now : 1;
    // Keys are gathered first because unseat erases from heard_at, which would invalidate the
    // loop's iterator.
    std::vector<std::pair<std::uint32_t, std::uint16_t>> silent;
    // Testing now > heard first keeps the unsigned subtraction from wrapping. A seat last heard at
    // 10000 is freed by the first sweep at 55000 or later.
    for (const auto& [key, heard] : r.heard_at)
        if (now > heard && now - heard >= kRelaySeatSilenceMs) silent.push_back(key);
    for (const auto& key : silent) unseat(r, key);
}

void relay_receive(Relay& r, const unsigned char* data, std::size_t length, const UdpAddress& from) {
    // Sweeping first means a seat that has just expired cannot be renewed by this datagram; its
    // sender needs a new hello.
    relay_sweep(r);
    // The length test comes first, so memcmp never reads past a short datagram.
    if (length == 16 && !std::memcmp(data, "VXRC", 4))
        on_hello(r, data, from);
    else
        forward(r, data, length, from);
}
