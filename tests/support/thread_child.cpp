/*
 * Forks a child for a test body and gathers its standard error through a pipe and its end through
 * waitpid. Results other than text travel in an anonymous shared mapping, which has to be
 * allocated before the fork so that both processes see the same pages.
 */
#include "tests/support/thread_child.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "qvo/io/io.h"

void* child_shared_alloc(std::size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) std::abort();
    return p;
}

void child_shared_free(void* block, std::size_t bytes) { munmap(block, bytes); }

ChildRun run_in_child_fn(const ChildEnv& env, const std::function<void()>& body, unsigned timeout_seconds) {
    ChildRun run;
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) std::abort();
    // Text still buffered at the fork would be copied into the child and could be written twice.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid < 0) std::abort();
    if (pid == 0) {
        close(pipe_fds[0]);
        dup2(pipe_fds[1], 2);
        close(pipe_fds[1]);
        alarm(timeout_seconds);
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        body();
        std::fflush(stderr);
        _exit(0);
    }
    // With the parent's write end open, the read loop would never see end of file. Reading comes
    // before waitpid because a child blocked on a full pipe could not exit.
    close(pipe_fds[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) run.err.append(buffer, static_cast<std::size_t>(n));
    close(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    return run;
}

bool child_registers_ready() {
    if (!io_init()) return false;
    io_write(0x04000210, 0x00ABCDEF, 4);
    bool kept = io_read(0x04000210, 4) == 0x00ABCDEF;
    io_write(0x04000208, 0, 4);
    io_write(0x04000210, 0, 4);
    // Pending interrupt flags are cleared by writing ones, hence all bits set here.
    io_write(0x04000214, 0xFFFFFFFF, 4);
    return kept;
}
