// The transport as the program installs it: read from the process
// environment by loopback_configure, installed into the comms seam, and driven
// through the seam's table and snapshots.
#include <gtest/gtest.h>

#include "hal/online/comms_config.h"
#include "hal/online/comms_seam.h"
#include "platform/env.h"
#include "tests/hal/online/udp/udp_fixture.h"
#include "tests/support/fresh_process.h"

namespace {

TEST(UdpInstalled, TheEnvironmentInstallsTheTransportIntoTheSeam) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        const int base = udp_test::free_port_base(60);
        env_set("VORNAX_COMMS_ROLE", "parent");
        env_set("VORNAX_COMMS_PORT", std::to_string(base).c_str());
        StderrCapture err;
        c.expect(loopback_configure(), "installed");
        c.expect(loopback_configure(), "a second call answers at once");
        CommsTransport* t = comms_get_transport();
        c.expect(t != nullptr, "the seam holds the table");
        if (!t) return;
        c.eq(std::string(t->name), std::string("loopback (udp 127.0.0.1)"), "table name");
        comms_transport_open(t, 9);
        t->become_parent();
        CommsStatus s{};
        comms_status_get(&s);
        c.eq(s.link, 2, "a parent without children");
        c.eq(s.players, 1, "players");
        c.eq(int{loopback_get_status().installed}, 1, "status installed");
        c.eq(loopback_get_status().bound_port, base, "bound port");
        c.eq(loopback_players_configured(), 0, "the four-player wire");
        // A child joins through its own socket, as another process would.
        auto child = udp_test::end({{"VORNAX_COMMS_ROLE", "child"}, {"VORNAX_COMMS_PORT", std::to_string(base)}});
        child->open(1);
        child->become_child();
        const u64 events = comms_rx_events();
        for (int i = 0; i < 2000 && (child->link_state != 4 || t->state() != 3); ++i) {
            t->poll();
            child->poll();
            usleep(1000);
        }
        comms_status_get(&s);
        c.eq(s.link, 3, "linked as parent");
        c.eq(s.players, 2, "two players");
        c.eq(int{s.connected}, 1, "connected");
        c.eq(child->link_state, 4, "the child is seated");
        c.expect(comms_rx_events() > events, "the seam counted the received records");
        // No round is handed back until the exchange rounds are built.
        u8 record[32] = {};
        u16 out = 7;
        c.eq(t->exchange_round(record, &out), 0, "no round");
        c.eq(int{out}, 0, "the out word is cleared");
        loopback_status_print("x");
        const std::string text = err.text();
        c.contains(text, "[comms:loopback] installed as parent, port base " + std::to_string(base), "installed line");
        c.contains(text, "[comms:loopback] open(mode=9) as parent, slot 0, udp 127.0.0.1:" + std::to_string(base),
                   "open line");
        c.contains(text, "[loopback:x] role=parent slot=0 port=" + std::to_string(base) + " live=0x3", "status line");
    });
}

TEST(UdpInstalled, AFaultyEnvironmentInstallsNothing) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_COMMS_ROLE", "child");
        env_set("VORNAX_COMMS_RELAY", "127.0.0.1:41234");
        env_set("VORNAX_COMMS_CODE", "ROOM");
        env_unset("VORNAX_COMMS_KEY");
        StderrCapture err;
        c.expect(!loopback_configure(), "nothing installed without the key");
        c.expect(comms_get_transport() == nullptr, "the seam stays solo");
        c.eq(int{loopback_get_status().installed}, 0, "status");
        c.contains(err.text(), "a relay session needs its session key", "the line");
    });
}

}  // namespace
