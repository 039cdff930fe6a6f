// A terminate signal ends a copy of the real program promptly, with code 0 and
// through its exit hooks: a parent still waiting for its child at start-up,
// and both ends of a running session (pipelined, over a direct link), whose
// parent tells the child it has left before the child is ended in its turn,
// and a run without a window in the crossing to the game over scene.
// Each copy is a child in a folder of its own, found by that folder.
#include <gtest/gtest.h>

#include <signal.h>

#include <map>
#include <string>
#include <vector>

#include "tests/hal/online/session_copies.h"
#include "tests/hal/online/udp/udp_fixture.h"

namespace terminate_road {

using session_copies::RunningCopy;

// How long a signalled copy may take to end.
constexpr double kEndSeconds = 4.0;

// A copy that runs until it is ended (no frame budget unless given).
void start(RunningCopy& copy, const std::map<std::string, std::string>& env) {
    std::vector<std::string> unset;
    if (!env.count("VORNAX_SCENE_FRAMES")) unset.push_back("VORNAX_SCENE_FRAMES");
    copy.start(env, unset, 120);
}

std::map<std::string, std::string> session_env(int base, bool parent) {
    std::map<std::string, std::string> env = {{"VORNAX_LEVEL", "1"},
                                              {"VORNAX_VS_PLAYERS", "2"},
                                              {"VORNAX_COMMS_PORT", std::to_string(base)},
                                              {"VORNAX_COMMS_KEY", session_copies::kKey},
                                              {"VORNAX_NETMODE", "lockstep"},
                                              {"VORNAX_COMMS_WAIT_MS", "60000"},
                                              {"VORNAX_VS_STATE_HASH", "1"},
                                              {"VORNAX_COMMS_ROLE", parent ? "parent" : "child"}};
    if (parent)
        env["VORNAX_COMMS_BIND_ANY"] = "1";
    else
        env["VORNAX_COMMS_HOST"] = "127.0.0.1:" + std::to_string(base);
    return env;
}

TEST(TerminateRoad, AParentWaitingForItsChildEndsOnTheSignal) {
    RunningCopy parent;
    start(parent, session_env(udp_test::free_port_base(13), true));
    ASSERT_TRUE(parent.wait_for("[comms:conductor] required multiplayer startup: waiting up to", 90))
        << parent.result().err;
    parent.signal(SIGTERM);
    EXPECT_LT(parent.ended_after(30), kEndSeconds);
    parent.finish();
    EXPECT_EQ(parent.result().exit_code, 0) << parent.result().err;
    EXPECT_NE(parent.result().err.find("[loop] quit while the game waited on the session: leaving it and ending\n"),
              std::string::npos)
        << parent.result().err;
    EXPECT_EQ(parent.result().err.find("multiplayer startup timed out"), std::string::npos);
}

TEST(TerminateRoad, BothEndsOfARunningSessionEndOnTheSignalAndTheFirstTellsTheOther) {
    const int base = udp_test::free_port_base(14);
    RunningCopy parent, child;
    start(parent, session_env(base, true));
    start(child, session_env(base, false));
    // Both play frames in the session.
    ASSERT_TRUE(parent.wait_for("[dh] f120 ", 100)) << parent.result().err;
    ASSERT_TRUE(child.wait_for("[dh] f120 ", 30)) << child.result().err;

    parent.signal(SIGTERM);
    EXPECT_LT(parent.ended_after(30), kEndSeconds);
    // The parent's leave reaches the child, which goes on alone.
    EXPECT_TRUE(child.wait_for("[comms:loopback] the parent left the session at round ", 10));
    child.signal(SIGTERM);
    EXPECT_LT(child.ended_after(30), kEndSeconds);
    parent.finish();
    child.finish();

    EXPECT_EQ(parent.result().exit_code, 0) << parent.result().err;
    EXPECT_EQ(child.result().exit_code, 0) << child.result().err;
    EXPECT_NE(parent.result().err.find("[comms:loopback] closed after "), std::string::npos) << parent.result().err;
    EXPECT_NE(child.result().err.find("[comms:loopback] closed after "), std::string::npos) << child.result().err;
}

// Level 2 (the demo's castle) booted straight, without a window: the left key
// walks the Player into the pit five times (four returns, to the course and
// back to the castle, then no life left), so the run crosses to the game over
// scene and stays there until it is ended (the frame budget is far beyond the
// crossing, which has none of its own). The star select between the castle
// and the course boots the course after its backstop.
TEST(TerminateRoad, AHeadlessRunInTheGameOverCrossingEndsOnTheSignal) {
    RunningCopy run;
    start(run, {{"VORNAX_LEVEL", "2"},
               {"VORNAX_SCENE_FRAMES", "100000"},
               {"VORNAX_STARSEL_FRAMES", "60"},
               {"VORNAX_HOST_KEY", "41@20-120,41@320-420,41@620-720,41@920-1020,41@1220-1320"}});
    ASSERT_TRUE(run.wait_for("[cross] f0 pending scene ", 110)) << run.result().err;
    run.signal(SIGTERM);
    EXPECT_LT(run.ended_after(30), kEndSeconds);
    run.finish();
    EXPECT_EQ(run.result().exit_code, 0) << run.result().err;
    EXPECT_NE(run.result().err.find("with scene 8 pending and no level change"), std::string::npos) << run.result().err;
    EXPECT_NE(run.result().err.find("[cross] the window was closed at crossing frame "), std::string::npos) << run.result().err;
    EXPECT_EQ(run.result().err.find("runtime error"), std::string::npos) << run.result().err;
}

}  // namespace terminate_road
