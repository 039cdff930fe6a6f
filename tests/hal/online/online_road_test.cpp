// Two copies of the real program (vornax_synthetic on the demo cartridge, each
// a child in a folder of its own) play level 1 as one session over loopback:
// the parent and the child, each with its own pad script, run 600 frames in
// lockstep. Both end with code 0; the state-hash detector's line of every
// frame ("[dh] f.. n=.. w=.. o=..", VORNAX_VS_STATE_HASH) is the same on both;
// the versus probe shows each copy the other's Player walking. With one
// received datagram in ten thrown away (the transport's test drop) the lost
// blocks are sent again and the same holds. Over a direct link the session
// runs pipelined at that wire's default input delay, and the same holds, with
// and without the lost datagrams; so it does through the project's relay at
// the relay's default.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/hal/online/session_copies.h"
#include "tests/hal/online/udp/relay_process.h"
#include "tests/hal/online/udp/udp_fixture.h"
#include "tests/support/level_road.h"
#include "tests/support/run_vornax.h"

namespace online_road {

using namespace session_copies;

constexpr int kFrames = 600;

// The entrance holds both Players for their first 30 frames. The parent walks
// right, the child walks left later and jumps.
std::string parent_script() { return "8@60-120"; }
std::string child_script() { return "4@90-150,1000@200-204"; }

struct PlayedSession {
    VornaxRun parent, child;
};

PlayedSession run_session(const Env& more, const Env& parent_more = {}, const Env& child_more = {},
                          int base = udp_test::free_port_base(7)) {
    Env p = session_env(base, 0, 2, kFrames), c = session_env(base, 1, 2, kFrames);
    p["VORNAX_HOST_PAD"] = parent_script();
    c["VORNAX_HOST_PAD"] = child_script();
    for (Env* e : {&p, &c})
        for (const auto& [name, value] : more) (*e)[name] = value;
    for (const auto& [name, value] : parent_more) p[name] = value;
    for (const auto& [name, value] : child_more) c[name] = value;
    // Both run at once.
    RunningCopy parent, child;
    parent.start(p);
    child.start(c);
    return {parent.finish(), child.finish()};
}

// What every session must show: both ends out with code 0 after the whole
// level road, every frame's hash the same on both ends, rounds exchanged on
// every frame (but the last ones of a pipelined session), and each end seeing
// the other's Player walk.
void expect_one_world(const PlayedSession& s) {
    ASSERT_TRUE(ended_at_level_road_end(s.parent)) << s.parent.exit_code << " " << s.parent.signal << "\n"
                                                   << log_tail(s.parent.err);
    ASSERT_TRUE(ended_at_level_road_end(s.child)) << s.child.exit_code << " " << s.child.signal << "\n"
                                                  << log_tail(s.child.err);
    EXPECT_THAT(s.parent.err, ::testing::HasSubstr("session up after"));
    EXPECT_THAT(s.child.err, ::testing::HasSubstr("session up after"));
    // The bring-up records the session's players and each console's own slot.
    EXPECT_THAT(s.parent.err, ::testing::HasSubstr("[a2] VS: 2 players, I am slot 0,"));
    EXPECT_THAT(s.child.err, ::testing::HasSubstr("[a2] VS: 2 players, I am slot 1,"));

    const std::map<int, FrameHash> ph = frame_hashes(s.parent.err), ch = frame_hashes(s.child.err);
    ASSERT_EQ(ph.size(), std::size_t(kFrames)) << log_tail(s.parent.err);
    ASSERT_EQ(ch.size(), std::size_t(kFrames)) << log_tail(s.child.err);
    int first = -1;
    EXPECT_EQ(differing_frames(ph, ch, &first), 0) << "first differing frame " << first;
    // Lockstep: by the last frame both ends completed a round for every frame.
    // Pipelined, the ends may stand up to the depth apart: the one that ends
    // first takes the rounds its blocks were still to complete with it.
    const unsigned long long depth = closing_count(s.parent.err, "indelay");
    EXPECT_GE(ph.rbegin()->second.rounds, static_cast<unsigned long long>(kFrames - 2) - depth);
    EXPECT_GE(ch.rbegin()->second.rounds, static_cast<unsigned long long>(kFrames - 2) - depth);
    // Both worlds hold both Players.
    EXPECT_GE(ph.begin()->second.actors, 2);

    // The parent's Player (slot 0) walks on the child's screen, the child's
    // (slot 1) on the parent's; each stands still before its script begins.
    const std::map<int, Place> child_sees_parent = slot_places(s.child.err, 0);
    const std::map<int, Place> parent_sees_child = slot_places(s.parent.err, 1);
    ASSERT_TRUE(child_sees_parent.count(50) && child_sees_parent.count(180)) << log_tail(s.child.err);
    ASSERT_TRUE(parent_sees_child.count(80) && parent_sees_child.count(190)) << log_tail(s.parent.err);
    EXPECT_EQ(distance(child_sees_parent.at(40), child_sees_parent.at(50)), 0.0);
    EXPECT_EQ(distance(parent_sees_child.at(40), parent_sees_child.at(80)), 0.0);
    EXPECT_GT(distance(child_sees_parent.at(50), child_sees_parent.at(180)), 100.0 * 4096);
    EXPECT_GT(distance(parent_sees_child.at(80), parent_sees_child.at(190)), 100.0 * 4096);
    // And each sees the same place its owner sees.
    const std::map<int, Place> parent_own = slot_places(s.parent.err, 0);
    const std::map<int, Place> child_own = slot_places(s.child.err, 1);
    ASSERT_TRUE(parent_own.count(kFrames - 1) && child_own.count(kFrames - 1));
    EXPECT_EQ(distance(parent_own.at(kFrames - 1), child_sees_parent.at(kFrames - 1)), 0.0);
    EXPECT_EQ(distance(child_own.at(kFrames - 1), parent_sees_child.at(kFrames - 1)), 0.0);
}

TEST(OnlineRoad, TwoCopiesPlayOneLevelInLockstep) {
    const PlayedSession s = run_session({});
    expect_one_world(s);
}

// A direct link (the parent on every interface, the child told its address)
// runs the direct wire's default input delay of two frames: frame R is handed
// round R-2's records, and the session still plays a frame a round.
TEST(OnlineRoad, ADirectLinkAtItsDefaultInputDelayPlaysOneLevelInLockstep) {
    const int base = udp_test::free_port_base(11);
    const PlayedSession s = run_session({}, {{"VORNAX_COMMS_BIND_ANY", "1"}},
                                        {{"VORNAX_COMMS_HOST", "127.0.0.1:" + std::to_string(base)}}, base);
    expect_one_world(s);
    EXPECT_THAT(s.parent.err, ::testing::HasSubstr("input delay 2 frame(s) (the default for this net mode)"));
    EXPECT_THAT(s.child.err, ::testing::HasSubstr("input delay 2 frame(s) (the default for this net mode)"));
    // The parent may size the depth from the child's round trip; both ends
    // close having run the same one, past zero.
    const unsigned long long depth = closing_count(s.parent.err, "indelay");
    EXPECT_GE(depth, 2u);
    EXPECT_EQ(closing_count(s.child.err, "indelay"), depth);
}

// Through the project's relay, whose default input delay is five frames.
TEST(OnlineRoad, ThroughTheRelayAtItsDefaultInputDelayPlaysOneLevelInLockstep) {
    const int base = udp_test::free_port_base(16);
    const int relay_port = base + 8;  // past the two ends' ports
    udp_test::RelayProcess relay(relay_port, false,
                                 ::testing::TempDir() + "online-road-relay-" + std::to_string(getpid()) + ".out", 150);
    const Env through = {{"VORNAX_COMMS_RELAY", "127.0.0.1:" + std::to_string(relay_port)}, {"VORNAX_COMMS_CODE", "ROAD1"}};
    const PlayedSession s = run_session(through, {}, {}, base);
    relay.stop();
    expect_one_world(s);
    EXPECT_THAT(s.parent.err, ::testing::HasSubstr("input delay 5 frame(s) (the default for this net mode)"));
    EXPECT_THAT(s.parent.err, ::testing::HasSubstr("[comms:relay] paired as parent on code 'ROAD1'"));
    EXPECT_THAT(s.child.err, ::testing::HasSubstr("[comms:relay] paired as child on code 'ROAD1'"));
    const unsigned long long depth = closing_count(s.parent.err, "indelay");
    EXPECT_GE(depth, 5u);
    EXPECT_EQ(closing_count(s.child.err, "indelay"), depth);
}

// Pipelined, the lost blocks are sent again from the ring as well.
TEST(OnlineRoad, ADirectLinkWithOneDatagramInTenLostStaysOneWorld) {
    const int base = udp_test::free_port_base(12);
    const PlayedSession s = run_session({{"VORNAX_COMMS_DROP", "10"}}, {{"VORNAX_COMMS_BIND_ANY", "1"}},
                                        {{"VORNAX_COMMS_HOST", "127.0.0.1:" + std::to_string(base)}}, base);
    expect_one_world(s);
    EXPECT_GE(closing_count(s.parent.err, "indelay"), 2u);
    EXPECT_GT(closing_count(s.parent.err, "resends") + closing_count(s.child.err, "resends"), 20u);
}

TEST(OnlineRoad, WithOneDatagramInTenLostTheSessionResendsAndStaysOneWorld) {
    const PlayedSession s = run_session({{"VORNAX_COMMS_DROP", "10"}});
    expect_one_world(s);
    EXPECT_THAT(s.parent.err, ::testing::HasSubstr("TEST SCAFFOLDING: dropping 10% of received lockstep packets"));
    EXPECT_THAT(s.child.err, ::testing::HasSubstr("TEST SCAFFOLDING: dropping 10% of received lockstep packets"));
    // Each end received clearly fewer datagrams than the other sent, and the
    // lost blocks were sent again.
    const unsigned long long parent_sent = closing_count(s.parent.err, "sent");
    const unsigned long long child_sent = closing_count(s.child.err, "sent");
    ASSERT_GT(parent_sent, static_cast<unsigned long long>(kFrames)) << s.parent.err.substr(0, 2000);
    ASSERT_GT(child_sent, static_cast<unsigned long long>(kFrames)) << s.child.err.substr(0, 2000);
    EXPECT_LT(closing_count(s.child.err, "recvd") * 100, parent_sent * 95);
    EXPECT_LT(closing_count(s.parent.err, "recvd") * 100, child_sent * 95);
    EXPECT_GT(closing_count(s.parent.err, "resends") + closing_count(s.child.err, "resends"), 20u);
}

}  // namespace online_road
