// The session hand-off: the front end's choice reaches the game through this
// process's environment.
#include <cstdio>
#include <stdexcept>

#include "host/startup/session.h"
#include "host/startup/session_services.h"
#include "platform/clock.h"
#include "platform/env.h"

// Publishes the chosen boot as environment variables of this process. session_env_reset clears the
// session names, sets the local palettes, then either names the save file of a local game or
// applies the map built by session_env_from_lobby. That function sets no variable itself, so a
// refused plan throws before any online value is set, but after the clearing and the palettes. The
// boot kind is written last and keeps its old value when that happens.
const char* const kSessionVariables[29] = {
    "VORNAX_COMMS_ROLE",        "VORNAX_COMMS_HOST",        "VORNAX_COMMS_PORT",       "VORNAX_COMMS_SLOT",
    "VORNAX_COMMS_BIND_ANY",    "VORNAX_COMMS_FANOUT",      "VORNAX_COMMS_INJECT",     "VORNAX_COMMS_REPORT",
    "VORNAX_PARTY",             "VORNAX_OWNER_SYNC",        "VORNAX_LEVEL",            "VORNAX_SCENE",
    "VORNAX_VS_MAP",            "VORNAX_BOOT_CLASSIC",      "VORNAX_CHARACTER",        "VORNAX_SYNC",
    "VORNAX_COMMS_WAIT_MS",     "VORNAX_COMMS_RELAY",       "VORNAX_COMMS_CODE",       "VORNAX_VS_PLAYERS",
    "VORNAX_VS_NAMES",          "VORNAX_COMMS_TIMEOUT_MS",  "VORNAX_SHARED_SAVE",      "VORNAX_SHARED_SAVE_SLOT",
    "VORNAX_COMMS_DELAY_FLOOR", "VORNAX_COMMS_DELAY_MARGIN", "VORNAX_PLAYER_PALETTES", "VORNAX_PLAYER_CHARACTERS",
    "VORNAX_COMMS_KEY",
};

namespace {

int g_boot_kind = 0;

// An empty value removes the variable.
void put(const char* name, const std::string& value) {
    // Lets the online map's empty VORNAX_BOOT_FILE undo an earlier local hand-off, since that name
    // is not in kSessionVariables.
    if (value.empty())
        env_unset(name);
    else
        env_set(name, value.c_str());
}

}  // namespace

int session_boot_kind() { return g_boot_kind; }

std::map<std::string, std::string> session_env_from_lobby(const LobbySession& session, int save_slot, int character,
                                                          unsigned long pid) {
    if (!session.valid || save_slot < 0 || save_slot > 2 || character < 0 || character > 3)
        throw std::invalid_argument("Invalid online startup plan");
    // Decoded only as a check; the variable carries the original text.
    u8 record[68];
    if (!shared_save_decode(session.shared_save.c_str(), record)) throw std::invalid_argument("Invalid shared save");
    // Any role other than "parent" is treated as joining.
    const bool parent = session.role == "parent";
    std::map<std::string, std::string> env{
        {"VORNAX_BOOT_FILE", ""},
        {"VORNAX_SKIP_MENU", "1"},
        {"VORNAX_LEVEL", "1"},
        {"VORNAX_COMMS_ROLE", session.role},
        {"VORNAX_COMMS_PORT", "51765"},
        {"VORNAX_COMMS_RELAY", session.use_own_relay ? session.own_relay : session.relay},
        {"VORNAX_COMMS_CODE", session.room_code},
        // Every member gets the plan's key; the transport seals each datagram with it.
        {"VORNAX_COMMS_KEY", session.session_key},
        {"VORNAX_VS_PLAYERS", std::to_string(session.player_count)},
        {"VORNAX_VS_NAMES", session.player_names},
        {"VORNAX_COMMS_FANOUT", "1"},
        {"VORNAX_NETMODE", "lockstep"},
        {"VORNAX_PARTY", "1"},
        {"VORNAX_SYNC", "1"},
        {"VORNAX_OWNER_SYNC", "1"},
        {"VORNAX_COMMS_WAIT_MS", "300000"},
        {"VORNAX_COMMS_TIMEOUT_MS", "15000"},
        {"VORNAX_CHARACTER", std::to_string(character)},
        {"VORNAX_SHARED_SAVE", session.shared_save},
        {"VORNAX_SHARED_SAVE_SLOT", parent ? std::to_string(save_slot) : std::string("0")},
    };
    // The front end's own loopback relay adds no delay of its own.
    if (session.own_relay == "127.0.0.1:41234") {
        // Set only in this case; otherwise both names stay as session_env_reset left them,
        // cleared.
        env["VORNAX_COMMS_DELAY_FLOOR"] = "1";
        env["VORNAX_COMMS_DELAY_MARGIN"] = "0";
    }
    env["VORNAX_PLAYER_PALETTES"] = session.player_palettes;
    env["VORNAX_PLAYER_CHARACTERS"] = session.player_characters;
    if (parent) {
        env["VORNAX_COMMS_BIND_ANY"] = "1";
    } else {
        // A joining player never writes the host's save file.
        env["VORNAX_COMMS_SLOT"] = std::to_string(session.own_slot);
        // The process id keeps joining players that share a folder on separate files: 4321 gives
        // save/rozu-join-4321.sav.
        env["VORNAX_SAVE_PATH"] = "save/rozu-join-" + std::to_string(pid) + ".sav";
    }
    return env;
}

void session_env_reset(int boot_kind) {
    // Cleared first so that values one role or kind sets, such as a joiner's VORNAX_COMMS_SLOT, do
    // not linger into the next hand-off.
    for (const char* name : kSessionVariables) env_unset(name);
    std::string palettes;
    for (int player = 0; player < 4; ++player) {
        // The comma is added even when a palette is missing, so each player keeps a fixed place:
        // "a" and "c" for players 0 and 2 give "a,,c,".
        if (player > 0) palettes += ',';
        const char* text = profile_player_palette(player);
        palettes += text ? text : "";
    }
    env_set("VORNAX_LOCAL_PALETTES", palettes.c_str());

    if (boot_kind == 1) {
        const std::string file = std::to_string(frontend_chosen_save_file());
        env_set("VORNAX_BOOT_FILE", file.c_str());
        env_set("VORNAX_SKIP_MENU", "1");
        g_boot_kind = 1;
        return;
    }
    // The plan is checked whole before anything is set.
    const auto env = session_env_from_lobby(lobby_session(), frontend_chosen_save_file(), frontend_chosen_character(),
                                            process_id());
    for (const auto& [name, value] : env) put(name.c_str(), value);
    // Reached only by an online hand-off, once its variables are in place.
    comms_wait_hook_install(wait_for_player_pump);
    g_boot_kind = 2;
}
