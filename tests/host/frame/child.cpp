/*
 * Runs a test body in a forked process and gathers its output and how it ended, then lets cases
 * search that text by line. The parent drains both pipes before it waits for the child. Blocks
 * from the shared allocator stay common to both processes across the fork, so a record the child
 * writes is readable afterwards.
 */
#include "child.h"

#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <sstream>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

void* child_shared_alloc(std::size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) std::abort();
    return p;
}

void child_shared_free(void* block, std::size_t bytes) { munmap(block, bytes); }

ChildRun run_child_fn(const ChildEnv& env, const std::function<void()>& body, unsigned timeout_seconds) {
    ChildRun run;
    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) std::abort();
    // Text still buffered here would be copied by the fork and come out again through the child's
    // pipe.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid < 0) std::abort();
    if (pid == 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        close(out_pipe[1]);
        close(err_pipe[1]);
        // The alarm's signal ends a body that hangs, so it shows in the run's signal.
        alarm(timeout_seconds);
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        body();
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(0);
    }
    // While the parent held a write end, its reads would never meet end of file.
    close(out_pipe[1]);
    close(err_pipe[1]);
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open_count = 2;
    while (open_count > 0) {
        // Waiting on both pipes keeps a child from blocking on a full one while the parent reads
        // the other.
        if (poll(fds, 2, -1) < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[4096];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                // poll skips negative descriptors.
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    return run;
}

std::vector<std::string> lines_with(const std::string& text, const std::string& part) {
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(part) != std::string::npos) found.push_back(line);
    return found;
}

int line_index(const std::string& text, const std::string& part) {
    std::istringstream in(text);
    int index = 0;
    for (std::string line; std::getline(in, line); ++index)
        if (line.find(part) != std::string::npos) return index;
    return -1;
}
