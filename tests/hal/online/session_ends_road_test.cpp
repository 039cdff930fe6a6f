// How a session of two real copies of the program (each a child in a folder
// of its own, on the demo cartridge's level 1) ends or fails to begin, as the
// player at each end sees it: a child whose parent is killed says so within
// two seconds and plays its level on alone, in lockstep and in rollback; two
// ends given different keys each say that the other's records do not
// authenticate and end with code 2; and a child that starts before its parent,
// so that its first JOINs are lost, runs the same input delay as one that
// starts after it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "tests/hal/online/session_copies.h"
#include "tests/hal/online/udp/udp_fixture.h"
#include "tests/support/level_road.h"

namespace session_ends_road {

using ::testing::HasSubstr;
using ::testing::Not;
using namespace session_copies;

constexpr int kFrames = 300;
constexpr const char* kParentGone = "[comms:loopback] the parent sent nothing for ";

class ParentKilled : public testing::TestWithParam<const char*> {};

TEST_P(ParentKilled, TheChildSaysSoWithinTwoSecondsAndPlaysItsLevelOnAlone) {
    const int base = udp_test::free_port_base(33);
    Env p = session_env(base, 0, 2, kFrames), c = session_env(base, 1, 2, kFrames);
    p["VORNAX_NETMODE"] = c["VORNAX_NETMODE"] = GetParam();
    RunningCopy parent, child;
    parent.start(p);
    child.start(c);
    ASSERT_TRUE(parent.wait_for("[dh] f100 ", 120)) << log_tail(parent.finish().err);
    parent.signal(SIGKILL);
    const auto killed = std::chrono::steady_clock::now();
    const bool said = child.wait_for(kParentGone, 10);
    const double after = std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count();
    EXPECT_EQ(parent.finish().signal, SIGKILL);
    const VornaxRun& run = child.finish();
    ASSERT_TRUE(said) << log_tail(run.err);
    EXPECT_LT(after, 2.0) << log_tail(run.err);
    EXPECT_EQ(count_of(run.err, kParentGone), 1) << log_tail(run.err);
    EXPECT_THAT(run.err, HasSubstr("(stall grace 1000 ms); it is gone, and this end leaves the session at round "));
    EXPECT_THAT(run.err, Not(HasSubstr("could not start")));
    // It played on to the end of its frames and ended as a played level does.
    ASSERT_TRUE(ended_at_level_road_end(run)) << run.exit_code << "\n" << log_tail(run.err);
    EXPECT_EQ(frame_hashes(run.err).size(), std::size_t(kFrames)) << log_tail(run.err);
    const unsigned long long rounds = closing_count(run.err, "rounds");
    EXPECT_GE(rounds, 100u);
    EXPECT_LT(rounds, 200u);
}

INSTANTIATE_TEST_SUITE_P(NetModes, ParentKilled, testing::Values("lockstep", "rollback"),
                         [](const auto& info) { return std::string(info.param); });

TEST(SessionEndsRoad, TwoEndsGivenDifferentKeysEachSayTheOthersRecordsDoNotAuthenticateAndEndWithCodeTwo) {
    const int base = udp_test::free_port_base(34);
    Env p = session_env(base, 0, 2, 60), c = session_env(base, 1, 2, 60);
    p["VORNAX_COMMS_WAIT_MS"] = c["VORNAX_COMMS_WAIT_MS"] = "3000";
    c["VORNAX_COMMS_KEY"] = "0f" + std::string(kKey).substr(2);
    RunningCopy parent, child;
    parent.start(p);
    child.start(c);
    for (RunningCopy* copy : {&parent, &child}) {
        const VornaxRun& run = copy->finish();
        EXPECT_EQ(run.exit_code, 2) << log_tail(run.err);
        EXPECT_EQ(count_of(run.err, "[comms:loopback] the peer's records do not authenticate: datagrams from 127.0.0.1:"),
                  1)
            << log_tail(run.err);
        EXPECT_THAT(run.err, HasSubstr("different VORNAX_COMMS_KEY values"));
        EXPECT_THAT(run.err, Not(HasSubstr("session up after")));
        EXPECT_THAT(run.err, Not(HasSubstr("[dh] f0 ")));
    }
}

// The parent is the real program; its child is a socket of the test's that
// joins with the session's key and then never plays a round, as a child whose
// world never came up. Past the start bound the parent says that the session
// could not start and ends with code 2 instead of playing the level alone.
TEST(SessionEndsRoad, AParentWhoseSeatedChildNeverPlaysARoundSaysTheSessionCouldNotStartAndEndsWithCodeTwo) {
    const int base = udp_test::free_port_base(37);
    RunningCopy parent;
    parent.start(session_env(base, 0, 2, 600));
    ASSERT_TRUE(parent.wait_for("[comms:loopback] open(mode=", 60)) << log_tail(parent.finish().err);
    udp_test::Socket child(base + 1);
    ASSERT_GE(child.fd, 0);
    udp_test::Sealer seal(kKey);
    const auto join = udp_test::mp2l(kMp2lNarrowBytes, 2, kMp2lJoin, 1);
    bool seated = false;
    for (int i = 0; i < 100 && !seated; ++i) {
        child.send(seal(join), base);
        usleep(50000);
        seated = parent.wait_for("[comms:loopback] slot 1 joined at round 0", 0);
    }
    const VornaxRun& run = parent.finish();
    ASSERT_TRUE(seated) << log_tail(run.err);
    EXPECT_EQ(run.exit_code, 2) << log_tail(run.err);
    EXPECT_THAT(run.err, HasSubstr("session up after"));
    EXPECT_EQ(count_of(run.err,
                       "[comms:loopback] the session could not start: no child that was seated ever sent a round\n"),
              1)
        << log_tail(run.err);
    // It played no level alone to its end.
    EXPECT_LT(frame_hashes(run.err).size(), 600u);
}

// A direct session, as two machines play one: the parent on every interface,
// the child told its address. The parent sizes the input delay from the
// round trip its child measured at the handshake.
struct DirectRun {
    VornaxRun parent, child;
};

DirectRun direct_session(int salt, int child_head_start_ms) {
    const int base = udp_test::free_port_base(salt);
    Env p = session_env(base, 0, 2, 60), c = session_env(base, 1, 2, 60);
    p["VORNAX_COMMS_BIND_ANY"] = "1";
    c["VORNAX_COMMS_HOST"] = "127.0.0.1:" + std::to_string(base);
    c.erase("VORNAX_COMMS_SLOT");
    RunningCopy parent, child;
    if (child_head_start_ms > 0) {
        child.start(c);
        // Its JOINs go out before anything listens for them.
        EXPECT_TRUE(child.wait_for("DIRECT (peer 127.0.0.1:", 60)) << log_tail(child.finish().err);
        usleep(static_cast<useconds_t>(child_head_start_ms) * 1000);
        parent.start(p);
    } else {
        parent.start(p);
        EXPECT_TRUE(parent.wait_for("DIRECT (peer learned from the JOIN)", 60)) << log_tail(parent.finish().err);
        child.start(c);
    }
    return {parent.finish(), child.finish()};
}

// The handshake's round trip as the child measured it ("handshake rtt N ms").
int handshake_rtt(const std::string& err) {
    const std::string head = "(handshake rtt ";
    const std::size_t at = err.find(head);
    return at == std::string::npos ? -1 : std::atoi(err.c_str() + at + head.size());
}

TEST(SessionEndsRoad, AChildWhoseFirstJoinsAreLostRunsTheInputDelayOfOneWhoseFirstJoinArrives) {
    const DirectRun plain = direct_session(35, 0);
    const DirectRun lost = direct_session(36, 2000);
    for (const DirectRun* d : {&plain, &lost}) {
        ASSERT_TRUE(ended_at_level_road_end(d->parent)) << log_tail(d->parent.err);
        ASSERT_TRUE(ended_at_level_road_end(d->child)) << log_tail(d->child.err);
    }
    // The lost run's child sent JOINs into nothing for two seconds.
    EXPECT_GE(closing_count(lost.child.err, "resends"), 3u) << log_tail(lost.child.err);
    // The round trip is the trip of the JOIN the ACCEPT answered, not the wait.
    const int rtt = handshake_rtt(lost.child.err);
    ASSERT_GE(rtt, 0) << log_tail(lost.child.err);
    EXPECT_LT(rtt, 500) << log_tail(lost.child.err);
    const long long plain_delay = static_cast<long long>(closing_count(plain.parent.err, "indelay"));
    const long long lost_delay = static_cast<long long>(closing_count(lost.parent.err, "indelay"));
    EXPECT_GE(plain_delay, 2);
    EXPECT_LE(std::llabs(lost_delay - plain_delay), 1) << log_tail(lost.parent.err);
    EXPECT_EQ(closing_count(lost.child.err, "indelay"), static_cast<unsigned long long>(lost_delay));
}

}  // namespace session_ends_road
