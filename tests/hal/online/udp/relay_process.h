// The project's own relay (tools/relay) as a child process of a test.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/build_paths.h"

namespace udp_test {

// The relay of the project's own, for a bounded time; its standard output
// (the ready line and the closing counts) goes to a file.
struct RelayProcess {
    pid_t pid = -1;
    std::string out;
    RelayProcess(int port, bool pair_only, const std::string& out_path, int seconds = 30) : out(out_path) {
        const std::string port_text = std::to_string(port), seconds_text = std::to_string(seconds);
        pid = fork();
        if (pid == 0) {
            const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd >= 0) dup2(fd, 1);
            const char* argv[] = {build_paths::relay, "--port", port_text.c_str(), "--seconds", seconds_text.c_str(),
                                  pair_only ? "--pair-only" : nullptr, nullptr};
            execv(build_paths::relay, const_cast<char* const*>(argv));
            _exit(127);
        }
        // Ready once it printed its line.
        for (int i = 0; i < 2000 && text().find("[relay] serving") == std::string::npos; ++i) usleep(1000);
    }
    std::string text() const {
        std::ifstream in(out);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Ends it (it was started here) and answers what it printed.
    std::string stop() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
            pid = -1;
        }
        return text();
    }
    ~RelayProcess() { stop(); }
};

}  // namespace udp_test
