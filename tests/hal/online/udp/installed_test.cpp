// The transport as the program installs it: read from the process
// environment by loopback_configure, installed into the comms seam, and driven
// through the seam's table and snapshots.
#include <gtest/gtest.h>

#include "hal/online/comms_config.h"
#include "hal/online/comms_seam.h"
#include "hal/online/rollback_transport.h"
#include "platform/env.h"
#include "tests/hal/online/udp/ends_fixture.h"
#include "tests/support/fresh_process.h"

namespace {

// The body runs in its own process because loopback_configure reads the process environment and
// installs into the seam, and both would carry over into later tests. The parent is driven through
// the seam's table, the child directly as a UdpTransport on the same thread.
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
        // A null table ends the body here, before the calls below would go through it.
        if (!t) return;
        c.eq(std::string(t->name), std::string("loopback (udp 127.0.0.1)"), "table name");
        // Opening has to come before become_parent: a role asked for on a transport that is not
        // open is refused and the state stays 0.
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
        // Both ends have to arrive: the child reaches 4 when it is accepted, the parent 3 when it
        // has a child. 2000 turns with a 1 ms sleep bound the wait to about two seconds; running
        // out shows up in the link checks below.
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
        // No round is handed back before the child's record is in.
        u8 record[32] = {};
        // Starts non-zero so that the check for 0 proves exchange_round wrote the word even though
        // it served no round.
        u16 out = 7;
        c.eq(t->exchange_round(record, &out), 0, "no round");
        c.eq(int{out}, 0, "the out word is cleared");
        loopback_status_print("x");
        const std::string text = err.text();
        c.contains(text, "[comms:loopback] installed as parent, port base " + std::to_string(base), "installed line");
        c.contains(text, "[comms:loopback] open(mode=9) as parent, slot 0, udp 127.0.0.1:" + std::to_string(base),
                   "open line");
        // The mask 0x3 is bit 0 for the parent plus bit 1 for the child in slot 1.
        c.contains(text, "[loopback:x] role=parent slot=0 port=" + std::to_string(base) + " live=0x3", "status line");
    });
}

