#include "tests/support/shell_command.h"

#include <cstdio>

bool run_command(const std::string& command, std::string* out) {
    std::FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
    if (!p) return false;
    char buffer[256];
    std::string text;
    while (std::fgets(buffer, sizeof buffer, p)) text += buffer;
    if (out) *out = text;
    return pclose(p) == 0;
}

std::string xdotool(const std::string& display, const std::string& args, int seconds) {
    return "DISPLAY=" + display + " timeout " + std::to_string(seconds) + " xdotool " + args;
}
