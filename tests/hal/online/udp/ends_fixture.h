// Several ends of one session in one process, all on one test clock that the
// test moves by hand: nothing waits for real time, and the same inputs give the
// same session every run.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "tests/hal/online/udp/udp_fixture.h"

namespace udp_test {

inline u32 g_test_now = 1000;
inline u32 test_now() { return g_test_now; }

// A session's ends: [0] the parent, then the children. `common` goes to every
// end, `each[i]` to end i only.
struct Ends {
    std::vector<std::unique_ptr<UdpTransport>> ends;
    int base = -1;

    Ends(int count, const Vars& common, int salt, const std::vector<Vars>& each = {}, bool owner_sync = false) {
        base = free_port_base(salt);
        for (int i = 0; i < count; ++i) {
            Vars v = common;
            v["VORNAX_COMMS_ROLE"] = i == 0 ? "parent" : "child";
            v["VORNAX_COMMS_PORT"] = std::to_string(base);
            if (v.count("VORNAX_COMMS_KEY") && !v.count("VORNAX_COMMS_RELAY")) {
                if (i > 0) v["VORNAX_COMMS_HOST"] = "127.0.0.1:" + std::to_string(base);
                else v["VORNAX_COMMS_BIND_ANY"] = "1";
            }
            if (i < static_cast<int>(each.size()))
                for (const auto& [name, value] : each[static_cast<std::size_t>(i)]) v[name] = value;
            UdpConfig c;
            std::unique_ptr<UdpTransport> t;
            if (read(v, &c, false, owner_sync)) {
                t = std::make_unique<UdpTransport>(c);
                t->set_clock(test_now);
            }
            ends.push_back(std::move(t));
        }
    }
    UdpTransport& operator[](int i) { return *ends[static_cast<std::size_t>(i)]; }
    int size() const { return static_cast<int>(ends.size()); }
    bool configured() const {
        for (const auto& t : ends)
            if (!t) return false;
        return true;
    }
    // Real time each test millisecond takes (for a relay, which runs on
    // real time).
    int real_us_per_ms = 0;
    // Moves the clock and polls every end.
    void tick(int ms = 1) {
        for (int i = 0; i < ms; ++i) {
            ++g_test_now;
            for (auto& t : ends) t->poll();
            if (real_us_per_ms) usleep(static_cast<useconds_t>(real_us_per_ms));
        }
    }
    // Opens every end, then children join one after another; true once every
    // child is accepted and the parent sees them all.
    bool open_and_link(int children = -1, int limit_ms = 5000) {
        if (children < 0) children = size() - 1;
        ends[0]->open(1);
        ends[0]->become_parent();
        for (int i = 1; i <= children; ++i) {
            ends[static_cast<std::size_t>(i)]->open(1);
            ends[static_cast<std::size_t>(i)]->become_child();
        }
        u32 want = 1;
        for (int i = 1; i <= children; ++i) want |= 1u << ends[static_cast<std::size_t>(i)]->slot;
        for (int ms = 0; ms < limit_ms; ++ms) {
            bool all = ends[0]->live == want;
            for (int i = 1; i <= children; ++i) all = all && ends[static_cast<std::size_t>(i)]->link_state == 4;
            if (all) return true;
            tick();
        }
        return false;
    }
};

// The record a slot's game gives for its frame: flags, frame counter, keys,
// stylus, heading and the rest all follow from the two numbers.
inline std::array<u8, kUdpRecordBytes> game_record(int slot, u32 frame) {
    std::array<u8, kUdpRecordBytes> r{};
    r[0] = static_cast<u8>(0x40 | slot);
    r[1] = static_cast<u8>(frame >> 8);
    std::memcpy(&r[2], &frame, 4);
    const u16 keys = static_cast<u16>((frame * 2654435761u >> 7) ^ static_cast<u32>(slot * 0x1357));
    r[6] = static_cast<u8>(keys);
    r[7] = static_cast<u8>(keys >> 8);
    r[8] = static_cast<u8>(frame * 3 + slot);
    r[9] = static_cast<u8>(frame * 5);
    r[10] = static_cast<u8>((frame / 7) & 1);
    const u16 heading = static_cast<u16>(frame * 91u * static_cast<u32>(slot + 1));
    r[11] = static_cast<u8>(heading);
    r[12] = static_cast<u8>(heading >> 8);
    for (int b = 13; b < kUdpRecordBytes; ++b) r[b] = static_cast<u8>(slot * 31 + b);
    return r;
}

// One round as the game was handed it: the mask and every published record.
struct HandedRound {
    u32 mask = 0;
    std::array<std::array<u8, kUdpRecordBytes>, kUdpSlots> records{};
    bool operator==(const HandedRound&) const = default;
};

inline HandedRound handed(const UdpTransport& t) {
    HandedRound h;
    h.mask = t.published_mask;
    for (int s = 0; s < kUdpSlots; ++s)
        if (const u8* r = t.peer_record(s)) std::memcpy(h.records[static_cast<std::size_t>(s)].data(), r, kUdpRecordBytes);
    return h;
}

// Every end's game asks once a millisecond for the round of its next frame
// until each has been handed `frames` rounds or `limit_ms` pass; answers
// what each end was handed, round by round.
// Only the first `count` ends play when it is given; the others, and an end
// that has all its rounds, are polled.
inline std::vector<std::vector<HandedRound>> play(Ends& ends, u32 frames, int limit_ms, int count = -1) {
    if (count < 0) count = ends.size();
    std::vector<std::vector<HandedRound>> got(static_cast<std::size_t>(count));
    for (int ms = 0; ms < limit_ms; ++ms) {
        bool done = true;
        for (int i = count; i < ends.size(); ++i) ends[i].poll();
        for (int i = 0; i < count; ++i) {
            auto& rounds = got[static_cast<std::size_t>(i)];
            // An end whose game has what it asked for still serves the others.
            if (rounds.size() >= frames) {
                ends[i].poll();
                continue;
            }
            done = false;
            const auto rec = game_record(ends[i].slot, static_cast<u32>(rounds.size()));
            if (ends[i].exchange_round(rec.data(), nullptr)) rounds.push_back(handed(ends[i]));
        }
        if (done) break;
        ++g_test_now;
        if (ends.real_us_per_ms) usleep(static_cast<useconds_t>(ends.real_us_per_ms));
    }
    return got;
}

}  // namespace udp_test
