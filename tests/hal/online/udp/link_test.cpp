// The UDP transport's link in one process: binding per slot, the link states,
// the JOIN timers, the held test queue, and two ends joining over loopback.
#include <gtest/gtest.h>

#include "tests/hal/online/udp/udp_fixture.h"
#include "tests/support/fresh_process.h"

namespace {

using udp_test::Vars;

u32 g_clock = 1000;
u32 test_clock() { return g_clock; }

Vars loopback(const char* role, int base) {
    return {{"VORNAX_COMMS_ROLE", role}, {"VORNAX_COMMS_PORT", std::to_string(base)}};
}

// Polls every end until `done` holds or two seconds pass.
template <class Done> bool run_until(std::initializer_list<UdpTransport*> ends, Done done) {
    for (int i = 0; i < 2000; ++i) {
        for (UdpTransport* t : ends) t->poll();
        if (done()) return true;
        usleep(1000);
    }
    return false;
}

// Polls as often as it takes to read `datagrams` waiting ones, the clock held.
void poll_through(UdpTransport& t, int datagrams) {
    for (int i = 0; i < (datagrams + kUdpPollDatagrams - 1) / kUdpPollDatagrams; ++i) t.poll();
}

TEST(UdpLink, BeforeOpenNothingLinks) {
    const int base = udp_test::free_port_base(1);
    auto p = udp_test::end(loopback("parent", base));
    auto c = udp_test::end(loopback("child", base));
    StderrCapture err;
    p->become_parent();
    c->become_child();
    EXPECT_EQ(p->state(), 0);
    EXPECT_EQ(c->state(), 0);
    const std::string text = err.text();
    EXPECT_NE(text.find("become_parent() before open(); refused, state stays idle"), std::string::npos) << text;
    EXPECT_NE(text.find("become_child() before open(); refused, state stays idle"), std::string::npos) << text;
    // The wrong role for the bound port.
    p->open(7);
    p->become_child();
    EXPECT_EQ(p->state(), 0);
    EXPECT_NE(err.text().find("the game asked to be CHILD but VORNAX_COMMS_ROLE=parent"), std::string::npos);
}

TEST(UdpLink, ChildrenBindTheNextFreeSlotUntilNoneIsLeft) {
    const int base = udp_test::free_port_base(2);
    std::unique_ptr<UdpTransport> kids[4];
    StderrCapture err;
    for (auto& k : kids) {
        k = udp_test::end(loopback("child", base));
        k->open(1);
    }
    EXPECT_EQ(kids[0]->bound_port, base + 1);
    EXPECT_EQ(kids[1]->bound_port, base + 2);
    EXPECT_EQ(kids[2]->bound_port, base + 3);
    EXPECT_FALSE(kids[3]->is_open);
    const std::string want = "could not bind child ports " + std::to_string(base + 1) + ".." +
                             std::to_string(base + 3) + " (winsock ";
    const std::string text = err.text();
    EXPECT_NE(text.find(want), std::string::npos) << text;
    EXPECT_NE(text.find("Every child slot is probably already taken."), std::string::npos);
    EXPECT_EQ(kids[3]->state(), 0);
    // A second open keeps the socket.
    kids[0]->open(2);
    EXPECT_NE(err.text().find("open(mode=2) while already open on port " + std::to_string(base + 1)),
              std::string::npos);
}

TEST(UdpLink, TwoEndsJoinAndTheirCountersAgree) {
    const int base = udp_test::free_port_base(3);
    auto p = udp_test::end(loopback("parent", base));
    auto c = udp_test::end(loopback("child", base));
    StderrCapture err;
    p->open(1);
    p->become_parent();
    EXPECT_EQ(p->state(), 2);
    EXPECT_EQ(p->own_slot(), 0);
    EXPECT_EQ(p->player_count(), 1);
    c->open(1);
    c->become_child();
    EXPECT_EQ(c->link_state, 2);
    EXPECT_EQ(c->own_slot(), 0) << "no slot is answered while joining";
    ASSERT_TRUE(run_until({p.get(), c.get()}, [&] { return p->link_state == 3 && c->link_state == 4; }))
        << err.text();
    EXPECT_EQ(p->own_slot(), 0);
    EXPECT_EQ(c->own_slot(), 1);
    EXPECT_EQ(p->player_count(), 2);
    EXPECT_EQ(c->player_count(), 2);
    // Nothing more goes once the announce burst is over; then every datagram
    // one end sent was received by the other.
    usleep(2100 * 1000);
    run_until({p.get(), c.get()}, [] { return false; });
    EXPECT_EQ(p->counters.sent, c->counters.received + c->counters.dropped);
    EXPECT_EQ(c->counters.sent, p->counters.received + p->counters.dropped);
    EXPECT_GE(p->counters.received, 1u);
    EXPECT_EQ(p->counters.forged + p->counters.replayed + c->counters.forged + c->counters.replayed, 0u);
    const std::string text = err.text();
    EXPECT_NE(text.find("slot 1 joined at round 0; live mask 0x3, players 2"), std::string::npos) << text;
    EXPECT_NE(text.find("accepted as slot 1 at round 0; live mask 0x3, players 2"), std::string::npos) << text;
    // The child leaves: the parent waits for children again.
    c->close();
    run_until({p.get()}, [&] { return p->link_state == 2; });
    EXPECT_EQ(p->link_state, 2);
    EXPECT_EQ(p->player_count(), 1);
    // The abandon with no open round says nothing.
    StderrCapture quiet;
    p->abandon_round();
    EXPECT_EQ(quiet.text(), "");
}

// A child's JOIN can come in before the game asks for the parent's role (the
// relay pairs the two ends first): the roster the child is told holds the
// parent all the same.
TEST(UdpLink, AJoinAnsweredBeforeTheParentsRoleIsAskedForCountsTheParent) {
    const int base = udp_test::free_port_base(3);
    auto p = udp_test::end(loopback("parent", base));
    auto c = udp_test::end(loopback("child", base));
    StderrCapture err;
    p->open(1);
    c->open(1);
    c->become_child();
    ASSERT_TRUE(run_until({p.get(), c.get()}, [&] { return c->link_state == 4; })) << err.text();
    EXPECT_EQ(c->player_count(), 2);
    p->become_parent();
    EXPECT_EQ(p->link_state, 3);
    EXPECT_EQ(p->player_count(), 2);
    const std::string text = err.text();
    EXPECT_NE(text.find("slot 1 joined at round 0; live mask 0x3, players 2"), std::string::npos) << text;
    EXPECT_NE(text.find("accepted as slot 1 at round 0; live mask 0x3, players 2"), std::string::npos) << text;
    c->close();
}

TEST(UdpLink, DirectJoinsBackOffToOneSecond) {
    const int base = udp_test::free_port_base(4);
    Vars v = loopback("child", base);
    v["VORNAX_COMMS_HOST"] = "127.0.0.1:" + std::to_string(base);
    v["VORNAX_COMMS_KEY"] = udp_test::kKey;
    auto c = udp_test::end(v);
    g_clock = 5000;
    c->set_clock(test_clock);
    StderrCapture err;
    c->open(1);
    c->become_child();
    std::vector<u32> at{g_clock};
    ASSERT_EQ(c->join_count, 1);
    for (int step = 0; step < 4000 && at.size() < 6; ++step) {
        ++g_clock;
        const int before = c->join_count;
        c->poll();
        if (c->join_count != before) at.push_back(g_clock);
    }
    ASSERT_EQ(at.size(), 6u);
    const u32 want[] = {200, 400, 800, 1000, 1000};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(at[i + 1] - at[i], want[i]) << "JOIN period " << i;
    EXPECT_NE(err.text().find("6 JOINs sent and NOT ONE datagram back from the other player."), std::string::npos);
}

// On a direct link the parent hands out the slots: a child given none asks
// for any slot (0) in its JOIN, one given a slot asks for that one.
TEST(UdpLink, ADirectChildAsksForTheSlotItWasGiven) {
    const int base = udp_test::free_port_base(6);
    for (const char* given : {"", "2"}) {
        SCOPED_TRACE(given);
        Vars v = loopback("child", base);
        v["VORNAX_COMMS_HOST"] = "127.0.0.1:" + std::to_string(base);
        v["VORNAX_COMMS_KEY"] = udp_test::kKey;
        if (*given) v["VORNAX_COMMS_SLOT"] = given;
        udp_test::Socket parent(base);
        ASSERT_GE(parent.fd, 0);
        auto c = udp_test::end(v);
        StderrCapture err;
        c->open(1);
        c->become_child();
        u8 buffer[2048];
        UdpAddress from{};
        long n = -1;
        for (int i = 0; i < 200 && n <= 0; ++i) {
            n = udp_receive(parent.fd, buffer, sizeof buffer, &from);
            if (n <= 0) usleep(1000);
        }
        ASSERT_EQ(n, kMp2lNarrowBytes + kSealBytes);
        EXPECT_EQ(buffer[5], kMp2lJoin);
        EXPECT_EQ(buffer[6], *given ? 2 : 0);
        c->close();
    }
}

TEST(UdpLink, TheHeldQueueDelaysAndOverflows) {
    const int base = udp_test::free_port_base(5);
    Vars v = loopback("parent", base);
    v["VORNAX_COMMS_DELAY_MS"] = "50";
    auto p = udp_test::end(v);
    g_clock = 9000;
    p->set_clock(test_clock);
    p->open(1);
    p->become_parent();
    udp_test::Socket slot1(base + 1);
    ASSERT_GE(slot1.fd, 0);
    udp_test::Sealer seal;
    ASSERT_TRUE(slot1.send(seal(udp_test::aux_body("SYNQ", 8)), base));
    usleep(20000);
    p->poll();
    EXPECT_EQ(p->held_count, 1);
    EXPECT_EQ(p->aux[1 * 4 + 2].length, 0);
    g_clock += 49;
    p->poll();
    EXPECT_EQ(p->aux[1 * 4 + 2].length, 0) << "acted on before its 50 ms";
    g_clock += 1;
    p->poll();
    EXPECT_EQ(p->aux[1 * 4 + 2].length, 8);
    EXPECT_EQ(p->held_count, 0);
    u8 taken[16];
    EXPECT_EQ(p->aux_recv(taken, sizeof taken), 8);
    // 193 at once: the last finds the queue full.
    for (int i = 0; i < 193; ++i) ASSERT_TRUE(slot1.send(seal(udp_test::aux_body("SYNQ", 4)), base));
    usleep(50000);
    poll_through(*p, 193);
    EXPECT_EQ(p->held_count, 192);
    EXPECT_EQ(p->counters.held_overflows, 1u);
    g_clock += 50;
    p->poll();
    EXPECT_EQ(p->held_count, 0);
    EXPECT_EQ(p->counters.aux_overwritten, 191u);
}

// The seal is checked as datagrams arrive, so that the jitter's reordering of
// the held ones is never taken for a replay.
TEST(UdpLink, JitteredDatagramsAreNotTakenForReplays) {
    const int base = udp_test::free_port_base(7);
    Vars v = loopback("parent", base);
    v["VORNAX_COMMS_JITTER_MS"] = "300";
    auto p = udp_test::end(v);
    g_clock = 20000;
    p->set_clock(test_clock);
    p->open(1);
    p->become_parent();
    udp_test::Socket slot1(base + 1);
    ASSERT_GE(slot1.fd, 0);
    udp_test::Sealer seal;
    for (int i = 0; i < 150; ++i) ASSERT_TRUE(slot1.send(seal(udp_test::aux_body("SYNP", 4)), base));
    usleep(50000);
    poll_through(*p, 150);
    EXPECT_EQ(p->held_count, 150);
    for (int t = 0; t < 400; ++t) {
        ++g_clock;
        p->poll();
    }
    EXPECT_EQ(p->held_count, 0);
    EXPECT_EQ(p->counters.replayed, 0u);
    EXPECT_EQ(p->counters.aux_overwritten, 149u) << "every datagram was acted on";
}

// A flood is read a bounded number of datagrams a poll: what is left waits in
// the socket for the next poll, so one call never drains an endless stream.
TEST(UdpLink, OnePollReadsABoundedNumberOfDatagrams) {
    const int base = udp_test::free_port_base(8);
    auto p = udp_test::end(loopback("parent", base));
    g_clock = 30000;
    p->set_clock(test_clock);
    p->open(1);
    p->become_parent();
    udp_test::Socket stranger(base + 1);
    ASSERT_GE(stranger.fd, 0);
    const int flood = 2 * kUdpPollDatagrams + 10;
    for (int i = 0; i < flood; ++i) ASSERT_TRUE(stranger.send(std::vector<u8>(8, u8(i)), base));
    usleep(50000);
    const int expected[] = {kUdpPollDatagrams, 2 * kUdpPollDatagrams, flood, flood};
    for (int reads : expected) {
        p->poll();
        EXPECT_EQ(p->counters.dropped, u64(reads));
    }
    EXPECT_EQ(p->live, 1u) << "junk seats no one";
}

TEST(UdpLink, TheStatusSnapshotAndLine) {
    const int base = udp_test::free_port_base(6);
    auto p = udp_test::end(loopback("parent", base));
    p->open(1);
    p->become_parent();
    LoopbackStatus s{};
    p->status(&s);
    EXPECT_EQ(s.installed, 1);
    EXPECT_EQ(s.role, kUdpParent);
    EXPECT_EQ(s.bound_port, base);
    EXPECT_EQ(s.live_mask, 1u);
    EXPECT_EQ(s.handshake_rtt_ms, -1);
    EXPECT_EQ(s.resend_ms, 4);
    StderrCapture err;
    p->print_status("t");
    EXPECT_EQ(err.text(), "[loopback:t] role=parent slot=0 port=" + std::to_string(base) +
                              " live=0x1 round=0 sent=0 recvd=0 dropped=0 resends=0 stale=0 testdrop=0 mode=loopback "
                              "paired=0 hsrtt=-1 resendms=4 delayms=0 jitterms=0 delayovf=0 dup=1 auxambig=0 indelay=0 "
                              "starved=0\n");
}

}  // namespace
