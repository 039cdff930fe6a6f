// A terminate signal ends a copy of the real program promptly, with code 0 and
// through its exit hooks: a parent still waiting for its child at start-up,
// and both ends of a running session (pipelined, over a direct link), whose
// parent tells the child it has left before the child is ended in its turn,
// and a run without a window in the crossing to the game over scene.
// Each copy is a child in a folder of its own, found by that folder.
#include <gtest/gtest.h>

#include <dirent.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "tests/hal/online/udp/udp_fixture.h"
#include "tests/support/demo_road.h"
#include "tests/support/run_vornax.h"
#include "tests/support/shell_command.h"

namespace terminate_road {

constexpr const char* kKey = "3c1f9a7e55d20b6481c4e7f3a9d8b2c6073e5f1a4b9c8d2e6f0a1b3c5d7e9f21";
// How long a signalled copy may take to end.
constexpr double kEndSeconds = 4.0;

std::string real_path(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// The process running in `folder`, or -1.
pid_t process_in(const std::string& folder) {
    const std::string want = real_path(folder);
    DIR* proc = opendir("/proc");
    if (!proc) return -1;
    pid_t found = -1;
    while (dirent* e = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
        if (pid <= 0) continue;
        char cwd[PATH_MAX];
        const std::string link = "/proc/" + std::to_string(pid) + "/cwd";
        const ssize_t n = readlink(link.c_str(), cwd, sizeof cwd - 1);
        if (n > 0 && std::string(cwd, static_cast<std::size_t>(n)) == want) {
            found = pid;
            break;
        }
    }
    closedir(proc);
    return found;
}

// What a running process has written to its standard error so far.
std::string error_so_far(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/fd/2");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Copy {
    TempDir dir;
    VornaxRun run;
    std::atomic<bool> ended{false};
    std::thread thread;
    pid_t pid = -1;
    std::chrono::steady_clock::time_point signalled, finished;

    void start(const std::map<std::string, std::string>& env) {
        place_demo_cartridge(dir);
        VornaxRunOptions o = demo_run_options(dir, env);
        o.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
        if (!env.count("VORNAX_SCENE_FRAMES")) o.unset.push_back("VORNAX_SCENE_FRAMES");
        o.timeout_seconds = 120;
        // The leak check's stop-the-world tracer now and then dies of SIGSEGV at
        // the exit of a copy that ran a session (as in the session road): these
        // children run without it.
        const char* asan = std::getenv("ASAN_OPTIONS");
        o.env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":detect_leaks=0";
        thread = std::thread([this, o] {
            run = run_vornax(o);
            finished = std::chrono::steady_clock::now();
            ended = true;
        });
    }
    // Waits until the copy has written `line`; false when it ended first.
    bool wait_for(const std::string& line, int seconds) {
        return wait_until([&] {
            if (ended) return true;
            if (pid <= 0) pid = process_in(dir.path());
            return pid > 0 && error_so_far(pid).find(line) != std::string::npos;
        }, seconds) && !ended;
    }
    void terminate() {
        signalled = std::chrono::steady_clock::now();
        kill(pid, SIGTERM);
    }
    // Seconds from the signal to the end, once it ended within `seconds`.
    double ended_after(int seconds) {
        if (!wait_until([&] { return ended.load(); }, seconds)) return 1e9;
        return std::chrono::duration<double>(finished - signalled).count();
    }
    ~Copy() {
        if (thread.joinable()) thread.join();
    }
};

std::map<std::string, std::string> session_env(int base, bool parent) {
    std::map<std::string, std::string> env = {{"VORNAX_LEVEL", "1"},
                                              {"VORNAX_VS_PLAYERS", "2"},
                                              {"VORNAX_COMMS_PORT", std::to_string(base)},
                                              {"VORNAX_COMMS_KEY", kKey},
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
    Copy parent;
    parent.start(session_env(udp_test::free_port_base(13), true));
    ASSERT_TRUE(parent.wait_for("[comms:conductor] required multiplayer startup: waiting up to", 90))
        << parent.run.err;
    parent.terminate();
    EXPECT_LT(parent.ended_after(30), kEndSeconds);
    parent.thread.join();
    EXPECT_EQ(parent.run.exit_code, 0) << parent.run.err;
    EXPECT_NE(parent.run.err.find("[loop] quit while the game waited on the session: leaving it and ending\n"),
              std::string::npos)
        << parent.run.err;
    EXPECT_EQ(parent.run.err.find("multiplayer startup timed out"), std::string::npos);
}

TEST(TerminateRoad, BothEndsOfARunningSessionEndOnTheSignalAndTheFirstTellsTheOther) {
    const int base = udp_test::free_port_base(14);
    Copy parent, child;
    parent.start(session_env(base, true));
    child.start(session_env(base, false));
    // Both play frames in the session.
    ASSERT_TRUE(parent.wait_for("[dh] f120 ", 100)) << parent.run.err;
    ASSERT_TRUE(child.wait_for("[dh] f120 ", 30)) << child.run.err;

    parent.terminate();
    EXPECT_LT(parent.ended_after(30), kEndSeconds);
    // The parent's leave reaches the child, which goes on alone.
    EXPECT_TRUE(child.wait_for("[comms:loopback] the parent left the session at round ", 10));
    child.terminate();
    EXPECT_LT(child.ended_after(30), kEndSeconds);
    parent.thread.join();
    child.thread.join();

    EXPECT_EQ(parent.run.exit_code, 0) << parent.run.err;
    EXPECT_EQ(child.run.exit_code, 0) << child.run.err;
    EXPECT_NE(parent.run.err.find("[comms:loopback] closed after "), std::string::npos) << parent.run.err;
    EXPECT_NE(child.run.err.find("[comms:loopback] closed after "), std::string::npos) << child.run.err;
}

// Level 2 (the demo's castle) booted straight, without a window: the left key
// walks the Player into the pit five times (four returns, to the course and
// back to the castle, then no life left), so the run crosses to the game over
// scene and stays there until it is ended (the frame budget is far beyond the
// crossing, which has none of its own). The star select between the castle
// and the course boots the course after its backstop.
TEST(TerminateRoad, AHeadlessRunInTheGameOverCrossingEndsOnTheSignal) {
    Copy run;
    run.start({{"VORNAX_LEVEL", "2"},
               {"VORNAX_SCENE_FRAMES", "100000"},
               {"VORNAX_STARSEL_FRAMES", "60"},
               {"VORNAX_HOST_KEY", "41@20-120,41@320-420,41@620-720,41@920-1020,41@1220-1320"}});
    ASSERT_TRUE(run.wait_for("[cross] f0 pending scene ", 110)) << run.run.err;
    run.terminate();
    EXPECT_LT(run.ended_after(30), kEndSeconds);
    run.thread.join();
    EXPECT_EQ(run.run.exit_code, 0) << run.run.err;
    EXPECT_NE(run.run.err.find("with scene 8 pending and no level change"), std::string::npos) << run.run.err;
    EXPECT_NE(run.run.err.find("[cross] the window was closed at crossing frame "), std::string::npos) << run.run.err;
    EXPECT_EQ(run.run.err.find("runtime error"), std::string::npos) << run.run.err;
}

}  // namespace terminate_road
