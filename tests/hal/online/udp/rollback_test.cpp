// Rollback guessing: a parent against children the test plays (one of them
// late on a script) serves every round at once, finds the first contradicted
// round, replays it with the real blocks, stalls a slot 9 rounds behind and
// retires it after the grace; a determinism replay serves the same guesses;
// and three real ends over a lossy wire, rewinding as the rollback ring does,
// end with the same, real rounds everywhere.
#include <gtest/gtest.h>

#include <map>

#include "tests/hal/online/udp/ends_fixture.h"
#include "tests/support/fresh_process.h"

namespace {

using udp_test::Ends;
using udp_test::HandedRound;
using udp_test::Vars;

const Vars kRollback{{"VORNAX_NETMODE", "rollback"}};

// A child the test plays, on loopback slot `slot`.
struct ScriptedChild {
    int slot;
    udp_test::Socket socket;
    udp_test::Sealer seal;
    int parent_port;
    ScriptedChild(int base, int s) : slot(s), socket(base + s), parent_port(base) { seal.t->nonce = 0x5000u + static_cast<u32>(s); }
    void join() { socket.send(seal(udp_test::mp2l(kMp2lNarrowBytes, 2, kMp2lJoin, slot)), parent_port); }
    void block(u32 round, const std::array<u8, kUdpRecordBytes>& record) {
        auto d = udp_test::mp2l(kMp2lNarrowBytes, 2, kMp2lRecords, slot, 0, 1u << slot, round);
        std::memcpy(&d[16 + 32 * slot], record.data(), 32);
        socket.send(seal(d), parent_port);
    }
    // The types of the datagrams that reached it.
    std::vector<int> drain() {
        std::vector<int> types;
        u8 buffer[2048];
        UdpAddress from{};
        long n;
        while ((n = udp_receive(socket.fd, buffer, sizeof buffer, &from)) > 0)
            if (n > 8 && !std::memcmp(buffer, "MP2L", 4)) types.push_back(buffer[5]);
        return types;
    }
};

// Slot 1's record: keys that stay, a heading that turns 100 a round.
std::array<u8, kUdpRecordBytes> turning(u32 round, u16 keys = 0x0042) {
    std::array<u8, kUdpRecordBytes> r{};
    r[0] = 0x41;
    const u32 frame = round + 7000;  // its own frame counter
    std::memcpy(&r[2], &frame, 4);
    r[6] = static_cast<u8>(keys);
    r[7] = static_cast<u8>(keys >> 8);
    const u16 h = static_cast<u16>(1000 + 100 * round);
    r[11] = static_cast<u8>(h);
    r[12] = static_cast<u8>(h >> 8);
    return r;
}

// The parent's own record of a round.
std::array<u8, kUdpRecordBytes> own(u32 round) { return udp_test::game_record(0, round); }

TEST(UdpRollback, AScriptedLateSlotIsGuessedRewoundStalledAndRetired) {
    StderrCapture err;
    Ends ends(1, kRollback, 90);
    ASSERT_TRUE(ends.configured());
    UdpTransport& p = ends[0];
    ASSERT_TRUE(p.cfg.rollback);
    p.open(1);
    p.become_parent();
    ScriptedChild late(ends.base, 1), steady(ends.base, 2);
    late.join();
    steady.join();
    ends.tick(2);
    ASSERT_EQ(p.live, 7u);
    RollbackStats want{};
    // Serves round r once slot 2's block is in; answers whether it was served
    // on the first call.
    const auto serve = [&](u32 r) {
        steady.block(r, udp_test::game_record(2, r));
        ends.tick();
        return p.exchange_round(own(r).data(), nullptr) == 1;
    };
    // Rounds 0-3: slot 1's blocks are there before each round.
    for (u32 r = 0; r < 4; ++r) {
        late.block(r, turning(r));
        ASSERT_TRUE(serve(r)) << r;
        EXPECT_EQ(std::memcmp(p.peer_record(1), turning(r).data(), 32), 0) << "a block that came in time is used as it is";
    }
    // Rounds 4-11: slot 1 is silent; each is served at once with a guess whose
    // heading runs on at 100 a round and whose frame counter is the parent's.
    std::map<u32, std::array<u8, kUdpRecordBytes>> guesses;
    for (u32 r = 4; r < 12; ++r) {
        ASSERT_TRUE(serve(r)) << r;
        ++want.predicted;
        std::array<u8, kUdpRecordBytes> g{};
        std::memcpy(g.data(), p.peer_record(1), 32);
        guesses[r] = g;
        auto expect = turning(r);
        std::memcpy(&expect[2], &own(r)[2], 4);
        EXPECT_EQ(g, expect) << "round " << r;
    }
    EXPECT_EQ(p.find_mispredicted(), -1) << "nothing has contradicted a guess yet";
    // The real blocks of 4 and 5 agree but for the frame counter, 6 turned
    // faster, 7 pressed another key.
    late.block(4, turning(4));
    late.block(5, turning(5));
    auto six = turning(6);
    six[11] = static_cast<u8>(six[11] + 3);
    late.block(6, six);
    late.block(7, turning(7, 0x0043));
    ends.tick(2);
    EXPECT_EQ(p.find_mispredicted(), 6);
    want.correct += 2;
    want.mispredicted_rounds += 1;
    EXPECT_EQ(p.rb.mispredicted_blocks, 1u);
    EXPECT_EQ(p.rb.heading_only, 1u);
    EXPECT_EQ(p.rb.heading_error[1], 1u) << "a heading off by 3";
    EXPECT_EQ(p.rb.byte_mismatch[11], 1u);
    // The rewind replays 6 to 11 with the real blocks, guessing 8 to 11 again.
    ASSERT_TRUE(p.rewind_to(6));
    ++want.rewinds;
    EXPECT_TRUE(p.replaying);
    EXPECT_EQ(p.replay_end, 12u);
    for (u32 r = 6; r < 12; ++r) {
        ASSERT_EQ(p.exchange_round(own(r).data(), nullptr), 1) << r;
        ++want.replayed;
        if (r == 6) EXPECT_EQ(std::memcmp(p.peer_record(1), six.data(), 32), 0);
        if (r == 7) EXPECT_EQ(std::memcmp(p.peer_record(1), turning(7, 0x0043).data(), 32), 0);
        if (r >= 8) {
            ++want.predicted;
            EXPECT_EQ(p.peer_record(1)[6], 0x43) << "guessed from round 7's block";
        }
    }
    EXPECT_FALSE(p.replaying);
    EXPECT_EQ(p.round, 12u);
    // 7's mismatch was replayed over; nothing left to rewind.
    EXPECT_EQ(p.find_mispredicted(), -1);
    // Rounds 12-15 are within 8 of round 7; round 16 is 9 past it: a stall.
    for (u32 r = 12; r < 16; ++r) {
        ASSERT_TRUE(serve(r)) << r;
        ++want.predicted;
    }
    EXPECT_FALSE(serve(16));
    ++want.stall_events;
    ++want.stalled_calls;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(p.exchange_round(own(16).data(), nullptr), 0);
        ++want.stalled_calls;
    }
    EXPECT_NE(err.text().find("[comms:loopback] ROLLBACK: round 16 is 9 past the last confirmed block of slot(s) 0x2; stalling "
                              "(grace 1000 ms)\n"),
              std::string::npos)
        << err.text();
    // Round 8's block ends the stall.
    late.block(8, turning(8, 0x0043));
    ends.tick(5);
    ASSERT_EQ(p.exchange_round(own(16).data(), nullptr), 1);
    ++want.predicted;
    EXPECT_NE(err.text().find("[comms:loopback] ROLLBACK: stall over after 5 ms at round 16\n"), std::string::npos) << err.text();
    // Round 17 stalls again, and past the grace slot 1 is retired.
    late.drain();
    EXPECT_FALSE(serve(17));
    ++want.stall_events;
    ++want.stalled_calls;
    for (int ms = 0; ms < 1000; ms += 10) {
        ends.tick(10);
        EXPECT_EQ(p.exchange_round(own(17).data(), nullptr), 0);
        ++want.stalled_calls;
    }
    ++want.dropped_slots;
    EXPECT_EQ(p.live, 5u);
    EXPECT_EQ(p.link_state, 3);
    const std::string text = err.text();
    EXPECT_NE(text.find("[comms:loopback] ROLLBACK: slot 1 retired (grace) as of round 9; 9 round(s) revised, live mask now 0x5\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("stall over after", text.find("retired (grace)")), std::string::npos) << "a retirement is no stall's end";
    const std::vector<int> told = late.drain();
    EXPECT_NE(std::find(told.begin(), told.end(), kMp2lLeave), told.end()) << "the retired slot is told";
    // The others go on; slot 1's later datagrams are ignored, said once.
    ASSERT_EQ(p.exchange_round(own(17).data(), nullptr), 1);
    EXPECT_EQ(p.published_mask, 5u);
    for (u32 r = 18; r < 22; ++r) ASSERT_TRUE(serve(r)) << r;
    late.block(9, turning(9));
    late.block(10, turning(10));
    ends.tick(2);
    std::size_t said = 0;
    const std::string after = err.text();
    for (std::size_t at = after.find("slot 1 was dropped; its later datagrams are ignored this session"); at != std::string::npos;
         at = after.find("slot 1 was dropped", at + 1))
        ++said;
    EXPECT_EQ(said, 1u);
    EXPECT_EQ(p.live, 5u);
    // The counters are the ones this test kept.
    const RollbackStats& got = p.rb.stats;
    EXPECT_EQ(got.predicted, want.predicted);
    EXPECT_EQ(got.correct, want.correct);
    EXPECT_EQ(got.mispredicted_rounds, want.mispredicted_rounds);
    EXPECT_EQ(got.rewinds, want.rewinds);
    EXPECT_EQ(got.replayed, want.replayed);
    EXPECT_EQ(got.stalled_calls, want.stalled_calls);
    EXPECT_EQ(got.stall_events, want.stall_events);
    EXPECT_EQ(got.dropped_slots, want.dropped_slots);
    EXPECT_EQ(got.ring_misses, 0u);
    p.close();
    EXPECT_NE(err.text().find("[comms:loopback] rollback: live=0x0 peak=0x7 predicted=" + std::to_string(want.predicted) + " ok=2 "
                              "mispredicted=1 rewinds=1 replayed=6 stalled=" + std::to_string(want.stalled_calls) +
                              " stallevents=2 drops=1 xcalls="),
              std::string::npos)
        << err.text();
    EXPECT_NE(err.text().find("[comms:loopback] rollback mispredict: blocks=1 bytes flags=0 key=0 touch=0 heading=1 rest=0 "
                              "only_heading=1 | heading err 1:0 <=4:1 <=16:0 <=64:0 <=256:0 more:0\n"),
              std::string::npos);
}

TEST(UdpRollback, ADeterminismReplayServesTheSameGuessesAndTheRingBoundsARewind) {
    StderrCapture err;
    Ends ends(1, kRollback, 91);
    ASSERT_TRUE(ends.configured());
    UdpTransport& p = ends[0];
    p.open(1);
    p.become_parent();
    ScriptedChild child(ends.base, 1);
    child.join();
    ends.tick(2);
    child.block(0, turning(0));
    child.block(1, turning(1));
    ends.tick(2);
    std::vector<HandedRound> first;
    for (u32 r = 0; r < 8; ++r) {
        ASSERT_EQ(p.exchange_round(own(r).data(), nullptr), 1) << r;
        first.push_back(udp_test::handed(p));
    }
    // The real blocks arrive, different from every guess.
    for (u32 r = 2; r < 8; ++r) child.block(r, turning(r, 0x0777));
    ends.tick(2);
    ASSERT_EQ(p.find_mispredicted(), 2);
    // A determinism replay from 1 serves exactly what was served.
    p.determinism_replay = true;
    ASSERT_TRUE(p.rewind_to(1));
    for (u32 r = 1; r < 8; ++r) {
        ASSERT_EQ(p.exchange_round(own(r).data(), nullptr), 1) << r;
        EXPECT_EQ(udp_test::handed(p), first[r]) << "round " << r;
    }
    EXPECT_FALSE(p.determinism_replay);
    // A real replay then serves the real blocks.
    ASSERT_TRUE(p.rewind_to(2));
    for (u32 r = 2; r < 8; ++r) {
        ASSERT_EQ(p.exchange_round(own(r).data(), nullptr), 1) << r;
        EXPECT_EQ(std::memcmp(p.peer_record(1), turning(r, 0x0777).data(), 32), 0) << r;
    }
    // Sixty more rounds: a rewind to a round the ring no longer holds ends the session.
    for (u32 r = 8; r < 80; ++r) {
        child.block(r, turning(r));
        ends.tick();
        ASSERT_EQ(p.exchange_round(own(r).data(), nullptr), 1) << r;
    }
    EXPECT_FALSE(p.rewind_to(10));
    EXPECT_EQ(p.rb.stats.ring_misses, 1u);
    EXPECT_EQ(p.link_state, 0);
    EXPECT_NE(err.text().find("[comms:loopback] ROLLBACK: leaving the session at round 80 (a rollback reached a round the ring no "
                              "longer holds); the ROM's own wait bound now runs out and it goes solo the way its own drop does\n"),
              std::string::npos)
        << err.text();
}

// Three real ends over a lossy wire. Every end runs a frame each 16 ms, and,
// as the rollback ring does, asks for the first contradicted round after each
// and replays from there; at the end every end holds the real rounds.
TEST(UdpRollback, ThreeEndsRewindingOnALossyWireEndWithTheSameRealRounds) {
    const Vars v{{"VORNAX_NETMODE", "rollback"}, {"VORNAX_COMMS_DROP", "10"}, {"VORNAX_COMMS_DELAY_MS", "3"},
                 {"VORNAX_COMMS_JITTER_MS", "3"}};
    StderrCapture err;
    Ends ends(3, v, 92);
    ASSERT_TRUE(ends.configured());
    ASSERT_TRUE(ends.open_and_link()) << err.text();
    const u32 frames = 1000;
    std::vector<std::map<u32, HandedRound>> view(3);
    std::vector<int> next_frame_at(3, 0);
    const auto step_end = [&](int i, int ms) {
        UdpTransport& t = ends[i];
        if (!t.replaying && (t.round >= frames || ms < next_frame_at[static_cast<std::size_t>(i)])) return;
        do {
            const u32 r = t.round;
            if (!t.exchange_round(udp_test::game_record(t.slot, r).data(), nullptr)) return;
            view[static_cast<std::size_t>(i)][r] = udp_test::handed(t);
        } while (t.replaying);
        next_frame_at[static_cast<std::size_t>(i)] = ms + 16;
        const long long m = t.find_mispredicted();
        if (m >= 0) {
            ASSERT_TRUE(t.rewind_to(static_cast<u32>(m)));
            while (t.replaying) {
                const u32 r = t.round;
                ASSERT_EQ(t.exchange_round(udp_test::game_record(t.slot, r).data(), nullptr), 1);
                view[static_cast<std::size_t>(i)][r] = udp_test::handed(t);
            }
        }
    };
    int ms = 0;
    for (; ms < 60000; ++ms) {
        for (int i = 0; i < 3; ++i) step_end(i, ms);
        ++udp_test::g_test_now;
        bool done = true;
        for (int i = 0; i < 3; ++i) done = done && ends[i].round >= frames;
        if (done) break;
    }
    if (ms >= 60000)
        for (int i = 0; i < 3; ++i) {
            UdpTransport& t = ends[i];
            std::fprintf(stdout, "end %d round %u floor %u cursor %u lc %u/%d %u/%d %u/%d\n", i, t.round, t.confirm_floor, t.mispredict_cursor,
                         t.last_confirmed[0].round, t.last_confirmed[0].valid, t.last_confirmed[1].round, t.last_confirmed[1].valid,
                         t.last_confirmed[2].round, t.last_confirmed[2].valid);
            for (u32 r = t.confirm_floor; r < t.confirm_floor + 20; ++r) {
                const UdpRingEntry* e = t.ring_find(r);
                if (e) std::fprintf(stdout, "  r %u mask %x exp %x/%d served %d sc %d lastsent %x\n", r, e->mask, e->expected_mask, e->expected_known, e->served, e->sent_complete, e->last_sent_mask);
            }
        }
    ASSERT_LT(ms, 60000) << "rounds " << ends[0].round << " " << ends[1].round << " " << ends[2].round << " live " << ends[0].live
                         << " " << ends[1].live << " " << ends[2].live << " states " << ends[0].link_state << ends[1].link_state
                         << ends[2].link_state << "\n"
                         << err.text().substr(0, 6000);
    // The wire settles; the last contradictions are replayed.
    for (int settle = 0; settle < 500; ++settle) {
        ends.tick();
        for (int i = 0; i < 3; ++i) {
            const long long m = ends[i].find_mispredicted();
            if (m < 0) continue;
            ASSERT_TRUE(ends[i].rewind_to(static_cast<u32>(m)));
            while (ends[i].replaying) {
                const u32 r = ends[i].round;
                ASSERT_EQ(ends[i].exchange_round(udp_test::game_record(ends[i].slot, r).data(), nullptr), 1);
                view[static_cast<std::size_t>(i)][r] = udp_test::handed(ends[i]);
            }
        }
    }
    // Every round of the last 60 the ring could still check ends real everywhere;
    // earlier ones were all confirmed while they were held.
    int wrong = 0;
    for (u32 r = 0; r + 2 < frames; ++r)
        for (int i = 0; i < 3; ++i) {
            const HandedRound& h = view[static_cast<std::size_t>(i)][r];
            bool good = h.mask == 7;
            for (int s = 0; s < 3; ++s) good = good && h.records[static_cast<std::size_t>(s)] == udp_test::game_record(s, r);
            if (!good && wrong++ < 5) ADD_FAILURE() << "end " << i << " round " << r;
        }
    EXPECT_EQ(wrong, 0);
    u64 rewinds = 0, lost = 0;
    for (int i = 0; i < 3; ++i) rewinds += ends[i].rb.stats.rewinds, lost += ends[i].counters.test_dropped;
    EXPECT_GT(rewinds, 10u) << "guesses were contradicted and replayed";
    EXPECT_GT(lost, 50u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ends[i].rb.stats.dropped_slots, 0u) << i;
}

}  // namespace
