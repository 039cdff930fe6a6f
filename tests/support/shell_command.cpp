/*
 * Runs shell commands through popen and polls conditions against the steady clock, so setting the
 * system time changes no wait.
 */
#include "tests/support/shell_command.h"

#include <chrono>
#include <cstdio>
#include <thread>

bool run_command(const std::string& command, std::string* out) {
    std::FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
    if (!p) return false;
    char buffer[256];
    std::string text;
    while (std::fgets(buffer, sizeof buffer, p)) text += buffer;
    // Filled even when the command then ends with an error.
    if (out) *out = text;
    return pclose(p) == 0;
}

std::string xdotool(const std::string& display, const std::string& args, int seconds) {
    return "DISPLAY=" + display + " timeout " + std::to_string(seconds) + " xdotool " + args;
}

bool wait_until(const std::function<bool()>& done, int seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // Asks once more at the deadline, so even zero `seconds` gets one answer.
    return done();
}
