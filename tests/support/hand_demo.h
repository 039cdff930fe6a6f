// A demo install in a folder of its own, for a player's hands on a private X
// server of its own (1368 x 900): the server started, the display it answers
// on, the install made.
#pragma once

#include <string>

#include "tests/support/run_vornax.h"
#include "tests/support/x_server.h"

struct HandDemo {
    HandDemo();
    XServer x;
    std::string display;
    TempDir dir;
    std::string folder;  // the install
    bool made = false;   // the install was made
};
