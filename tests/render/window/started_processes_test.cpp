// A test that starts a private X server and a child program ends both on
// every way out of it: the end of its scope (an assertion that returns early
// included), exit() from any thread (what Xlib's own error handler does),
// abort(), and a termination from outside. Each way is taken in a forked copy
// of this test program; the pids it started are checked here afterwards.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run_vornax.h"
#include "tests/support/started_processes.h"
#include "tests/support/x_server.h"

namespace {

enum class WayOut { ScopeEnds, ExitFromAnotherThread, ExitFromTheTestThread, Abort, TerminatedFromOutside };

struct WayOutCase {
    const char* name;
    WayOut way;
};

// The forked copy: starts the server and a long child, reports both pids on
// `report`, then leaves the way it is told to. Never returns.
[[noreturn]] void start_both_and_leave(WayOut way, int report) {
    auto x = std::make_unique<XServer>(320, 240);
    VornaxRunOptions o;
    o.program = "/bin/sleep";
    o.args = {"300"};
    o.copy_binary = false;
    // Ended by its time limit in the scope case; never reached in the others.
    o.timeout_seconds = way == WayOut::ScopeEnds ? 1 : 300;
    std::thread run([o] { run_vornax(o); });
    std::vector<pid_t> groups;
    for (int i = 0; i < 20000 && groups.size() < 2; ++i) {
        usleep(1000);
        groups = started_groups();
    }
    for (pid_t g : groups)
        if (write(report, &g, sizeof g) != static_cast<ssize_t>(sizeof g)) _exit(3);
    close(report);
    switch (way) {
    case WayOut::ScopeEnds:
        run.join();
        x.reset();
        _exit(0);  // no exit handlers: the objects alone must have ended them
    case WayOut::ExitFromAnotherThread:
        std::thread([] { std::exit(1); }).join();
        break;
    case WayOut::ExitFromTheTestThread:
        std::exit(1);
    case WayOut::Abort: {
        rlimit none{0, 0};
        setrlimit(RLIMIT_CORE, &none);
        std::abort();
    }
    case WayOut::TerminatedFromOutside:
        while (true) pause();
    }
    _exit(2);
}

class StartedProcesses : public ::testing::TestWithParam<WayOutCase> {};

TEST_P(StartedProcesses, AreGoneWhenTheTestProgramLeaves) {
    const WayOutCase c = GetParam();
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);  // the programs the copy starts do not hold it
    pid_t copy = fork();
    ASSERT_GE(copy, 0);
    if (copy == 0) {
        close(fds[0]);
        start_both_and_leave(c.way, fds[1]);
    }
    close(fds[1]);
    std::vector<pid_t> started;
    pid_t g;
    while (started.size() < 2 && read(fds[0], &g, sizeof g) == static_cast<ssize_t>(sizeof g)) started.push_back(g);
    close(fds[0]);
    if (c.way == WayOut::TerminatedFromOutside) kill(copy, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(copy, &status, 0), copy);
    ASSERT_EQ(started.size(), 2u) << "the X server and the child were both started and recorded";
    for (pid_t pid : started) {
        errno = 0;
        EXPECT_EQ(kill(pid, 0), -1) << c.name << ": process " << pid << " is still there";
        EXPECT_EQ(errno, ESRCH) << c.name << ": process " << pid;
        errno = 0;
        EXPECT_EQ(kill(-pid, 0), -1) << c.name << ": process group " << pid << " is still there";
    }
}

INSTANTIATE_TEST_SUITE_P(
    WaysOut, StartedProcesses,
    ::testing::Values(WayOutCase{"ScopeEnds", WayOut::ScopeEnds},
                      WayOutCase{"ExitFromAnotherThread", WayOut::ExitFromAnotherThread},
                      WayOutCase{"ExitFromTheTestThread", WayOut::ExitFromTheTestThread},
                      WayOutCase{"Abort", WayOut::Abort},
                      WayOutCase{"TerminatedFromOutside", WayOut::TerminatedFromOutside}),
    [](const auto& info) { return std::string(info.param.name); });

// A test that starts a private X server leaves the display environment as it
// found it, so the tests after it (in any order) see their own: each variable
// set to something else or absent before the server is so again after it.
TEST(XServerEnvironment, IsGivenBackAsTheServerFoundIt) {
    const char* const names[3] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    struct Saved {
        bool set;
        std::string value;
    } saved[3];
    for (int i = 0; i < 3; ++i) {
        const char* v = getenv(names[i]);
        saved[i] = {v != nullptr, v ? v : ""};
    }
    const struct {
        const char* what;
        const char* before[3];  // null: absent
    } cases[] = {
        {"all set", {":4242", "wayland-7", "dummy"}},
        {"none set", {nullptr, nullptr, nullptr}},
        {"only the driver", {nullptr, nullptr, "offscreen"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 3; ++i) {
            if (c.before[i])
                setenv(names[i], c.before[i], 1);
            else
                unsetenv(names[i]);
        }
        {
            XServer x(64, 48);
            ASSERT_TRUE(x.ok()) << x.error();
            ASSERT_NE(getenv("DISPLAY"), nullptr);
            EXPECT_STRNE(getenv("DISPLAY"), ":4242") << "the server points DISPLAY at itself";
            EXPECT_EQ(getenv("WAYLAND_DISPLAY"), nullptr);
            EXPECT_STREQ(getenv("SDL_VIDEODRIVER"), "x11");
        }
        for (int i = 0; i < 3; ++i) {
            const char* now = getenv(names[i]);
            if (c.before[i]) {
                ASSERT_NE(now, nullptr) << names[i];
                EXPECT_STREQ(now, c.before[i]) << names[i];
            } else {
                EXPECT_EQ(now, nullptr) << names[i] << " = " << now;
            }
        }
    }
    for (int i = 0; i < 3; ++i) {
        if (saved[i].set)
            setenv(names[i], saved[i].value.c_str(), 1);
        else
            unsetenv(names[i]);
    }
}

}  // namespace
