// How a session of real copies of the program (each a child in a folder of its
// own, on the demo cartridge's level 1, over loopback) starts and ends as the
// players see it: three copies play one world; a copy killed in mid-play is
// retired after the stall grace and the others play on as one world; with a
// stall grace past the game's own wait, that wait drops the survivor to a
// world of its own, which plays on; a copy whose second player never comes ends
// with code 2 under a start-up time limit and boots a single-player world
// without one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/hal/online/session_copies.h"
#include "tests/hal/online/udp/udp_fixture.h"
#include "tests/support/level_road.h"

namespace session_road {

using ::testing::HasSubstr;
using ::testing::Not;
using namespace session_copies;

constexpr int kFrames = 300;

// Each slot walks right for its own stretch of frames.
std::string pad_script(int slot) {
    return "8@" + std::to_string(60 + 30 * slot) + "-" + std::to_string(120 + 30 * slot);
}

struct Session {
    std::vector<std::unique_ptr<RunningCopy>> copies;
};

// Starts `players` copies of one session; `more` is added to every copy's
// environment.
Session start_session(int players, int frames, int salt, const Env& more = {}) {
    const int base = udp_test::free_port_base(salt);
    Session s;
    for (int slot = 0; slot < players; ++slot) {
        Env env = session_env(base, slot, players, frames);
        env["VORNAX_HOST_PAD"] = pad_script(slot);
        for (const auto& [name, value] : more) env[name] = value;
        s.copies.push_back(std::make_unique<RunningCopy>());
        s.copies.back()->start(env);
    }
    return s;
}

TEST(SessionRoad, ThreeCopiesPlayOneWorld) {
    Session s = start_session(3, kFrames, 21);
    std::vector<std::map<int, FrameHash>> hashes;
    for (int slot = 0; slot < 3; ++slot) {
        const VornaxRun& run = s.copies[slot]->finish();
        ASSERT_TRUE(ended_at_level_road_end(run)) << run.exit_code << " " << run.signal << "\n" << log_tail(run.err);
        EXPECT_THAT(run.err, HasSubstr("[a2] VS: 3 players, I am slot " + std::to_string(slot) + ","));
        hashes.push_back(frame_hashes(run.err));
        ASSERT_EQ(hashes.back().size(), std::size_t(kFrames)) << log_tail(run.err);
        EXPECT_GE(hashes.back().rbegin()->second.rounds, static_cast<unsigned long long>(kFrames - 2));
    }
    EXPECT_GE(hashes[0].begin()->second.actors, 3);
    for (int slot = 1; slot < 3; ++slot) {
        int first = -1;
        EXPECT_EQ(differing_frames(hashes[0], hashes[slot], &first), 0) << "slot " << slot << ", frame " << first;
    }
    // Every copy saw each Player where its owner saw it, after each walked.
    for (int owner = 0; owner < 3; ++owner) {
        const std::map<int, Place> own = slot_places(s.copies[owner]->result().err, owner);
        ASSERT_TRUE(own.count(40) && own.count(kFrames - 1));
        EXPECT_GT(distance(own.at(40), own.at(kFrames - 1)), 100.0 * 4096) << "slot " << owner;
        for (int viewer = 0; viewer < 3; ++viewer) {
            const std::map<int, Place> seen = slot_places(s.copies[viewer]->result().err, owner);
            ASSERT_TRUE(seen.count(kFrames - 1));
            EXPECT_EQ(distance(seen.at(kFrames - 1), own.at(kFrames - 1)), 0.0) << owner << " on " << viewer;
        }
    }
}

// Slot 2 is killed (no leave datagram) once it has played 100 frames. The
// parent waits the stall grace for its record, retires it and the two left
// play the level to its end as one world.
TEST(SessionRoad, ACopyKilledInMidPlayIsRetiredAndTheOthersPlayOnAsOneWorld) {
    Session s = start_session(3, kFrames, 22);
    ASSERT_TRUE(s.copies[2]->wait_for("[dh] f100 ", 120)) << log_tail(s.copies[2]->finish().err);
    s.copies[2]->signal(SIGKILL);
    EXPECT_EQ(s.copies[2]->finish().signal, SIGKILL);

    const VornaxRun& parent = s.copies[0]->finish();
    const VornaxRun& child = s.copies[1]->finish();
    ASSERT_TRUE(ended_at_level_road_end(parent)) << log_tail(parent.err);
    ASSERT_TRUE(ended_at_level_road_end(child)) << log_tail(child.err);
    EXPECT_EQ(count_of(parent.err, "[comms:loopback] slot 2 sent no record for "), 1) << log_tail(parent.err);
    EXPECT_THAT(parent.err, HasSubstr("(stall grace 1000 ms); retired at round "));
    EXPECT_THAT(parent.err, HasSubstr("live mask now 0x3"));
    const std::map<int, FrameHash> ph = frame_hashes(parent.err), ch = frame_hashes(child.err);
    ASSERT_EQ(ph.size(), std::size_t(kFrames));
    int first = -1;
    EXPECT_EQ(differing_frames(ph, ch, &first), 0) << "first differing frame " << first;
    // The session went on past the retirement, a round a frame.
    EXPECT_GE(ph.rbegin()->second.rounds, static_cast<unsigned long long>(kFrames - 2));
    EXPECT_GE(ch.rbegin()->second.rounds, static_cast<unsigned long long>(kFrames - 2));
    // The killed copy's Player is gone from both worlds.
    EXPECT_LT(ph.rbegin()->second.actors, ph.begin()->second.actors);
}

// With a stall grace of a minute the transport keeps waiting for the killed
// child, and the game's own wait bound runs out first: the parent's world
// leaves the session, which ends, and plays the level on alone.
TEST(SessionRoad, PastTheGamesOwnWaitTheSurvivorLeavesTheSessionAndPlaysOnAlone) {
    Session s = start_session(2, kFrames, 23, {{"VORNAX_COMMS_TIMEOUT_MS", "60000"}});
    ASSERT_TRUE(s.copies[1]->wait_for("[dh] f100 ", 120)) << log_tail(s.copies[1]->finish().err);
    s.copies[1]->signal(SIGKILL);
    EXPECT_EQ(s.copies[1]->finish().signal, SIGKILL);

    const VornaxRun& parent = s.copies[0]->finish();
    ASSERT_TRUE(ended_at_level_road_end(parent)) << log_tail(parent.err);
    EXPECT_THAT(parent.err, Not(HasSubstr("retired at round")));
    // The session closed a little after the kill, and the frames went on.
    const unsigned long long rounds = closing_count(parent.err, "rounds");
    EXPECT_GE(rounds, 100u) << log_tail(parent.err);
    EXPECT_LT(rounds, 200u) << log_tail(parent.err);
    const std::map<int, FrameHash> ph = frame_hashes(parent.err);
    ASSERT_EQ(ph.size(), std::size_t(kFrames)) << log_tail(parent.err);
    EXPECT_EQ(ph.rbegin()->second.rounds, rounds);
}

// Only the parent of a two-player session starts.
TEST(SessionRoad, ACopyWhoseSecondPlayerNeverComesEndsWithCodeTwoUnderATimeLimit) {
    RunningCopy lone;
    Env env = session_env(udp_test::free_port_base(24), 0, 2, 60);
    env["VORNAX_COMMS_WAIT_MS"] = "400";
    lone.start(env);
    const VornaxRun& run = lone.finish();
    EXPECT_EQ(run.exit_code, 2) << log_tail(run.err);
    EXPECT_THAT(run.err,
                HasSubstr("[comms:conductor] multiplayer startup timed out after 400 ms (1/2 players); no solo world "
                          "was seated\n"));
    EXPECT_THAT(run.err, Not(HasSubstr("[dh] f0 ")));
}

TEST(SessionRoad, ACopyWhoseSecondPlayerNeverComesBootsASinglePlayerWorldWithoutATimeLimit) {
    RunningCopy lone;
    Env env = session_env(udp_test::free_port_base(25), 0, 2, 60);
    env.erase("VORNAX_COMMS_WAIT_MS");
    lone.start(env);
    const VornaxRun& run = lone.finish();
    ASSERT_TRUE(ended_at_level_road_end(run)) << run.exit_code << "\n" << log_tail(run.err);
    EXPECT_THAT(run.err, HasSubstr("[comms:conductor] the session reached 1 of the 2 players it was told to expect "
                                   "within "));
    EXPECT_THAT(run.err, Not(HasSubstr("session up after")));
    const std::map<int, FrameHash> hashes = frame_hashes(run.err);
    ASSERT_EQ(hashes.size(), 60u) << log_tail(run.err);
    EXPECT_EQ(hashes.rbegin()->second.rounds, 0u);
}

}  // namespace session_road
