// The relay program itself with a host that stops without a word and starts
// again on another port: the new host is refused as long as the old seat is
// fresh, is seated once the old seat has been silent for the relay's bound,
// and then gets the datagrams of the child that stayed. About 47 seconds.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "tests/hal/online/udp/relay_process.h"
#include "tests/hal/online/udp/udp_fixture.h"
#include "tests/support/run_vornax.h"
#include "tools/relay/relay_core.h"

namespace {

std::vector<u8> hello(bool parent, const char* code) {
    std::vector<u8> h = {'V', 'X', 'R', 'C', 1, static_cast<u8>(parent ? 0 : 1), 0, 0};
    h.resize(16, 0);
    std::memcpy(h.data() + 8, code, std::strlen(code));
    return h;
}

// The next datagram the socket gets within `ms`, or nothing.
std::vector<u8> next_datagram(const udp_test::Socket& s, int ms) {
    u8 buffer[2048];
    for (int waited = 0; waited <= ms; ++waited) {
        UdpAddress from{};
        const long n = udp_receive(s.fd, buffer, sizeof buffer, &from);
        if (n > 0) return {buffer, buffer + n};
        usleep(1000);
    }
    return {};
}

// The status of the acknowledgement a hello gets (-1: none came).
int say_hello(const udp_test::Socket& s, bool parent, int relay_port) {
    if (!s.send(hello(parent, "RESTART"), relay_port)) return -1;
    const std::vector<u8> ack = next_datagram(s, 1000);
    return ack.size() == 16 && !std::memcmp(ack.data(), "VXRA", 4) ? ack[5] : -1;
}

TEST(RelayProgram, AHostThatRestartsOnAnotherPortIsSeatedOnceItsOldSeatGoesQuiet) {
    const int base = udp_test::free_port_base(11);
    ASSERT_GT(base, 0);
    TempDir dir;
    udp_test::RelayProcess relay(base, false, dir.file("relay.out"), 90);
    ASSERT_NE(relay.text().find("[relay] serving"), std::string::npos) << relay.text();
    udp_test::Socket child(base + 2), restarted(base + 3);
    ASSERT_GE(child.fd, 0);
    ASSERT_GE(restarted.fd, 0);
    auto last_old_hello = std::chrono::steady_clock::now();
    {
        udp_test::Socket host(base + 1);
        ASSERT_EQ(say_hello(host, true, base), 0);
        last_old_hello = std::chrono::steady_clock::now();
    }  // the host is gone without a word
    ASSERT_EQ(say_hello(child, false, base), 0);
    const std::vector<u8> record = {'M', 'P', '2', 'L', 9, 9, 9, 9};
    int refusals = 0;
    bool seated = false;
    std::chrono::steady_clock::duration quiet{};
    const auto until = last_old_hello + std::chrono::milliseconds(kRelaySeatSilenceMs + 10000);
    while (!seated && std::chrono::steady_clock::now() < until) {
        ASSERT_TRUE(child.send(record, base));  // the child stays
        const int status = say_hello(restarted, true, base);
        if (status == 0) {
            seated = true;
            quiet = std::chrono::steady_clock::now() - last_old_hello;
        } else {
            EXPECT_EQ(status, 1) << "refused as full while the old seat holds";
            ++refusals;
            sleep(1);
        }
    }
    ASSERT_TRUE(seated) << relay.text();
    EXPECT_GE(refusals, 30);
    EXPECT_GE(quiet, std::chrono::milliseconds(kRelaySeatSilenceMs - 1000));
    // The child that stayed now reaches the new host.
    ASSERT_TRUE(child.send(record, base));
    EXPECT_EQ(next_datagram(restarted, 2000), record);
    const std::string out = relay.stop();
    EXPECT_NE(out.find("expired=1\n"), std::string::npos) << out;
}

}  // namespace