// Rollback play through the seam's table, as the seam's exchange asks it, and
// the queries the rollback ring makes of the installed transport.
TEST(UdpInstalled, RollbackRoundsGoThroughTheSeamAndTheRingsQueries) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        const int base = udp_test::free_port_base(61);
        env_set("VORNAX_COMMS_ROLE", "parent");
        env_set("VORNAX_COMMS_PORT", std::to_string(base).c_str());
        env_set("VORNAX_NETMODE", "rollback");
        StderrCapture err;
        // VORNAX_NETMODE is already set here, so this shows that the variable alone does not turn
        // rollback on: an installed transport is needed too.
        c.expect(!rollback_mode(), "no transport, no rollback");
        c.expect(rollback_find_mispredicted() == -1, "nothing to rewind without a transport");
        c.expect(loopback_configure(), "installed");
        CommsTransport* t = comms_get_transport();
        if (!t) return;
        comms_transport_open(t, 1);
        t->become_parent();
        auto child = udp_test::end({{"VORNAX_COMMS_ROLE", "child"}, {"VORNAX_COMMS_PORT", std::to_string(base)},
                                    {"VORNAX_NETMODE", "rollback"}});
        child->open(1);
        child->become_child();
        // Both ends share this thread and move when polled, so a turn polls the two and sleeps 1
        // ms for the datagrams to cross.
        const auto settle = [&](int ms) {
            for (int i = 0; i < ms; ++i) {
                t->poll();
                child->poll();
                usleep(1000);
            }
        };
        for (int i = 0; i < 2000 && (child->link_state != 4 || t->state() != 3); ++i) settle(1);
        c.expect(rollback_mode(), "rollback mode");
        c.expect(rollback_transport_active(), "linked in rollback");
        // Rounds 0-2: the child's block is in before the parent serves each.
        u32 parent_round = 0;
        // The child submits first and settle(5) lets its block reach the parent, which then has
        // the real record and need not guess. The inner loop offers the child the same record
        // again until its round passes r, so both ends stand at the same round when the next turn
        // starts.
        for (u32 r = 0; r < 3; ++r) {
            child->exchange_round(udp_test::game_record(1, r).data(), nullptr);
            settle(5);
            // exchange_round returns 1 for a served round and 0 otherwise, so the sum is 3 if no
            // round was missed.
            parent_round += static_cast<u32>(t->exchange_round(udp_test::game_record(0, r).data(), nullptr));
            for (int i = 0; i < 100 && child->round == r; ++i) {
                settle(1);
                child->exchange_round(udp_test::game_record(1, r).data(), nullptr);
            }
        }
        RollbackStats stats{};
        rollback_stats_get(&stats);
        c.eq(stats.predicted, u64{0}, "no guesses while the blocks come in time");
        c.eq(parent_round, 3u, "three rounds served");
        // Rounds 3-5 while the child is silent: served at once, with guesses.
        for (u32 r = 3; r < 6; ++r) c.eq(t->exchange_round(udp_test::game_record(0, r).data(), nullptr), 1, "served at once");
        // This names the next round to serve: after rounds 0 to 5 it is 6, while the last served
        // one is 5.
        c.eq(rollback_current_round(), 6u, "the round");
        u32 last = 0;
        const u8* own = rollback_last_served_own(&last);
        c.expect(own && !std::memcmp(own, udp_test::game_record(0, 5).data(), 32), "the last served own record");
        c.eq(last, 5u, "its round");
        rollback_stats_get(&stats);
        c.eq(stats.predicted, u64{3}, "three guesses");
        // The child's real blocks of 3-5 contradict them: the ring rewinds to 3.
        for (int i = 0; i < 3000 && child->round < 6; ++i) {
            child->exchange_round(udp_test::game_record(1, child->round).data(), nullptr);
            settle(1);
        }
        // The child can reach round 6 before the parent has read its last block; these extra polls
        // bring it in before the mispredictions are looked up.
        settle(20);
        c.eq(rollback_find_mispredicted(), 3LL, "the first contradicted round");
        c.expect(rollback_rewind_to(3), "the rewind starts");
        c.expect(rollback_replaying(), "replaying");
        // After the rewind the same call serves the old rounds again, with the same own records
        // handed in. Rounds 3, 4 and 5 bring it back to 6, where the replay ends by itself, which
        // is why the replayed count is 6 - 3 = 3.
        for (u32 r = 3; r < 6; ++r) c.eq(t->exchange_round(udp_test::game_record(0, r).data(), nullptr), 1, "replayed");
        c.expect(!rollback_replaying(), "the replay reached the live round");
        c.expect(t->peer_record(1) && !std::memcmp(t->peer_record(1), udp_test::game_record(1, 5).data(), 32),
                 "round 5 replayed with the child's real block");
        rollback_stats_get(&stats);
        c.eq(stats.rewinds, u64{1}, "one rewind");
        c.eq(stats.replayed, u64{3}, "three replayed");
        c.eq(rollback_find_mispredicted(), -1LL, "nothing left to rewind");
        rollback_suspend_guessing(nullptr);
        rollback_leave_request(nullptr);
        c.eq(t->state(), 0, "the session is left");
        c.expect(!rollback_transport_active(), "no longer active");
        // The leave still has to cross to the child, which acts on it in its own poll.
        settle(20);
        c.eq(child->link_state, 0, "the child heard the leave");
        const std::string text = err.text();
        c.contains(text, "[comms:loopback] ROLLBACK: flush at round 6; guessing is suspended until every open round is confirmed\n",
                   "the suspension line");
        c.contains(text, "[comms:loopback] ROLLBACK: leaving the session at round 6 (asked to);", "the leaving line");
        c.contains(text, "[comms:loopback] the parent left the session at round ", "the child's line");
    });
}

TEST(UdpInstalled, AFaultyEnvironmentInstallsNothing) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_COMMS_ROLE", "child");
        env_set("VORNAX_COMMS_RELAY", "127.0.0.1:41234");
        env_set("VORNAX_COMMS_CODE", "ROOM");
        // Removed explicitly, because a key inherited from the surrounding environment could
        // complete this relay setup.
        env_unset("VORNAX_COMMS_KEY");
        StderrCapture err;
        c.expect(!loopback_configure(), "nothing installed without the key");
        c.expect(comms_get_transport() == nullptr, "the seam stays solo");
        c.eq(int{loopback_get_status().installed}, 0, "status");
        c.contains(err.text(), "a relay session needs its session key", "the line");
    });
}

}  // namespace
