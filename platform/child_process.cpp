/*
 * Starts children with posix_spawn and follows them by process id. child_start prepares the
 * streams, signals and environment; child_running and child_end later collect the exit status.
 * Once either has reaped a child, the system may give its id to another process, so the caller
 * must drop it.
 */
#include "platform/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

namespace {

bool fail(int* error, int code) {
    if (error) *error = code;
    return false;
}

}  // namespace

bool child_start(const ChildStart& start, int* pid, int* error) {
    // After a failed start the id is -1, which child_running and child_end take as no child.
    if (pid) *pid = -1;
    if (start.program.empty()) return fail(error, ENOENT);
    const char* stdio = start.stdio_path.empty() ? "/dev/null" : start.stdio_path.c_str();
    const int flags = start.stdio_create ? O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC : O_RDWR | O_CLOEXEC;
    const int fd = open(stdio, flags, 0600);
    if (fd < 0) return fail(error, errno);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int target = 0; target < 3; ++target) posix_spawn_file_actions_adddup2(&actions, fd, target);
    // Closes everything above the three streams, so descriptors of this process without
    // close-on-exec do not leak into the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // The change of folder happens in the child before the program is loaded, so a relative
    // program path counts from working_dir, while stdio_path was opened from this process's
    // folder.
    if (!start.working_dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, start.working_dir.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    // Blocked and ignored signals are inherited across exec. An empty mask and default actions
    // keep this process's settings from making the child deaf to SIGTERM, for example.
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> envp;
    envp.reserve(start.env.size() + 1);
    for (const std::string& e : start.env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    char* const argv[] = {const_cast<char*>(start.program.c_str()), nullptr};
    pid_t child = 0;
    const int rc = posix_spawn(&child, start.program.c_str(), &actions, &attributes, argv, envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(fd);
    // posix_spawn returns its error number instead of setting errno.
    if (rc != 0) return fail(error, rc);
    if (pid) *pid = child;
    return true;
}

bool child_running(int pid) {
    if (pid <= 0) return false;
    int status = 0;
    pid_t r;
    do r = waitpid(pid, &status, WNOHANG);
    while (r < 0 && errno == EINTR);
    // Zero means still running. The child's id means it was reaped just now, and an error such as
    // ECHILD means there is no such child to wait for.
    return r == 0;
}

bool child_end(int pid, int wait_ms) {
    if (pid <= 0) return true;
    kill(pid, SIGKILL);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        // ECHILD counts as ended, as when child_running reaped it earlier. The status is checked
        // before the deadline, so a wait of 0 ms still gets one try.
        if (r == pid || (r < 0 && errno == ECHILD)) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool child_die_with_parent(long parent) {
    // The request comes before the parent check; the other way round, a parent ending between the
    // two would go unnoticed. The kernel ties this signal to the thread that started the child, so
    // that thread has to live on.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) return false;
    return parent > 0 && static_cast<long>(getppid()) == parent;
}

std::vector<std::string> environment_copy() {
    std::vector<std::string> out;
    for (char** e = environ; e && *e; ++e) out.emplace_back(*e);
    return out;
}
