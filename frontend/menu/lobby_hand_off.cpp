// The lobby's start plan on its way to the boot code.
#include "frontend/menu/lobby_hand_off.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

#include "frontend/lobby/lobby_error.h"
#include "frontend/lobby/room_view.h"
#include "frontend/lobby/server_profile.h"
#include "host/startup/session.h"
#include "host/startup/session_services.h"

namespace {

// The front end's own loopback relay: the only address a plan may name
// besides the relay of the server profile.
constexpr const char* kOwnRelay = "127.0.0.1:41234";

// The session held for the boot, and the last plan refused (so that a plan
// the lobby keeps sending is reported once).
struct Held {
    LobbySession session;
    SessionPlan refused;
    bool refused_once = false;
};
Held g;

auto fields(const SessionPlan& p) {
    return std::tie(p.role, p.code, p.relay, p.names, p.adventure_save, p.relay_override, p.player_palettes,
                    p.player_characters, p.session_key, p.players, p.slot, p.valid);
}

bool names_printable(const std::string& names) {
    return std::all_of(names.begin(), names.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 32 && b != 127;
    });
}

}  // namespace

LobbySession lobby_session_from_plan(const SessionPlan& plan) {
    if (!plan.valid) throw LobbyError("Invalid online startup plan");
    // The relay the plan names is checked as an address here; the parse
    // already held it against the server profile.
    if (!session_plan_compatible(plan, plan.relay) || !host_port_valid(plan.relay) ||
        (!plan.relay_override.empty() && plan.relay_override != kOwnRelay))
        throw LobbyError("Lobby sent an incompatible session");
    session_plan_check_fields(plan);
    if (!names_printable(plan.names)) throw LobbyError("Lobby sent invalid player names");
    LobbySession s;
    s.role = plan.role;
    s.room_code = plan.code;
    s.relay = plan.relay;
    s.player_names = plan.names;
    s.shared_save = plan.adventure_save;
    s.own_relay = plan.relay_override;
    s.use_own_relay = !plan.relay_override.empty();
    s.player_palettes = plan.player_palettes;
    s.player_characters = plan.player_characters;
    s.session_key = plan.session_key;
    s.player_count = plan.players;
    s.own_slot = plan.slot;
    s.valid = true;
    return s;
}

bool frontend_hold_session(const SessionPlan& plan, std::string* why) {
    try {
        g.session = lobby_session_from_plan(plan);
        return true;
    } catch (const LobbyError& e) {
        g.session = LobbySession{};
        if (why) *why = e.what();
        if (!g.refused_once || fields(g.refused) != fields(plan)) {
            std::fprintf(stderr, "[coop-menu] session plan refused: %s\n", e.what());
            g.refused = plan;
            g.refused_once = true;
        }
        return false;
    }
}

void frontend_session_reset_for_test() {
    g.session = LobbySession{};
    g.refused = SessionPlan{};
    g.refused_once = false;
}

// What the boot code reads; the player's choice is the menu state's
// (menu_state.cpp).
const LobbySession& lobby_session() { return g.session; }
