// The input-delay negotiation between real ends: the depth every end agrees
// on, and what each end says on the way, for the sized depth, a child that
// never reports, a withdrawn size, a late joiner the frozen depth cannot
// serve and one it can, and a child's own knob that the parent overrides.
// Then the child's side against a parent played by the test, and the
// parent's side against a child played by the test.
#include <gtest/gtest.h>

#include "tests/hal/online/udp/ends_fixture.h"
#include "tests/hal/online/udp/relay_process.h"
#include "tests/support/fresh_process.h"

namespace {

using udp_test::Ends;
using udp_test::Vars;

// One row of the table test. The strings in lines have to appear, and those in absent must not, in
// the stderr that all ends of the case share. The agreed depths and the states are indexed by end,
// with end 0 as the parent.
struct NegotiationCase {
    const char* name;
    int ends;
    Vars common;
    // Extra variables per end on top of common; entry 0 belongs to the parent. The list may be
    // empty or shorter than the number of ends when the rest need none.
    std::vector<Vars> each;
    // -2 is a third value: the last child then joins before the first round, once the first
    // child's report has changed the parent's depth.
    int late;  // the end that joins after the first rounds, or -1
    std::vector<int> agreed;  // every end's depth at the end
    std::vector<int> states;  // every end's link state at the end
    std::vector<const char*> lines;
    std::vector<const char*> absent;
};

const Vars kKeyed{{"VORNAX_COMMS_KEY", udp_test::kKey}};
Vars keyed_with(Vars v, const char* name, const char* value) {
    v[name] = value;
    return v;
}

TEST(UdpNegotiation, EveryEndAgreesOnTheDepthOrIsRefused) {
    // Held 50 ms each way: the child measures 101 ms, as the parent reads the
    // JOIN on its next poll, a millisecond after the child sent it.
    const Vars slow = keyed_with(kKeyed, "VORNAX_COMMS_DELAY_MS", "50");
    // Worked depths: 101 ms gives 101 x 1.25 / 16.67 = 7.6, rounded up to 8, plus 1 is 9, within
    // the bounds 5 and 15. With 1 ms the result is 2, which the floor raises to 5. The late-joiner
    // rows lie on either side of the limit of 8 named in the refusal: 6 is adopted, while 10 is
    // refused and leaves that child at link state 2, still joining.
    const NegotiationCase cases[] = {
        {"a 101 ms child sizes the session to 9 and the parent holds until it says 9 back", 2, slow, {}, -1, {9, 9}, {3, 4},
         {"[comms:loopback] adaptive input delay ARMED",
          "[comms:loopback] slot 1 reports handshake rtt 101 ms (this end saw 100 ms since its last accept to that slot",
          "[comms:loopback] adaptive input delay 9 frame(s) (was 2): ceil(101 ms worst * 125% / 16.67 ms) + 1, floor 5 cap 15; "
          "worst is slot 1; per-child rtt s1=101ms [report]\n",
          "[comms:loopback] the parent runs input delay 9 and this end had 2; ADOPTING 9 (the parent re-sized the session).",
          "[comms:loopback] input delay FROZEN at 9 for the rest of this session; the ROM asked for its first round\n",
          "[comms:loopback] holding round 0: input delay is 9 and slot(s) 1(runs 2) have not confirmed it.",
          "[comms:loopback] every peer has confirmed input delay 9; the session runs (held "},
         {"REFUSED", "WITHDRAWN", "stands down"}},
        {"a child that never reports: after 400 ms the mode default", 2, slow, {{}, {{"VORNAX_COMMS_LEGACY_PEER", "1"}}}, -1,
         {2, 2}, {3, 4},
         {"[comms:loopback] not every peer reported a round trip within 400ms, so the adaptive sizing stands down and this "
          "session runs the mode default of 2.",
          "[comms:loopback] accepted as slot 1 at round 0; live mask 0x3, players 2, input delay 2 (handshake rtt 101 ms)\n"},
         {"adaptive input delay 9", "FROZEN", "holding round", "reports handshake rtt"}},
        {"a late joiner the frozen depth of 10 cannot serve is refused", 3, keyed_with(kKeyed, "VORNAX_COMMS_DELAY_MS", "5"),
         {{{"VORNAX_COMMS_INPUT_DELAY", "10"}}}, 2, {10, 10, 2}, {3, 4, 2},
         {"[comms:loopback] the parent runs input delay 10 and this end had 2; ADOPTING 10.",
          "[comms:loopback] REFUSED a late join from slot 2: this session is frozen at input delay 10, past the 8 that every "
          "shipped build can adopt, so a peer that silently kept its own number would simulate a different match."},
         {"slot 2 joined"}},
        {"a late joiner adopts a frozen depth of 6 before its first round", 3, keyed_with(kKeyed, "VORNAX_COMMS_DELAY_MS", "5"),
         {{{"VORNAX_COMMS_INPUT_DELAY", "6"}}}, 2, {6, 6, 6}, {3, 4, 4},
         {"[comms:loopback] slot 2 joined at round ", "[comms:loopback] the parent runs input delay 6 and this end had 2; ADOPTING 6."},
         {"REFUSED"}},
        {"a child's own knob is lost to the parent's depth", 2, kKeyed, {{}, {{"VORNAX_COMMS_INPUT_DELAY", "4"}}}, -1, {5, 5}, {3, 4},
         {"[comms:loopback] the parent runs input delay 2 and this end had 4; ADOPTING 2. The parent is authoritative because the "
          "two ends must run the same depth -- frame k reads round k-N on both consoles or they are not simulating the same "
          "match. VORNAX_COMMS_INPUT_DELAY was set on this end and LOST; set it on the parent, which is the end whose knob decides.\n",
          "[comms:loopback] adaptive input delay 5 frame(s) (was 2): ceil(1 ms worst * 125% / 16.67 ms) + 1, floor 5 cap 15; "
          "worst is slot 1; per-child rtt s1=1ms [report]\n"},
         {"REFUSED"}},
        {"a withdrawn size: a second child that never reports", 3, slow,
         {{}, {}, {{"VORNAX_COMMS_LEGACY_PEER", "1"}}}, -2, {2, 2, 2}, {3, 4, 4},
         {"adaptive input delay 9 frame(s) (was 2)",
          "[comms:loopback] a live peer has not reported a round trip, so the sized depth of 9 is WITHDRAWN and this session "
          "falls back to 2.",
          "[comms:loopback] the parent runs input delay 2 and this end had 9; ADOPTING 2 (the parent re-sized the session).",
          "the adaptive sizing stands down and this session runs the mode default of 2."},
         {"REFUSED", "FROZEN"}},
    };
    int salt = 70;
    for (const NegotiationCase& c : cases) {
        StderrCapture err;
        Ends ends(c.ends, c.common, ++salt, c.each);
        ASSERT_TRUE(ends.configured()) << c.name << "\n" << err.text();
        // -2: the last child joins once the first one's report has sized the session.
        const int first_children = c.late == -1 ? c.ends - 1 : c.ends - 2;
        ASSERT_TRUE(ends.open_and_link(first_children)) << c.name << "\n" << err.text();
        if (c.late == -2) {
            // The parent starts at 2, so any other depth means the first child's report was used.
            // Without that wait there would be no sized depth to withdraw.
            for (int ms = 0; ms < 1000 && ends[0].cfg.input_delay == 2; ++ms) ends.tick();
            ends[c.ends - 1].open(1);
            ends[c.ends - 1].become_child();
            for (int ms = 0; ms < 1000 && ends[c.ends - 1].link_state != 4; ++ms) ends.tick();
            ends.tick(200);
        }
        const int players = c.late >= 0 ? c.ends - 1 : c.ends;
        const auto got = udp_test::play(ends, 40, 20000, players);
        if (c.late >= 0) {
            // Joining after the 40 rounds confronts this child with a depth already settled. The
            // 1500 ticks leave room for repeated JOINs, so state 2 at the end shows a lasting
            // refusal and not a slow join.
            ends[c.late].open(1);
            ends[c.late].become_child();
            ends.tick(1500);
        }
        for (int i = 0; i < players; ++i) {
            // The size is asserted before the rounds are indexed. End 0 comes first, so its list
            // is known to hold 40 when the others are compared with it.
            ASSERT_EQ(got[static_cast<std::size_t>(i)].size(), 40u) << c.name << ": end " << i << "\n" << err.text();
            for (std::size_t r = 0; r < 40; ++r) EXPECT_EQ(got[static_cast<std::size_t>(i)][r], got[0][r]) << c.name << " round " << r;
        }
        // The rounds ran at the agreed depth.
        const u32 n = static_cast<u32>(c.agreed[0]);
        // Round r carries the record slot 1 gave in round r - n, and until that distance is
        // reached the record of round 0. With n = 9, rounds 0 to 9 expect record 0, round 10
        // expects 1 and round 39 expects 30. Reading end 0 is enough, as the other players were
        // just found equal to it.
        for (u32 r = 0; r < 40; ++r)
            EXPECT_EQ(got[0][r].records[1], udp_test::game_record(1, r < n ? 0 : r - n)) << c.name << " round " << r;
        for (int i = 0; i < c.ends; ++i) {
            EXPECT_EQ(ends[i].cfg.input_delay, c.agreed[static_cast<std::size_t>(i)]) << c.name << ": end " << i;
            EXPECT_EQ(ends[i].link_state, c.states[static_cast<std::size_t>(i)]) << c.name << ": end " << i;
        }
        const std::string text = err.text();
        for (const char* line : c.lines) EXPECT_NE(text.find(line), std::string::npos) << c.name << ": " << line << "\n" << text;
        for (const char* line : c.absent) EXPECT_EQ(text.find(line), std::string::npos) << c.name << ": " << line << "\n" << text;
    }
}

// Through the project's relay with no explicit depth: the parent arms at the
// relay's default of 5, sizes from the child's round trip, holds until the
// child says the new depth back, and both play at it.
TEST(UdpNegotiation, ARelaySessionSizesFromItsDefaultOfFive) {
    int relay_port = udp_test::free_port_base(85) + 5;
    StderrCapture err;
    Vars v = kKeyed;
    v["VORNAX_COMMS_RELAY"] = "127.0.0.1:" + std::to_string(relay_port);
    v["VORNAX_COMMS_CODE"] = "DEPTH97";
    v["VORNAX_COMMS_DELAY_MS"] = "40";
    Ends ends(2, v, 86);
    ASSERT_TRUE(ends.configured()) << err.text();
    // The two port bases are picked separately, so this makes sure the relay's port is not among
    // the 16 ports from ends.base on.
    ASSERT_TRUE(relay_port < ends.base || relay_port >= ends.base + 16);
    udp_test::RelayProcess relay(relay_port, false, ::testing::TempDir() + "negotiation-relay-" + std::to_string(getpid()) + ".out");
    ends.real_us_per_ms = 100;
    EXPECT_EQ(ends[0].cfg.input_delay, 5);
    ASSERT_TRUE(ends.open_and_link(-1, 20000)) << err.text();
    const auto got = udp_test::play(ends, 40, 20000);
    relay.stop();
    // Read from the parent and not fixed, as the measured time moves it: 80 ms gives 100 / 16.67,
    // rounded up to 6, plus 1 = 7, while 81 ms already gives 8.
    const int n = ends[0].cfg.input_delay;
    EXPECT_GT(n, 5) << "a round trip of some 80 ms sizes past the floor";
    EXPECT_EQ(ends[1].cfg.input_delay, n);
    ASSERT_EQ(got[0].size(), 40u) << err.text();
    ASSERT_EQ(got[1].size(), 40u);
    for (u32 r = 0; r < 40; ++r) {
        EXPECT_EQ(got[0][r], got[1][r]) << r;
        EXPECT_EQ(got[1][r].records[1], udp_test::game_record(1, r < static_cast<u32>(n) ? 0 : r - static_cast<u32>(n))) << r;
    }
    const std::string text = err.text();
    const std::string sized = "[comms:loopback] adaptive input delay " + std::to_string(n) + " frame(s) (was 5): ceil(";
    EXPECT_NE(text.find(sized), std::string::npos) << text;
    EXPECT_NE(text.find("[comms:loopback] holding round 0: input delay is " + std::to_string(n) + " and slot(s) 1(runs 5) have not confirmed it."),
              std::string::npos);
    EXPECT_NE(text.find("[comms:loopback] every peer has confirmed input delay " + std::to_string(n) + "; the session runs (held "),
              std::string::npos);
}

// The child's side against a parent the test plays.
struct RawParent {
    udp_test::Socket socket;
    udp_test::Sealer seal;
    explicit RawParent(int base) : socket(base) {}
    void send(const std::vector<u8>& body, int port) { socket.send(seal(body), port); }
    // Type words of the record datagrams that arrived.
    std::vector<u32> words() {
        std::vector<u32> out;
        u8 buffer[2048];
        UdpAddress from{};
        long n;
        // Reads until the socket is empty, so a second call returns what came in since. Datagrams
        // without the MP2L mark or with a type other than kMp2lJoin at byte 5 are read and
        // dropped.
        while ((n = udp_receive(socket.fd, buffer, sizeof buffer, &from)) > 0)
            if (n > 16 && !std::memcmp(buffer, "MP2L", 4) && buffer[5] == kMp2lJoin) {
                u32 w;
                std::memcpy(&w, buffer + 12, 4);
                out.push_back(w);
            }
        return out;
    }
};

TEST(UdpNegotiation, AChildAdoptsBeforeItsFirstRoundAndRefusesAfter) {
    for (const bool legacy : {false, true}) {
        const int base = udp_test::free_port_base(80 + legacy);
        Vars v{{"VORNAX_COMMS_ROLE", "child"}, {"VORNAX_COMMS_PORT", std::to_string(base)}, {"VORNAX_COMMS_DELAY_MS", "1"}};
        if (legacy) v["VORNAX_COMMS_LEGACY_PEER"] = "1";
        StderrCapture err;
        auto c = udp_test::end(v);
        ASSERT_TRUE(c);
        c->set_clock(udp_test::test_now);
        RawParent parent(base);
        c->open(1);
        c->become_child();
        // The child's clock is g_test_now, which moves 1 ms per poll here. Three steps outlast the
        // 1 ms hold set by VORNAX_COMMS_DELAY_MS, so a datagram just sent is acted on before the
        // checks.
        const auto step = [&](int ms) {
            for (int i = 0; i < ms; ++i) {
                ++udp_test::g_test_now;
                c->poll();
            }
        };
        // Bit 0 is the parent and the child's slot gives the other bit, so slot 1 makes 0x3. The
        // ACCEPT below carries the depth in bits 8 to 15 and the slot in the low byte: with bit
        // 31, depth 3 and slot 1 the word is 0x80000301.
        const u32 live = 1u | (1u << c->slot);
        const u32 own = static_cast<u32>(c->slot);
        parent.send(udp_test::mp2l(kMp2lNarrowBytes, 2, kMp2lAccept, 0, live, (1u << 31) | (3u << 8) | own, 0), c->bound_port);
        step(3);
        ASSERT_EQ(c->link_state, 4) << err.text();
        EXPECT_EQ(c->cfg.input_delay, 3);
        // A re-sized announce before the first round.
        parent.send(udp_test::mp2l(kMp2lNarrowBytes, 2, kMp2lAccept, 0, live, 5u << 8, 0), c->bound_port);
        step(3);
        // The announce without bit 31 moves the normal child from 3 to 5; the legacy one ignores
        // it and keeps the depth of its first ACCEPT.
        EXPECT_EQ(c->cfg.input_delay, legacy ? 3 : 5) << "legacy " << legacy;
        // Round 0 whole: the child hands it to its game.
        const auto mine = udp_test::game_record(c->slot, 0);
        // The records follow a 16-byte header at 32 bytes a slot, so the parent's starts at 16 and
        // slot 1's at 48. Both are filled in, as the mask says.
        auto d = udp_test::mp2l(kMp2lNarrowBytes, 2, kMp2lRecords, 0, live, live, 0);
        const auto p0 = udp_test::game_record(0, 0);
        std::memcpy(&d[16], p0.data(), 32);
        std::memcpy(&d[16 + 32 * c->slot], mine.data(), 32);
        parent.send(d, c->bound_port);
        step(3);
        // This has to succeed before the next announce goes out: a round already handed to the
        // game is what makes the child refuse the 7.
        ASSERT_EQ(c->exchange_round(mine.data(), nullptr), 1) << err.text();
        // After it, no new depth.
        parent.send(udp_test::mp2l(kMp2lNarrowBytes, 2, kMp2lAccept, 0, live, 7u << 8, 1), c->bound_port);
        step(3);
        EXPECT_EQ(c->cfg.input_delay, legacy ? 3 : 5);
        const std::string text = err.text();
        const bool refused = text.find("[comms:loopback] the parent published input delay 7 and this end is running 5, but this end "
                                       "has already handed the game 1 round(s). REFUSED") != std::string::npos;
        EXPECT_EQ(refused, !legacy) << text;
        // REPORTs: none from a legacy end; the others carry the depth they run.
        const std::vector<u32> words = parent.words();
        int reports = 0;
        bool said_five = false;
        for (const u32 w : words)
            if (w & (1u << 30)) {
                ++reports;
                // Bit 30 marks a REPORT and bits 16 to 23 hold the depth the child runs, so 5
                // appears once it has adopted the second announce.
                said_five = said_five || ((w >> 16) & 0xFF) == 5;
            }
        EXPECT_EQ(reports == 0, legacy) << reports;
        EXPECT_EQ(said_five, !legacy);
    }
}

TEST(UdpNegotiation, AnAcceptWithoutTheChildIsDroppedAndALoopbackChildKeepsItsSlot) {
    const int base = udp_test::free_port_base(84);
    StderrCapture err;
    auto c = udp_test::end({{"VORNAX_COMMS_ROLE", "child"}, {"VORNAX_COMMS_PORT", std::to_string(base)}});
    ASSERT_TRUE(c);
    c->set_clock(udp_test::test_now);
    RawParent parent(base);
    c->open(1);
    c->become_child();
    // The first ACCEPT clears this slot's bit from 0x5, so the child is missing from the mask
    // whichever slot it bound. For slot 1 the mask stays 0x5, naming slots 0 and 2.
    const int own = c->slot;
    const auto step = [&] {
        ++udp_test::g_test_now;
        c->poll();
    };
    // A live mask without this end: nothing changes.
    parent.send(udp_test::mp2l(kMp2lNarrowBytes, 2, kMp2lAccept, 0, 0x5u & ~(1u << own), (1u << 31) | (4u << 8) | 2u, 9), c->bound_port);
    step();
    // That datagram also carried depth 4 and round 9, so the unchanged values here show it was
    // dropped whole and not taken in part.
    EXPECT_EQ(c->link_state, 2);
    EXPECT_EQ(c->cfg.input_delay, 0);
    EXPECT_EQ(c->round, 0u);
    EXPECT_EQ(c->live, 0u);
    // An ACCEPT naming slot 3 on a loopback link: the bound slot stays.
    parent.send(udp_test::mp2l(kMp2lNarrowBytes, 2, kMp2lAccept, 0, 1u | (1u << own), (1u << 31) | 3u, 9), c->bound_port);
    step();
    EXPECT_EQ(c->link_state, 4);
    // On loopback the slot follows from the bound port, base + slot, so an ACCEPT naming slot 3
    // cannot move the child, though its round 9 is taken.
    EXPECT_EQ(c->slot, own);
    EXPECT_EQ(c->round, 9u) << "the parent's round";
    EXPECT_EQ(err.text().find("the parent assigned slot"), std::string::npos);
}

TEST(UdpNegotiation, AStaleReportKeepsItsRoundTripButAcknowledgesNothing) {
    StderrCapture err;
    // The parent is the one real end. The test plays the child from a socket on base + 1, slot 1's
    // port, and seals with the same key, as the parent checks the seal of what arrives.
    Ends ends(1, kKeyed, 83);
    ASSERT_TRUE(ends.configured());
    ends[0].open(1);
    ends[0].become_parent();
    udp_test::Socket child(ends.base + 1);
    udp_test::Sealer seal(udp_test::kKey);
    child.send(seal(udp_test::mp2l(kMp2lNarrowBytes, 2, kMp2lJoin, 1)), ends.base);
    ends.tick(2);
    ASSERT_EQ(ends[0].live, 3u);
    // The parent told slot 1 its default of 2; a REPORT of 7 overtook nothing it said.
    child.send(seal(udp_test::mp2l(kMp2lNarrowBytes, 2, kMp2lJoin, 1, 0, (1u << 30) | (7u << 16) | 30u)), ends.base);
    ends.tick(2);
    const std::string text = err.text();
    EXPECT_NE(text.find("[comms:loopback] slot 1 reports handshake rtt 30 ms (this end saw 2 ms since its last accept to that slot, a "
                        "cross check and not the sample) and runs input delay 7\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("[comms:loopback] ignoring slot 1's report of delay 7 as an acknowledgement: that slot was last told 2, so "
                        "this is a stale report that overtook a newer one. Its round trip is kept.\n"),
              std::string::npos);
    // The round trip sized the session: ceil(30 x 1.25 / 16.67) + 1 = 4, raised to the floor of 5.
    EXPECT_EQ(ends[0].cfg.input_delay, 5);
    // A report acknowledges a depth when it names the one the slot was last told. Here 7 meets 2,
    // so the 30 ms still sizes the session while the acknowledgement is not recorded.
    EXPECT_NE(ends[0].slot_acked[1], 7);
}

}  // namespace
