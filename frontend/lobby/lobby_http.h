// frontend/lobby: the lobby server's HTTPS requests: one POST of a small JSON
// object per action, a JSON object back.
//
// Every call opens and closes its own connection: no cookies, no reuse. The
// server's certificate is always checked against the certificate authorities
// of the HTTP table (peer and host name), redirects are never followed, each
// stage waits at most 2000 ms, and a reply body is cut off as soon as it grows
// past 65536 bytes. Lobby worker thread only.
#pragma once

#include <string>

#include "frontend/lobby/lobby_error.h"
#include "frontend/lobby/lobby_json.h"
#include "frontend/lobby/server_profile.h"
#include "frontend/lobby/service_tables.h"

constexpr long kLobbyTimeoutMs = 2000;
constexpr std::size_t kLobbyReplyLimit = 65536;

// Posts `body` to the profile's lobby URL + "/port/lobby/" + action and
// returns the parsed reply of an exchange answered with status 200. Throws
// LobbyError with the text the menu shows for every other outcome.
JsonValue lobby_http_post(WinHttpApi& winhttp, const ServerProfile& profile, const std::string& action,
                          const std::string& body);
// The message a refused request shows for the reply's "error" code.
std::string lobby_error_text(const std::string& code);
