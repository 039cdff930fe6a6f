// The exchange rounds in lockstep: two and three ends over loopback with lost,
// jittered and repeated datagrams hand every game the same complete rounds,
// stop-and-wait and pipelined; owner sync never waits; what a peer names
// outside the ring or the live mask is refused before it is used.
#include <gtest/gtest.h>

#include <map>

#include "tests/hal/online/udp/ends_fixture.h"
#include "tests/support/fresh_process.h"

namespace {

using udp_test::Ends;
using udp_test::HandedRound;
using udp_test::Vars;

// Round i of a game at depth n carries every slot's record of frame i - n
// (frame 0 while i is below n).
void expect_rounds(const std::vector<std::vector<HandedRound>>& got, const Ends& ends, u32 frames, u32 n, u32 full,
                   const std::string& name) {
    for (std::size_t e = 0; e < got.size(); ++e) ASSERT_EQ(got[e].size(), frames) << name << ": end " << e;
    int first_bad = -1;
    for (u32 i = 0; i < frames && first_bad < 0; ++i) {
        const HandedRound& h = got[0][i];
        bool good = h.mask == full;
        for (std::size_t e = 1; e < got.size(); ++e) good = good && got[e][i] == h;
        const u32 frame = i < n ? 0 : i - n;
        for (int s = 0; s < kUdpSlots; ++s)
            if (full & (1u << s)) good = good && h.records[static_cast<std::size_t>(s)] == udp_test::game_record(s, frame);
        if (!good) first_bad = static_cast<int>(i);
    }
    EXPECT_EQ(first_bad, -1) << name << ": the first round the ends disagree on, or that is not the frame's";
    (void)ends;
}

struct LossCase {
    const char* name;
    int ends;
    const char* delay;  // VORNAX_COMMS_INPUT_DELAY
    u32 n;
    const char* dup;
};

TEST(UdpRounds, LostAndJitteredDatagramsLeaveEveryEndTheSameCompleteRounds) {
    const LossCase cases[] = {
        {"two ends, stop and wait", 2, "0", 0, "1"},
        {"three ends, stop and wait", 3, "0", 0, "1"},
        {"two ends, delay 3", 2, "3", 3, "1"},
        {"three ends, delay 3", 3, "3", 3, "1"},
        {"three ends, delay 3, every datagram twice", 3, "3", 3, "2"},
    };
    int salt = 10;
    for (const LossCase& c : cases) {
        const Vars v{{"VORNAX_COMMS_DROP", "10"},     {"VORNAX_COMMS_DELAY_MS", "2"},   {"VORNAX_COMMS_JITTER_MS", "2"},
                     {"VORNAX_COMMS_INPUT_DELAY", c.delay}, {"VORNAX_COMMS_DUP", c.dup}, {"VORNAX_COMMS_RESEND_MS", "4"}};
        StderrCapture err;
        Ends ends(c.ends, v, ++salt);
        ASSERT_TRUE(ends.configured()) << c.name << "\n" << err.text();
        ASSERT_TRUE(ends.open_and_link()) << c.name << "\n" << err.text();
        for (int i = 0; i < c.ends; ++i) ASSERT_EQ(ends[i].cfg.input_delay, static_cast<int>(c.n)) << c.name;
        const u32 full = (1u << c.ends) - 1;
        const auto got = udp_test::play(ends, 2000, 400000);
        expect_rounds(got, ends, 2000, c.n, full, c.name);
        u64 lost = 0, stale = 0;
        for (int i = 0; i < c.ends; ++i) lost += ends[i].counters.test_dropped, stale += ends[i].counters.stale;
        EXPECT_GT(lost, 200u) << c.name << ": the loss scaffolding dropped datagrams";
        EXPECT_GT(stale, 0u) << c.name << ": some lost rounds were answered again";
        for (int i = 0; i < c.ends; ++i) EXPECT_EQ(ends[i].counters.refused, 0u) << c.name << ": end " << i;
    }
}

// A child seated while rounds run at a depth: the rounds already under way go
// on without it, it is in every round from its seat on, and all three ends
// then hand the same rounds.
TEST(UdpRounds, AChildSeatedLateJoinsTheRoundsFromItsSeat) {
    const Vars v{{"VORNAX_COMMS_DROP", "10"}, {"VORNAX_COMMS_DELAY_MS", "2"}, {"VORNAX_COMMS_JITTER_MS", "2"},
                 {"VORNAX_COMMS_INPUT_DELAY", "3"}};
    StderrCapture err;
    Ends ends(3, v, 35);
    ASSERT_TRUE(ends.configured());
    ASSERT_TRUE(ends.open_and_link(1)) << err.text();
    std::vector<std::map<u32, HandedRound>> got(3);
    // Every end's game gives the record of the round it asks for.
    const auto run = [&](int count, u32 until, int limit_ms) {
        for (int ms = 0; ms < limit_ms; ++ms) {
            bool done = true;
            for (int i = 0; i < 3; ++i) {
                UdpTransport& t = ends[i];
                if (i >= count || static_cast<s32>(t.round - until) >= 0) {
                    t.poll();
                    continue;
                }
                done = false;
                const u32 r = t.round;
                if (t.exchange_round(udp_test::game_record(t.slot, r).data(), nullptr))
                    got[static_cast<std::size_t>(i)][r] = udp_test::handed(t);
            }
            if (done) return true;
            ++udp_test::g_test_now;
        }
        return false;
    };
    ASSERT_TRUE(run(2, 50, 20000)) << err.text();
    ends[2].open(1);
    ends[2].become_child();
    for (int ms = 0; ms < 2000 && ends[2].link_state != 4; ++ms) ends.tick();
    ASSERT_EQ(ends[2].link_state, 4) << err.text();
    EXPECT_EQ(ends[2].cfg.input_delay, 3);
    ASSERT_TRUE(run(3, ends[0].round + 200, 60000)) << err.text();
    // The round the parent needs the late child from (the last ACCEPT before
    // its first block).
    const u32 seat = ends[0].seat_round[2];
    const u32 n = 3;
    int bad = 0;
    for (const auto& [r, h] : got[0]) {
        const auto other = got[1].find(r);
        if (other != got[1].end() && !(other->second == h) && bad++ < 3) ADD_FAILURE() << "the first child differs at round " << r;
        const u32 frame = r < n ? 0 : r - n;
        const u32 want = static_cast<s32>(frame - seat) >= 0 ? 7u : 3u;
        if (h.mask != want && bad++ < 3) ADD_FAILURE() << "round " << r << " mask " << h.mask;
        for (int s = 0; s < 3; ++s)
            if ((want & (1u << s)) && h.records[static_cast<std::size_t>(s)] != udp_test::game_record(s, frame) && bad++ < 3)
                ADD_FAILURE() << "round " << r << " slot " << s;
        if (static_cast<s32>(r - (ends[2].first_round + n)) >= 0) {
            const auto late = got[2].find(r);
            if ((late == got[2].end() || !(late->second == h)) && bad++ < 3) ADD_FAILURE() << "the late child differs at round " << r;
        }
    }
    EXPECT_EQ(bad, 0);
}

TEST(UdpRounds, RoundNumbersRunOnPastTheSignAndTheWrap) {
    // A parent that has run for 2^31 rounds, and one about to wrap: the
    // children take its round from their ACCEPT.
    const u32 starts[] = {0x7FFFFFC0u, 0xFFFFFFC0u};
    const char* delays[] = {"0", "3"};
    int salt = 30;
    for (const u32 start : starts)
        for (const char* delay : delays) {
            const Vars v{{"VORNAX_COMMS_DROP", "10"}, {"VORNAX_COMMS_DELAY_MS", "1"}, {"VORNAX_COMMS_JITTER_MS", "1"},
                         {"VORNAX_COMMS_INPUT_DELAY", delay}};
            StderrCapture err;
            Ends ends(3, v, ++salt);
            ASSERT_TRUE(ends.configured());
            ends[0].open(1);
            ends[0].round = start;
            ends[0].confirm_floor = start;
            ends[0].become_parent();
            for (int i = 1; i < 3; ++i) {
                ends[i].open(1);
                ends[i].become_child();
            }
            for (int ms = 0; ms < 3000 && !(ends[1].link_state == 4 && ends[2].link_state == 4 && ends[0].live == 7); ++ms)
                ends.tick();
            ASSERT_EQ(ends[1].round, start) << err.text();
            const auto got = udp_test::play(ends, 200, 40000);
            for (int e = 0; e < 3; ++e) ASSERT_EQ(got[static_cast<std::size_t>(e)].size(), 200u) << start << " delay " << delay;
            for (u32 i = 0; i < 200; ++i) {
                EXPECT_EQ(got[0][i], got[1][i]) << i;
                EXPECT_EQ(got[0][i], got[2][i]) << i;
                EXPECT_EQ(got[0][i].mask, 7u) << i;
            }
            EXPECT_EQ(ends[0].round, start + 200u);
        }
}

TEST(UdpRounds, StopAndWaitHandsARoundOnlyOnceItIsWhole) {
    StderrCapture err;
    Ends ends(2, {}, 40);
    ASSERT_TRUE(ends.configured());
    // A parent alone is still joining: no round.
    ends[0].open(1);
    ends[0].become_parent();
    const auto p0 = udp_test::game_record(0, 0), c0 = udp_test::game_record(1, 0);
    EXPECT_EQ(ends[0].exchange_round(p0.data(), nullptr), 0);
    EXPECT_EQ(ends[0].link_state, 2);
    ends[1].open(1);
    ends[1].become_child();
    for (int ms = 0; ms < 200 && ends[1].link_state != 4; ++ms) ends.tick();
    ASSERT_EQ(ends[1].link_state, 4);
    // The parent waits for the child's record; the child for the parent's round.
    EXPECT_EQ(ends[0].exchange_round(p0.data(), nullptr), 0);
    EXPECT_EQ(ends[0].exchange_round(p0.data(), nullptr), 0);
    u16 out = 7;
    EXPECT_EQ(ends[1].exchange_round(c0.data(), &out), 0) << "the parent has not answered yet";
    EXPECT_EQ(out, 0);
    EXPECT_EQ(ends[0].exchange_round(p0.data(), nullptr), 1) << "the child's record is in";
    EXPECT_EQ(ends[1].exchange_round(c0.data(), nullptr), 1);
    for (int e = 0; e < 2; ++e) {
        EXPECT_EQ(ends[e].published_mask, 3u);
        EXPECT_EQ(std::memcmp(ends[e].peer_record(0), p0.data(), 32), 0);
        EXPECT_EQ(std::memcmp(ends[e].peer_record(1), c0.data(), 32), 0);
    }
}

// A raw child on loopback: it joins slot 1 with sealed datagrams of its own.
struct RawChild {
    udp_test::Socket socket;
    udp_test::Sealer seal;
    int parent_port;
    explicit RawChild(int base, int slot = 1) : socket(base + slot), parent_port(base) {
        seal.t->nonce = 0x6000u + static_cast<u32>(slot);
    }
    void send(std::vector<u8> body) { socket.send(seal(body), parent_port); }
    void records(u32 round, int slot = 1, u32 slots = 2) {
        auto d = udp_test::mp2l(kMp2lNarrowBytes, 2, kMp2lRecords, slot, 3, slots, round);
        const auto r = udp_test::game_record(slot, round);
        std::memcpy(&d[16 + 32 * slot], r.data(), 32);
        send(d);
    }
    // Datagrams that reached the raw child since the last call.
    int drain() {
        int n = 0;
        u8 buffer[2048];
        UdpAddress from{};
        while (udp_receive(socket.fd, buffer, sizeof buffer, &from) > 0) ++n;
        return n;
    }
};

TEST(UdpRounds, TheParentAnswersALostRoundFromItsLastFour) {
    StderrCapture err;
    Ends ends(1, {}, 41);
    ASSERT_TRUE(ends.configured());
    ends[0].open(1);
    ends[0].become_parent();
    RawChild child(ends.base);
    ASSERT_GE(child.socket.fd, 0);
    child.send(udp_test::mp2l(kMp2lNarrowBytes, 2, kMp2lJoin, 1));
    ends.tick(2);
    ASSERT_EQ(ends[0].live, 3u);
    // Six whole rounds.
    for (u32 r = 0; r < 6; ++r) {
        child.records(r);
        ends.tick();
        const auto own = udp_test::game_record(0, r);
        ASSERT_EQ(ends[0].exchange_round(own.data(), nullptr), 1) << r;
    }
    child.drain();
    // Rounds 2 to 5 are answered again; 1 is older than the last four.
    struct Ask {
        u32 round;
        bool answered;
    } asks[] = {{5, true}, {4, true}, {2, true}, {1, false}, {0, false}, {9, false}};
    for (const Ask& a : asks) {
        const u64 stale = ends[0].counters.stale;
        child.records(a.round);
        ends.tick(2);
        EXPECT_EQ(child.drain() > 0, a.answered) << "round " << a.round;
        EXPECT_EQ(ends[0].counters.stale - stale, a.answered ? 1u : 0u) << "round " << a.round;
    }
}

TEST(UdpRounds, AStarvedParentSaysSoOnceASecondAndNamesTheSlotAtClose) {
    // A stall grace past the test's length: the silent slot is not retired.
    const Vars v{{"VORNAX_COMMS_DELAY_MS", "1"}, {"VORNAX_COMMS_INPUT_DELAY", "3"}, {"VORNAX_COMMS_TIMEOUT_MS", "60000"}};
    StderrCapture err;
    Ends ends(1, v, 42);
    ASSERT_TRUE(ends.configured());
    ends[0].open(1);
    ends[0].become_parent();
    RawChild child(ends.base);
    child.send(udp_test::mp2l(kMp2lNarrowBytes, 2, kMp2lJoin, 1));
    ends.tick(3);
    ASSERT_EQ(ends[0].live, 3u);
    // The child sends round 0 only: rounds 0 to 3 are handed (all serve round
    // 0), round 4 needs round 1, which never comes.
    child.records(0);
    ends.tick(3);
    int handed = 0;
    for (int ms = 0; ms < 2500; ++ms) {
        for (int k = 0; k < 6; ++k) {
            const auto own = udp_test::game_record(0, static_cast<u32>(handed));
            handed += ends[0].exchange_round(own.data(), nullptr);
        }
        ends.tick();
    }
    EXPECT_EQ(handed, 4);
    const std::string text = err.text();
    const std::string line = "[comms:loopback] starved at round 1 (indelay=3): no record yet from slot(s) 1\n";
    std::size_t count = 0;
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
    EXPECT_EQ(count, 3u) << text;
    const u64 starved = ends[0].counters.starved;
    EXPECT_GT(starved, 10000u);
    ends[0].close();
    EXPECT_NE(err.text().find("closed after 4 rounds; indelay=3 starved=" + std::to_string(starved)), std::string::npos);
    EXPECT_NE(err.text().find(" starvedby=1:" + std::to_string(starved) + " lastround=1\n"), std::string::npos) << err.text();
}

// Pipelined, the ends may stand up to N rounds apart: when one leaves, the
// rounds its blocks already completed are still handed to the other, and the
// first round it cannot complete ends its part. A parent that leaves ahead of
// its child, and a child that leaves ahead of its parent.
TEST(UdpRounds, AnEndThatLeavesAheadStillCompletesTheRoundsItSent) {
    for (const int leaver : {0, 1}) {
        StderrCapture err;
        const Vars v{{"VORNAX_COMMS_DELAY_MS", "1"}, {"VORNAX_COMMS_INPUT_DELAY", "3"},
                     {"VORNAX_COMMS_TIMEOUT_MS", "60000"}};
        Ends ends(2, v, 43 + leaver);
        ASSERT_TRUE(ends.configured());
        ASSERT_TRUE(ends.open_and_link()) << err.text();
        const int stayer = 1 - leaver;
        std::vector<HandedRound> got[2];
        auto ask = [&](int e) {
            const auto rec = udp_test::game_record(ends[e].slot, static_cast<u32>(got[e].size()));
            if (ends[e].exchange_round(rec.data(), nullptr)) got[e].push_back(udp_test::handed(ends[e]));
        };
        // The leaver plays 20 frames, the other end asks only every third
        // millisecond and falls behind, within the depth.
        for (int ms = 0; ms < 5000 && got[leaver].size() < 20; ++ms) {
            ask(leaver);
            if (ms % 3 == 0) ask(stayer);
            ends.tick();
        }
        ASSERT_EQ(got[leaver].size(), 20u) << err.text();
        ends.tick(5);
        const std::size_t behind = got[stayer].size();
        ASSERT_LT(behind, 20u);
        ends[leaver].close();
        for (int ms = 0; ms < 2000; ++ms) {
            ask(stayer);
            ends.tick();
        }
        // Every round whose blocks were all in: a parent holds the leaver's up
        // to round 19 and adds its own as it plays, so it is handed up to round
        // 19 + 3; a child's last block to reach the parent was that of the
        // round it was asking for, so it is handed three rounds past it.
        const std::size_t want = leaver == 1 ? 20u + 3u : behind + 3u;
        EXPECT_EQ(got[stayer].size(), want) << leaver << " " << behind << "\n" << err.text();
        for (std::size_t i = 0; i < got[stayer].size(); ++i) {
            const u32 frame = i < 3 ? 0 : static_cast<u32>(i - 3);
            EXPECT_EQ(got[stayer][i].mask, 3u) << i;
            EXPECT_EQ(got[stayer][i].records[static_cast<std::size_t>(leaver)], udp_test::game_record(leaver, frame)) << i;
        }
        const std::string text = err.text();
        if (leaver == 0) {
            EXPECT_EQ(ends[1].link_state, 0);
            EXPECT_NE(text.find("[comms:loopback] the parent left the session at round " + std::to_string(want) +
                                "; this end is idle\n"),
                      std::string::npos) << text;
        } else {
            EXPECT_EQ(ends[0].link_state, 2);
            EXPECT_NE(text.find("[comms:loopback] slot 1 left at round 23; live mask 0x1, players 1\n"), std::string::npos)
                << text;
        }
    }
}

// A child that left and comes back is seated as a newcomer: what it left
// behind does not end its new part.
TEST(UdpRounds, AChildThatLeftAndJoinsAgainPlaysOn) {
    StderrCapture err;
    const Vars v{{"VORNAX_COMMS_DELAY_MS", "1"}, {"VORNAX_COMMS_INPUT_DELAY", "3"}, {"VORNAX_COMMS_TIMEOUT_MS", "60000"}};
    Ends ends(2, v, 46);
    ASSERT_TRUE(ends.configured());
    ASSERT_TRUE(ends.open_and_link()) << err.text();
    ASSERT_EQ(udp_test::play(ends, 10, 3000)[0].size(), 10u) << err.text();
    // It leaves ahead of the parent, which has rounds of it still to serve.
    const auto next = udp_test::game_record(ends[1].slot, 10);
    for (int ms = 0; ms < 50; ++ms) {
        ends[1].exchange_round(next.data(), nullptr);
        ends.tick();
    }
    ends[1].close();
    ends.tick(5);
    ends[1].open(1);
    ends[1].become_child();
    for (int ms = 0; ms < 3000 && ends[1].link_state != 4; ++ms) ends.tick();
    ASSERT_EQ(ends[1].link_state, 4) << err.text();
    std::size_t handed[2] = {};
    for (int ms = 0; ms < 5000 && (handed[0] < 30 || handed[1] < 30); ++ms) {
        // The child asks every third millisecond: the parent waits on it.
        for (int e = 0; e < 2; ++e) {
            if (e == 1 && ms % 3 != 0) continue;
            const auto rec = udp_test::game_record(ends[e].slot, static_cast<u32>(100 + handed[e]));
            if (handed[e] < 30 && ends[e].exchange_round(rec.data(), nullptr)) ++handed[e];
        }
        ends.tick();
    }
    EXPECT_EQ(handed[0], 30u) << err.text();
    EXPECT_EQ(handed[1], 30u) << err.text();
    EXPECT_EQ(ends[0].live, 3u);
    EXPECT_EQ(ends[0].link_state, 3);
}

// A leaver's rounds still to serve do not shield a slot that has gone silent:
// the parent retires the silent one past the grace and then serves the
// leaver's rounds out.
TEST(UdpRounds, ASilentSlotIsRetiredWhileALeaversRoundsAreServedOut) {
    StderrCapture err;
    const Vars v{{"VORNAX_COMMS_DELAY_MS", "1"}, {"VORNAX_COMMS_INPUT_DELAY", "3"}, {"VORNAX_COMMS_TIMEOUT_MS", "1000"}};
    Ends ends(3, v, 45);
    ASSERT_TRUE(ends.configured());
    ASSERT_TRUE(ends.open_and_link()) << err.text();
    std::size_t handed[3] = {};
    auto ask = [&](int e) {
        const auto rec = udp_test::game_record(ends[e].slot, static_cast<u32>(handed[e]));
        if (ends[e].exchange_round(rec.data(), nullptr)) ++handed[e];
    };
    for (int ms = 0; ms < 3000 && handed[0] < 10; ++ms) {
        for (int e = 0; e < 3; ++e) ask(e);
        ends.tick();
    }
    ASSERT_EQ(handed[0], 10u) << err.text();
    // End 2 goes silent; end 1 plays two rounds ahead of the parent and leaves.
    for (int ms = 0; ms < 200; ++ms) {
        if (handed[1] < 12) ask(1);
        ends.tick();
    }
    ends[1].close();
    for (int ms = 0; ms < 3000; ++ms) {
        ask(0);
        ends.tick();
    }
    const std::string text = err.text();
    EXPECT_NE(text.find("[comms:loopback] slot 2 sent no record for "), std::string::npos) << text;
    EXPECT_NE(text.find("[comms:loopback] slot 1 left at round "), std::string::npos) << text;
    EXPECT_EQ(ends[0].link_state, 2);
    EXPECT_GT(handed[0], 10u);
}

// A seated slot that sends no record while a round waits on it (in rollback
// play: one that never sent a block to guess from) is retired once the stall
// grace has passed, with one line; the others play on, and its
// later datagrams are ignored. A slot whose first record comes within the
// grace stays.
TEST(UdpRounds, ASilentSlotIsRetiredPastTheStallGrace) {
    struct Case {
        const char* name;
        Vars vars;
        int first_record_ms;  // of slot 2; -1: never
    };
    const Case cases[] = {
        {"stop-and-wait, never", {}, -1},
        {"pipelined, never", {{"VORNAX_COMMS_INPUT_DELAY", "3"}}, -1},
        {"stop-and-wait, late within the grace", {}, 900},
        {"pipelined, late within the grace", {{"VORNAX_COMMS_INPUT_DELAY", "3"}}, 900},
        {"rollback, never", {{"VORNAX_NETMODE", "rollback"}}, -1},
        {"rollback, late within the grace", {{"VORNAX_NETMODE", "rollback"}}, 900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StderrCapture err;
        Ends ends(1, c.vars, 44);
        ASSERT_TRUE(ends.configured());
        ends[0].open(1);
        ends[0].become_parent();
        RawChild one(ends.base, 1), two(ends.base, 2);
        ASSERT_GE(one.socket.fd, 0);
        ASSERT_GE(two.socket.fd, 0);
        one.send(udp_test::mp2l(kMp2lNarrowBytes, 2, kMp2lJoin, 1));
        two.send(udp_test::mp2l(kMp2lNarrowBytes, 2, kMp2lJoin, 2));
        ends.tick(3);
        ASSERT_EQ(ends[0].live, 7u);
        const bool pipelined = c.vars.count("VORNAX_COMMS_INPUT_DELAY") != 0;
        int handed = 0;
        for (int ms = 0; ms < 2500; ++ms) {
            const u32 r = ends[0].round;
            for (u32 q = pipelined && r > 3 ? r - 3 : r; q <= r; ++q) {
                one.records(q, 1, 2);
                if (c.first_record_ms >= 0 && ms >= c.first_record_ms) two.records(q, 2, 4);
            }
            ends.tick();
            for (int k = 0; k < 4; ++k) {
                const auto own = udp_test::game_record(0, static_cast<u32>(handed));
                handed += ends[0].exchange_round(own.data(), nullptr);
            }
        }
        const std::string text = err.text();
        const bool rollback = c.vars.count("VORNAX_NETMODE") != 0;
        // Rollback play retires it as a slot that fell behind.
        const std::string line = rollback ? "[comms:loopback] ROLLBACK: slot 2 retired (grace) as of round "
                                          : "[comms:loopback] slot 2 sent no record for 1000 ms while its round waited "
                                            "(stall grace 1000 ms); retired at round ";
        const std::string word = rollback ? "slot 2 retired" : "sent no record for";
        if (c.first_record_ms < 0) {
            std::size_t count = 0;
            for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++count;
            EXPECT_EQ(count, 1u) << text;
            EXPECT_NE(text.find(line), std::string::npos) << text;
            EXPECT_NE(text.find("live mask now 0x3\n", text.find(line)), std::string::npos) << text;
            EXPECT_EQ(ends[0].live, 3u);
            EXPECT_GT(handed, 500) << "the others play on";
            // Its later datagrams count for nothing.
            StderrCapture later;
            two.records(ends[0].round, 2, 4);
            ends.tick(3);
            EXPECT_NE(later.text().find(std::string("[comms:loopback] ") + (rollback ? "ROLLBACK: " : "") +
                                        "slot 2 was dropped; its later datagrams are ignored this session\n"),
                      std::string::npos)
                << later.text();
            EXPECT_EQ(ends[0].live, 3u);
        } else {
            EXPECT_EQ(text.find(word), std::string::npos) << text;
            EXPECT_EQ(ends[0].live, 7u);
            EXPECT_GT(handed, 500);
        }
    }
}

TEST(UdpRounds, OwnerSyncNeverWaits) {
    StderrCapture err;
    Ends ends(3, {}, 43, {}, true);
    ASSERT_TRUE(ends.configured());
    ASSERT_TRUE(ends.open_and_link());
    // Each end alone: every call answers a round.
    for (u32 f = 0; f < 50; ++f) {
        const auto p = udp_test::game_record(0, f);
        EXPECT_EQ(ends[0].exchange_round(p.data(), nullptr), 1) << f;
    }
    for (u32 f = 0; f < 50; ++f) {
        const auto c = udp_test::game_record(1, f);
        EXPECT_EQ(ends[1].exchange_round(c.data(), nullptr), 1) << f;
        const auto c2 = udp_test::game_record(2, f);
        EXPECT_EQ(ends[2].exchange_round(c2.data(), nullptr), 1) << f;
        ends.tick();
    }
    // The other ends' newest records show.
    ends.tick(5);
    const auto p = udp_test::game_record(0, 50);
    EXPECT_EQ(ends[0].exchange_round(p.data(), nullptr), 1);
    EXPECT_EQ(ends[0].published_mask, 7u);
    for (int s = 1; s < 3; ++s) {
        const auto last = udp_test::game_record(s, 49);
        ASSERT_NE(ends[0].peer_record(s), nullptr);
        EXPECT_EQ(std::memcmp(ends[0].peer_record(s), last.data(), 32), 0) << s;
    }
    // The parent's round reaches the child with every slot it holds.
    const auto c = udp_test::game_record(1, 50);
    EXPECT_EQ(ends[1].exchange_round(c.data(), nullptr), 1);
    ASSERT_NE(ends[1].peer_record(2), nullptr);
    EXPECT_EQ(std::memcmp(ends[1].peer_record(2), udp_test::game_record(2, 49).data(), 32), 0);
    // A slot that leaves is no longer shown.
    ends[2].close();
    ends.tick(3);
    EXPECT_EQ(ends[0].live, 3u);
    EXPECT_EQ(ends[0].exchange_round(p.data(), nullptr), 1);
    EXPECT_EQ(ends[0].published_mask, 3u);
    EXPECT_EQ(ends[0].peer_record(2), nullptr);
}

// What a peer names beyond what this end holds.
TEST(UdpRounds, RoundsSlotsAndDepthsOutsideWhatIsHeldAreRefused) {
    struct Case {
        const char* name;
        u32 round;
        int slot;
        u32 slots;
        bool join;
    } cases[] = {
        {"a round far ahead", 5000, 1, 2, true},
        {"a round just past the window", 32, 1, 2, true},
        {"a round far behind the wrap", 0xFFFFFF00u, 1, 2, true},
        {"records from a slot that never joined", 0, 2, 4, false},
    };
    int salt = 50;
    for (const Case& c : cases) {
        const Vars v{{"VORNAX_COMMS_DELAY_MS", "1"}, {"VORNAX_COMMS_INPUT_DELAY", "3"}};
        StderrCapture err;
        Ends ends(1, v, ++salt);
        ASSERT_TRUE(ends.configured());
        ends[0].open(1);
        ends[0].become_parent();
        RawChild child(ends.base);
        udp_test::Socket other(ends.base + 2);
        if (c.join) {
            child.send(udp_test::mp2l(kMp2lNarrowBytes, 2, kMp2lJoin, 1));
            ends.tick(3);
        }
        const UdpCounters before = ends[0].counters;
        auto d = udp_test::mp2l(kMp2lNarrowBytes, 2, kMp2lRecords, c.slot, 3, c.slots, c.round);
        if (c.slot == 1)
            child.send(d);
        else
            other.send(udp_test::Sealer()(d), ends.base);
        ends.tick(3);
        EXPECT_EQ(ends[0].counters.refused - before.refused, 1u) << c.name;
        EXPECT_EQ(ends[0].counters.received, before.received) << c.name;
        for (const UdpRingEntry& e : ends[0].ring) EXPECT_FALSE(e.valid && e.round == c.round) << c.name;
    }
    // A REPORT with a depth past 15, and an ACCEPT naming one.
    const int base = udp_test::free_port_base(59);
    auto p = udp_test::end({{"VORNAX_COMMS_ROLE", "parent"}, {"VORNAX_COMMS_PORT", std::to_string(base)}});
    p->open(1);
    p->become_parent();
    RawChild child(base);
    child.send(udp_test::mp2l(kMp2lNarrowBytes, 2, kMp2lJoin, 1, 0, (1u << 30) | (40u << 16) | 10u));
    usleep(2000);
    p->poll();
    EXPECT_EQ(p->counters.refused, 1u);
    EXPECT_EQ(p->live, 1u) << "the refused REPORT seated nobody";
    auto c = udp_test::end({{"VORNAX_COMMS_ROLE", "child"}, {"VORNAX_COMMS_PORT", std::to_string(base)}});
    p->close();
    c->open(1);
    c->become_child();
    udp_test::Socket parent(base);
    const u32 seated = 1u | (1u << c->slot);
    parent.send(udp_test::Sealer()(udp_test::mp2l(kMp2lNarrowBytes, 2, kMp2lAccept, 0, seated,
                                                  (1u << 31) | (99u << 8) | static_cast<u32>(c->slot), 0)),
                c->bound_port);
    usleep(2000);
    c->poll();
    EXPECT_EQ(c->counters.refused, 1u);
    EXPECT_EQ(c->link_state, 2) << "not seated by an ACCEPT naming depth 99";
}

}  // namespace
