// frontend/lobby: the online lobby client. Calls host/settings and the
// platform layer.
//
// What the menu sees of the lobby: one request at a time handed to the
// client's worker, and a copy of the view the worker publishes.
#pragma once

#include <string>
#include <vector>

// The start plan of an online session; `valid` tells the front end to boot.
struct SessionPlan {
    bool valid = false;
    std::string role;
};

struct LobbyView {
    std::string room;
    std::string message;
    std::string state;
    std::vector<std::string> members;
    bool is_host = false;
    bool busy = false;
    bool removed = false;
    SessionPlan session;
};

// Hands the worker a request (1 create, 2 join, 3 start, 4 leave, 5 chat);
// false when one is still pending or the view is busy.
bool lobby_submit(int kind, const std::string& text, const std::string& save, const std::string& extra);
// A copy of the published view.
LobbyView lobby_snapshot();
