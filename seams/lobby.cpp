// Stand-ins for the online lobby until it is built: no request is taken (the
// view says so), the view is empty, and a palette plan entry is the
// character's eight colours joined by colons.

#include <string>

#include "frontend/lobby/lobby_client.h"
#include "frontend/menu/menu_services.h"
#include "frontend/profile/player_profile.h"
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
WEAK std::string palette_plan_entry(const PlayerProfile& profile, int character) {
    std::string out;
    for (int part = 0; part < 8; ++part) {
        if (part) out += ':';
        out += profile.palettes[character & 3][part];
    }
    return out;
}
