// frontend/lobby: the server profile, which tells the lobby client where the
// lobby server and the game relay are and how to recognise the relay's signed
// answers.
//
// The user installs it as a plain "server-profile.json" beside the program. The
// first load copies it, sealed (AES-256-GCM under a key of this user's), to
// $XDG_CONFIG_HOME/vornax/server.txt (else ~/.config/vornax), and from then on
// only that copy is read; the plain file is never changed. Both the copy and
// the key file ("server.key" beside it) are private to the user (mode 0600)
// and written whole. Lobby worker thread only.
#pragma once

#include <string>

#include "frontend/lobby/lobby_error.h"
#include "frontend/lobby/service_tables.h"

struct ServerProfile {
    std::string lobby_url;       // "https://host[:port]" or "http://127.0.0.1:port", no trailing slash
    std::string relay_addr;      // host:port
    std::string protected_path;  // the sealed copy
    std::string discovery_key;   // empty, or 368 Base64 characters of the relay's key
    std::string local_relay;     // set by relay discovery when a relay on this machine answered
};

constexpr std::size_t kSmallTextFileLimit = 16384;
constexpr std::size_t kDiscoveryKeyChars = 368;

// Fills `profile` from the sealed copy, installing it first from the plain
// file beside the program when there is none. Throws LobbyError.
void server_profile_load(ServerProfile& profile);
// The same with the folder of the plain file given.
void server_profile_load(ServerProfile& profile, const std::string& install_folder);
// Clears local_relay, then parses and checks the profile JSON into lobby_url,
// relay_addr and discovery_key. Throws LobbyError.
void server_profile_parse(ServerProfile& profile, const std::string& json_text);
// True for "host:port": one colon, a host of 1..253 letters, digits, dots and
// hyphens, and a port of 1..65535.
bool host_port_valid(const std::string& text);
// The sealed copy's text (Base64, no line breaks) of `json_text` under the key
// in `key_path`, which is made when it is missing or unusable. Throws
// LobbyError "Windows could not protect the server profile".
std::string profile_protect(Crypt32Api& crypt32, const std::string& key_path, const std::string& json_text);
// The JSON a sealed copy holds. Throws LobbyError: "Reinstall the server
// profile on this Windows account" for a copy sealed under another key, a
// damaged one or a missing key; "Invalid encrypted server profile" for a text
// that is no sealed copy at all.
std::string profile_unprotect(Crypt32Api& crypt32, const std::string& key_path, const std::string& stored_text);
// The whole file; empty when it cannot be read. Throws LobbyError "Server
// profile too large" past kSmallTextFileLimit bytes.
std::string read_small_text_file(const std::string& path);
// The folder of the sealed copy and its key; empty when the user has none.
std::string server_profile_folder();
