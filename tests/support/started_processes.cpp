#include "tests/support/started_processes.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>

namespace {
// Fixed slots of atomics, so that a signal handler can read them.
constexpr int kSlots = 64;
std::atomic<pid_t> g_groups[kSlots];
std::once_flag g_handlers_once;
struct sigaction g_previous[NSIG];
constexpr int kCaught[] = {SIGABRT, SIGTERM, SIGINT, SIGHUP, SIGQUIT};

void forget(pid_t group) {
    for (auto& slot : g_groups) {
        pid_t expected = group;
        if (slot.compare_exchange_strong(expected, 0)) return;
    }
}

// Signal-safe: SIGKILL to every recorded group, each leader reaped.
void kill_all_now() {
    for (auto& slot : g_groups) {
        pid_t group = slot.exchange(0);
        if (group <= 0) continue;
        kill(-group, SIGKILL);
        kill(group, SIGKILL);
        int status;
        while (waitpid(group, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

void end_all_at_exit() {
    for (auto& slot : g_groups) {
        pid_t group = slot.load();
        if (group > 0) started_group_end(group, true);
    }
}

void on_fatal_signal(int sig) {
    const int saved = errno;
    kill_all_now();
    sigaction(sig, &g_previous[sig], nullptr);
    errno = saved;
    raise(sig);
}

void install_handlers() {
    std::atexit(end_all_at_exit);
    for (int sig : kCaught) {
        struct sigaction now {};
        if (sigaction(sig, nullptr, &now) != 0) continue;
        // A signal the program ignores or handles itself stays as it is.
        if (now.sa_handler != SIG_DFL || (now.sa_flags & SA_SIGINFO)) continue;
        g_previous[sig] = now;
        struct sigaction mine {};
        mine.sa_handler = on_fatal_signal;
        sigemptyset(&mine.sa_mask);
        mine.sa_flags = SA_RESETHAND;
        sigaction(sig, &mine, nullptr);
    }
}

// Waits (up to about `ms`) for the leader to end without reaping it.
bool ended_within(pid_t group, int ms) {
    for (int waited = 0;; waited += 5) {
        siginfo_t info{};
        int r = waitid(P_PID, static_cast<id_t>(group), &info, WEXITED | WNOHANG | WNOWAIT);
        if (r < 0) return errno == ECHILD;
        if (info.si_pid == group) return true;
        if (waited >= ms) return false;
        usleep(5000);
    }
}
}  // namespace

bool started_child_setup(pid_t parent) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    return getppid() == parent;
}

void started_group_add(pid_t group) {
    if (group <= 0) return;
    std::call_once(g_handlers_once, install_handlers);
    setpgid(group, group);  // the child does it too; whichever comes first
    for (auto& slot : g_groups) {
        pid_t expected = 0;
        if (slot.compare_exchange_strong(expected, group)) return;
    }
}

std::vector<pid_t> started_groups() {
    std::vector<pid_t> out;
    for (auto& slot : g_groups)
        if (pid_t group = slot.load(); group > 0) out.push_back(group);
    return out;
}

int started_group_end(pid_t group, bool gentle) {
    if (gentle) {
        kill(-group, SIGTERM);
        kill(group, SIGTERM);
    }
    if (!gentle || !ended_within(group, 5000)) {
        kill(-group, SIGKILL);
        kill(group, SIGKILL);
    }
    return started_group_reap(group);
}

int started_leader_reap(pid_t group) {
    int status = 0;
    pid_t r;
    while ((r = waitpid(group, &status, 0)) < 0 && errno == EINTR) {
    }
    // Once the leader is reaped its pid may become another's: the group is
    // no longer this record's to end.
    forget(group);
    return r == group ? status : -1;
}

int started_group_reap(pid_t group) {
    // The leader is a zombie or gone: its pid, and so the group's, is not
    // anyone else's yet.
    kill(-group, SIGKILL);
    int status = 0;
    pid_t r;
    while ((r = waitpid(group, &status, 0)) < 0 && errno == EINTR) {
    }
    forget(group);
    return r == group ? status : -1;
}
