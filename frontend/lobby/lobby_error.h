// frontend/lobby: the failure every lobby operation reports to its caller.
//
// The text is what the menu's status line shows (at most 128 bytes).
#pragma once

#include <stdexcept>

struct LobbyError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
