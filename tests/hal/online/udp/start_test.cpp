// How a session starts and how a child learns that its parent has gone, on
// the test clock, in each way rounds are played: a seated child whose world
// never sends a round is borne for the start bound and then the session says
// it could not start; a child whose parent falls silent while its round waits
// leaves within the stall grace, and one whose parent never sent a round says
// the session could not start; a child whose first JOINs went nowhere times
// its handshake from the JOIN that was answered.
#include <gtest/gtest.h>

#include <string>

#include "tests/hal/online/udp/ends_fixture.h"
#include "tests/support/fresh_process.h"

namespace {

using udp_test::Ends;
using udp_test::Vars;

struct Mode {
    const char* name;
    Vars vars;
};

const Mode kModes[] = {
    {"stop-and-wait", {}},
    {"pipelined", {{"VORNAX_COMMS_INPUT_DELAY", "3"}, {"VORNAX_COMMS_DELAY_MS", "1"}}},
    {"rollback", {{"VORNAX_NETMODE", "rollback"}}},
};

// The game of end `i` asks for its next round; true when it was handed one.
bool ask(Ends& ends, int i, u32* frame) {
    const auto rec = udp_test::game_record(ends[i].slot, *frame);
    if (!ends[i].exchange_round(rec.data(), nullptr)) return false;
    ++*frame;
    return true;
}

TEST(UdpStart, AChildWhoseWorldNeverSendsARoundIsBorneForTheStartBoundAndTheSessionCouldNotStart) {
    for (const Mode& m : kModes) {
        SCOPED_TRACE(m.name);
        StderrCapture err;
        Ends ends(2, m.vars, 51);
        ASSERT_TRUE(ends.configured());
        ASSERT_TRUE(ends.open_and_link());
        u32 frame = 0;
        int retired_at = -1;
        for (int ms = 0; ms < 12000 && retired_at < 0; ++ms) {
            ask(ends, 0, &frame);
            ends.tick();
            if (ends[0].live == 1u) retired_at = ms;
            // Past the stall grace the child is still borne: its world may
            // still be booting.
            if (ms == 5000) {
                EXPECT_EQ(ends[0].live, 3u);
                EXPECT_EQ(ends[0].start_failure[0], '\0');
            }
        }
        EXPECT_GE(retired_at, static_cast<int>(kStartBoundMs) - 20);
        EXPECT_LT(retired_at, static_cast<int>(kStartBoundMs) + 200);
        EXPECT_STREQ(ends[0].start_failure, "no child that was seated ever sent a round");
        EXPECT_NE(err.text().find("[comms:loopback] the session could not start: no child that was seated ever sent a "
                                  "round\n"),
                  std::string::npos)
            << err.text();
    }
}

TEST(UdpStart, AChildWhoseParentFallsSilentLeavesWithinTheStallGrace) {
    for (const Mode& m : kModes) {
        SCOPED_TRACE(m.name);
        StderrCapture err;
        Ends ends(2, m.vars, 52);
        ASSERT_TRUE(ends.configured());
        ASSERT_TRUE(ends.open_and_link());
        const auto played = udp_test::play(ends, 40, 5000);
        ASSERT_EQ(played[1].size(), 40u);
        // The parent is gone: nothing of it runs any more.
        u32 frame = 40;
        int left_at = -1;
        for (int ms = 0; ms < 3000 && left_at < 0; ++ms) {
            ++udp_test::g_test_now;
            ask(ends, 1, &frame);
            if (ends[1].link_state == 0) left_at = ms;
        }
        ASSERT_GE(left_at, 0);
        // Counted from the last datagram it heard from the parent.
        const u32 quiet = udp_test::g_test_now - ends[1].parent_heard;
        EXPECT_GE(quiet, 1000u);
        EXPECT_LT(quiet, 1050u);
        const std::string text = err.text();
        EXPECT_NE(text.find("[comms:loopback] the parent sent nothing for "), std::string::npos) << text;
        EXPECT_NE(text.find("(stall grace 1000 ms); it is gone, and this end leaves the session at round "),
                  std::string::npos)
            << text;
        EXPECT_EQ(ends[1].start_failure[0], '\0') << "the session had started";
        EXPECT_EQ(ends[1].live, 0u);
    }
}

TEST(UdpStart, AChildWhoseParentNeverSendsARoundSaysTheSessionCouldNotStart) {
    for (const Mode& m : kModes) {
        SCOPED_TRACE(m.name);
        StderrCapture err;
        Ends ends(2, m.vars, 53);
        ASSERT_TRUE(ends.configured());
        ASSERT_TRUE(ends.open_and_link());
        u32 frame = 0;
        int left_at = -1;
        for (int ms = 0; ms < 12000 && left_at < 0; ++ms) {
            ask(ends, 1, &frame);
            ends.tick();
            if (ends[1].link_state == 0) left_at = ms;
        }
        ASSERT_GE(left_at, 0);
        // The parent's roster announces after the join were the last it heard.
        const u32 quiet = udp_test::g_test_now - ends[1].parent_heard;
        EXPECT_GE(quiet, kStartBoundMs);
        EXPECT_LT(quiet, kStartBoundMs + 50);
        EXPECT_STREQ(ends[1].start_failure, "the parent was seated but never sent a round");
    }
}

TEST(UdpStart, AChildWhoseFirstJoinsWentNowhereTimesItsHandshakeFromTheAnsweredJoin) {
    StderrCapture err;
    Ends ends(2, {}, 54);
    ASSERT_TRUE(ends.configured());
    ends[1].open(1);
    ends[1].become_child();
    // Two seconds of JOINs before the parent is there.
    for (int ms = 0; ms < 2000; ++ms) ends.tick();
    EXPECT_GE(ends[1].join_count, 30);
    ends[0].open(1);
    ends[0].become_parent();
    for (int ms = 0; ms < 200 && ends[1].link_state != 4; ++ms) ends.tick();
    ASSERT_EQ(ends[1].link_state, 4);
    // Every datagram arrives within a millisecond of the test clock.
    EXPECT_GE(ends[1].handshake_rtt, 0);
    EXPECT_LE(ends[1].handshake_rtt, 3) << err.text();
}

}  // namespace
