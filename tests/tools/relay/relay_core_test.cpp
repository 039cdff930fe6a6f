// The session relay's seats over time, on the relay's own clock: a seated end
// keeps its seat while it talks, a seat silent past its bound is freed, so a
// restarted host is seated again and a stranger who took a code first loses
// it, and a code with no seat left gives its place in the table back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tools/relay/relay_core.h"

namespace {

struct Sent {
    std::vector<unsigned char> bytes;
    UdpAddress to;
};

UdpAddress end_at(int port, int host = 1) { return UdpAddress{{127, 0, 0, static_cast<unsigned char>(host)}, static_cast<std::uint16_t>(port)}; }

std::vector<unsigned char> hello(bool parent, const std::string& code) {
    std::vector<unsigned char> h = {'V', 'X', 'R', 'C', 1, static_cast<unsigned char>(parent ? 0 : 1), 0, 0};
    h.resize(16, 0);
    std::memcpy(h.data() + 8, code.data(), std::min<std::size_t>(code.size(), 8));
    return h;
}

struct TestRelay {
    Relay r;
    std::uint64_t now = 1000;
    std::vector<Sent> sent;
    TestRelay() {
        r.clock = [this] { return now; };
        r.send = [this](const unsigned char* data, std::size_t length, const UdpAddress& to) {
            sent.push_back({{data, data + length}, to});
            return true;
        };
    }
    // The status of the acknowledgement a hello got (-1: none).
    int say_hello(const UdpAddress& from, bool parent, const std::string& code) {
        sent.clear();
        const auto h = hello(parent, code);
        relay_receive(r, h.data(), h.size(), from);
        return sent.size() == 1 && sent[0].to == from && sent[0].bytes.size() == 16 ? sent[0].bytes[5] : -1;
    }
    // Where a datagram from `from` was forwarded.
    std::vector<UdpAddress> talk(const UdpAddress& from) {
        sent.clear();
        const unsigned char data[8] = {'M', 'P', '2', 'L', 1, 2, 3, 4};
        relay_receive(r, data, sizeof data, from);
        std::vector<UdpAddress> to;
        for (const Sent& s : sent) to.push_back(s.to);
        return to;
    }
};

TEST(RelaySeats, ATalkingSeatIsKeptAndASilentOneIsFreed) {
    TestRelay t;
    const UdpAddress host = end_at(5000), child = end_at(5001), restarted = end_at(5002);
    ASSERT_EQ(t.say_hello(host, true, "ROOM"), 0);
    ASSERT_EQ(t.say_hello(child, false, "ROOM"), 0);
    // Talk keeps both seats well past the bound.
    for (int i = 0; i < 10; ++i) {
        t.now += 10000;
        EXPECT_EQ(t.talk(child), std::vector<UdpAddress>{host});
        EXPECT_EQ(t.talk(host), std::vector<UdpAddress>{child});
    }
    // A hello alone, every 20 seconds, keeps a seat too.
    for (int i = 0; i < 4; ++i) {
        t.now += 20000;
        EXPECT_EQ(t.say_hello(host, true, "ROOM"), 0);
        EXPECT_EQ(t.talk(child), std::vector<UdpAddress>{host});
    }
    // The host stops and starts again on another port: the old seat holds the
    // code until it has been silent for the bound, then the new host has it,
    // and the child that kept talking is its child.
    EXPECT_EQ(t.say_hello(restarted, true, "ROOM"), 1) << "the old host's seat is still fresh";
    for (std::uint64_t waited = 0; waited + 1000 < kRelaySeatSilenceMs; waited += 1000) {
        t.now += 1000;
        t.talk(child);
        ASSERT_EQ(t.say_hello(restarted, true, "ROOM"), 1) << waited;
    }
    t.now += 2000;
    t.talk(child);
    EXPECT_EQ(t.say_hello(restarted, true, "ROOM"), 0) << "a restarted host is served";
    EXPECT_EQ(t.talk(child), std::vector<UdpAddress>{restarted});
    EXPECT_EQ(t.talk(host), std::vector<UdpAddress>{}) << "the old seat forwards nothing";
    EXPECT_GE(t.r.expired, 1u);
}

TEST(RelaySeats, AStrangerWhoTookTheCodeFirstLosesItOnceSilent) {
    TestRelay t;
    const UdpAddress stranger = end_at(7000, 9), host = end_at(5000);
    ASSERT_EQ(t.say_hello(stranger, true, "MATCH"), 0);
    EXPECT_EQ(t.say_hello(host, true, "MATCH"), 1);
    t.now += kRelaySeatSilenceMs + kRelaySweepMs;
    EXPECT_EQ(t.say_hello(host, true, "MATCH"), 0);
    EXPECT_EQ(t.say_hello(stranger, true, "MATCH"), 1) << "the stranger's seat is gone";
}

TEST(RelaySeats, CodesWithNoSeatLeftGiveTheirPlaceBack) {
    TestRelay t;
    for (std::size_t i = 0; i < kRelayMaxCodes; ++i)
        ASSERT_EQ(t.say_hello(end_at(static_cast<int>(1024 + i % 60000), static_cast<int>(2 + i / 60000)), true, "C" + std::to_string(i)), 0);
    EXPECT_EQ(t.r.sessions.size(), kRelayMaxCodes);
    EXPECT_EQ(t.say_hello(end_at(9000, 200), true, "NEW"), 1) << "the table is full while its ends are fresh";
    t.now += kRelaySeatSilenceMs + kRelaySweepMs;
    EXPECT_EQ(t.say_hello(end_at(9000, 200), true, "NEW"), 0) << "dead codes were freed";
    EXPECT_EQ(t.r.sessions.size(), 1u);
    EXPECT_EQ(t.r.code_of.size(), 1u);
    EXPECT_EQ(t.r.heard_at.size(), 1u);
    // Freed one by one: the child leaves its code to the host that still talks.
    const UdpAddress child = end_at(9001, 200);
    ASSERT_EQ(t.say_hello(child, false, "NEW"), 0);
    t.now += kRelaySeatSilenceMs / 2;
    EXPECT_EQ(t.say_hello(end_at(9000, 200), true, "NEW"), 0);
    t.now += kRelaySeatSilenceMs / 2 + kRelaySweepMs;
    EXPECT_EQ(t.talk(end_at(9000, 200)), std::vector<UdpAddress>{});
    EXPECT_EQ(t.r.sessions.size(), 1u);
    EXPECT_TRUE(t.r.sessions["NEW"].children.empty());
}

}  // namespace
