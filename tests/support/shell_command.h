// Commands the window tests run beside the program (xdotool and the like),
// and their wait for what the program shows.
#pragma once

#include <functional>
#include <string>

// Runs `command` in the shell, its errors discarded; its standard output goes
// to `out` when given. True when it ended with 0.
bool run_command(const std::string& command, std::string* out = nullptr);

// An xdotool command on `display`, ended after `seconds`.
std::string xdotool(const std::string& display, const std::string& args, int seconds = 20);

// Polls `done` every 200 ms for up to `seconds`; its last answer.
bool wait_until(const std::function<bool()>& done, int seconds);
