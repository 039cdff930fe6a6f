// Stand-ins for the online lobby until it is built: no request is taken (the
// view says so) and the view is empty.

#include <string>

#include "frontend/lobby/lobby_client.h"
#include "seams/weak.h"

namespace {
std::string g_message;
}

WEAK bool lobby_submit(int, const std::string&, const std::string&, const std::string&) {
    g_message = "Online play is not available in this build.";
    return false;
}
WEAK LobbyView lobby_snapshot() {
    LobbyView v;
    v.message = g_message;
    return v;
}
