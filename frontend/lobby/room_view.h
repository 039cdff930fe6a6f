// frontend/lobby: the room view of one poll and the start plan of an online
// session, with the text forms that travel inside the plan (the shared save as
// hex text and the players' palette plan).
//
// Stateless; what a poll changes lives in the client's LobbyRoomState. Lobby
// worker thread (palette_plan_entry and shared_save_hex: any thread).
#pragma once

#include <cstdint>
#include <string>

#include "frontend/lobby/lobby_client.h"
#include "frontend/lobby/lobby_json.h"

struct PlayerProfile;

constexpr std::size_t kSharedSaveBytes = 68;
constexpr std::size_t kSessionKeyDigits = 64;

// The view of one poll reply; updates the state's cursor, match and chat log,
// and clears its room and token when the host closed the room. Throws
// LobbyError with the menu's text; what it took before the failure stays.
LobbyView lobby_room_update(LobbyRoomState& client, const JsonValue& reply);
// Checks and copies a start plan. Throws LobbyError.
SessionPlan lobby_parse_session(const JsonValue& plan, const ServerProfile& profile);
// The plan's role, seat, player count, relay (against `relay_addr`) and code
// length agree.
bool session_plan_compatible(const SessionPlan& plan, const std::string& relay_addr);
// The checks of the plan's other fields, in the order the parse makes them.
// Throws LobbyError.
void session_plan_check_fields(const SessionPlan& plan);
// The 68-byte record as 136 lower-case hex digits.
std::string shared_save_hex(const std::uint8_t record[kSharedSaveBytes]);
// The character's (0-3) eight colour texts of the profile joined by colons.
std::string palette_plan_entry(const PlayerProfile& profile, int character);
