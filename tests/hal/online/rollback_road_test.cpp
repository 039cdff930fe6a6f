// Two copies of the real program (each a child in a folder of its own, on the
// demo cartridge's level 1, over loopback) play one session in NetMode
// rollback: each serves every round the frame it opens, guesses the other's
// input and rewinds when a guess was wrong. The parent walks right across the
// level's coins (one is taken while the child still guesses the parent's keys,
// so that a rewind replays the frame the coin dies in) and the child walks
// left and jumps. Both play the whole frame budget, stop at the same frame and
// hold the same world on every frame (the state-hash detector's line), once
// with nothing lost and once with one received datagram in ten thrown away;
// and at that loss every one of ten starts becomes a session.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/hal/online/session_copies.h"
#include "tests/hal/online/udp/udp_fixture.h"
#include "tests/support/level_road.h"

namespace rollback_road {

using ::testing::HasSubstr;
using namespace session_copies;

struct Played {
    VornaxRun parent, child;
};

Played play(int frames, int salt, const Env& more = {}) {
    const int base = udp_test::free_port_base(salt);
    Env p = session_env(base, 0, 2, frames), c = session_env(base, 1, 2, frames);
    p["VORNAX_HOST_PAD"] = "8@60-120";
    c["VORNAX_HOST_PAD"] = "4@90-150,1000@200-204";
    for (Env* e : {&p, &c}) {
        (*e)["VORNAX_NETMODE"] = "rollback";
        (*e)["VORNAX_ROLLBACK_VERBOSE"] = "1";
        for (const auto& [name, value] : more) (*e)[name] = value;
    }
    RunningCopy parent, child;
    parent.start(p);
    child.start(c);
    return {parent.finish(), child.finish()};
}

// Both ends played all `frames` frames as one session and saw the same world
// on each of them.
void expect_one_world(const Played& s, int frames) {
    for (const VornaxRun* run : {&s.parent, &s.child}) {
        ASSERT_TRUE(ended_at_level_road_end(*run)) << run->exit_code << " " << run->signal << "\n"
                                                   << log_tail(run->err);
        EXPECT_THAT(run->err, HasSubstr("session up after"));
        EXPECT_THAT(run->err, HasSubstr("[comms:loopback] NetMode ROLLBACK"));
        EXPECT_THAT(run->err, ::testing::Not(HasSubstr("could not start")));
        // The session ran to the last frames: the closing line counts the
        // frames played in it and a round for each. The end that stops first
        // leaves, and the other, which may run up to the guess window of 8
        // rounds behind it, plays its last frames after that leave.
        const unsigned long long played = closing_count(run->err, "frames");
        EXPECT_GE(played, static_cast<unsigned long long>(frames - 9)) << log_tail(run->err);
        EXPECT_LE(played, static_cast<unsigned long long>(frames));
        EXPECT_GE(closing_count(run->err, "rounds"), played - 1) << log_tail(run->err);
    }
    const std::map<int, FrameHash> ph = frame_hashes(s.parent.err), ch = frame_hashes(s.child.err);
    ASSERT_EQ(ph.size(), std::size_t(frames)) << log_tail(s.parent.err);
    ASSERT_EQ(ch.size(), std::size_t(frames)) << log_tail(s.child.err);
    int first = -1;
    EXPECT_EQ(differing_frames(ph, ch, &first), 0) << "first differing frame " << first;
    EXPECT_EQ(differing_frames(ch, ph, &first), 0) << "first differing frame " << first;
}

// The frames a replay ran again at one end or the other.
int rewinds(const Played& s) {
    return count_of(s.parent.err, "[rollback] rewind to round ") + count_of(s.child.err, "[rollback] rewind to round ");
}

TEST(RollbackRoad, TwoCopiesHoldOneWorldOnEveryFrameFor600Frames) {
    const Played s = play(600, 31);
    expect_one_world(s, 600);
    // The guesses were wrong where the keys changed, and rewound.
    EXPECT_GE(rewinds(s), 2);
    // A coin taken while the other end guessed dies in a replayed frame too.
    const std::map<int, FrameHash> ph = frame_hashes(s.parent.err);
    EXPECT_LT(ph.rbegin()->second.actors, ph.begin()->second.actors);
}

TEST(RollbackRoad, WithOneDatagramInTenLostTheyHoldOneWorldOnEveryFrame) {
    const Played s = play(600, 32, {{"VORNAX_COMMS_DROP", "10"}});
    expect_one_world(s, 600);
    EXPECT_THAT(s.parent.err, HasSubstr("TEST SCAFFOLDING: dropping 10% of received lockstep packets"));
    EXPECT_GT(closing_count(s.parent.err, "resends") + closing_count(s.child.err, "resends"), 0u);
    EXPECT_GE(rewinds(s), 2);
}

// Ten short sessions in a row at that loss: the first datagrams of a start
// are lost as often as any, and each start still becomes a session.
TEST(RollbackRoad, AtOneDatagramInTenLostEveryOneOfTenStartsBecomesASession) {
    constexpr int kFrames = 40;
    for (int start = 0; start < 10; ++start) {
        const Played s = play(kFrames, 40 + start, {{"VORNAX_COMMS_DROP", "10"}});
        SCOPED_TRACE("start " + std::to_string(start));
        expect_one_world(s, kFrames);
        if (HasFailure()) break;
    }
}

}  // namespace rollback_road
