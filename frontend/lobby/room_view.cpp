// The view of a room after one poll, and the check of the host's start plan.
#include "frontend/lobby/room_view.h"

#include <algorithm>

#include "frontend/profile/player_profile.h"

namespace {

// True for an empty text, so callers that need content check the size separately.
bool all_of(const std::string& text, bool (*ok)(char)) { return std::all_of(text.begin(), text.end(), ok); }
bool key_char(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// The pieces of `text` between separators (one piece for an empty text).
std::vector<std::string> split(const std::string& text, char separator) {
    // Starting with one piece keeps back() valid. Neighbouring separators give empty pieces:
    // "a::b" split at colons is "a", "" and "b".
    std::vector<std::string> out(1);
    for (char c : text) {
        if (c == separator)
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

// The kind is tested because other kinds also have a number: 0 for a missing member, 1 for true.
std::int32_t integer_or(const JsonValue& value, std::int32_t fallback) {
    return value.kind == kJsonInteger ? value.number : fallback;
}

}  // namespace

// Walks the reply without checking for missing parts: json_get gives the shared null value, whose
// item list is empty, so absent members or events just skip their loops.
LobbyView lobby_room_update(LobbyRoomState& client, const JsonValue& reply) {
    LobbyView view;
    view.room = client.room;
    view.is_host = client.is_host;
    const JsonValue& v = json_get(reply, "view");
    view.state = json_as_string(json_get(v, "state"));
    // A reply without a cursor keeps the old one, whereas a missing match empties client.match on
    // the next line.
    client.cursor = integer_or(json_get(reply, "cursor"), client.cursor);
    client.match = json_as_string(json_get(v, "match"));
    for (const JsonValue& member : json_get(v, "members").items) {
        view.members.push_back(json_as_string(json_get(member, "display")));
        // Thrown at the first name past the limit; the cursor and match set above stay changed.
        if (view.members.size() > kLobbyMembersLimit) throw LobbyError("This server exceeds the seven-player limit");
    }
    for (const JsonValue& e : json_get(reply, "events").items) {
        if (json_get(e, "kind").kind != kJsonString || json_get(e, "kind").text != "chat") continue;
        LobbyChatLine line;
        line.seq = integer_or(json_get(e, "seq"), 0);
        line.seat = integer_or(json_get(e, "seat"), 0);
        line.display = json_as_string(json_get(e, "display"));
        line.text = json_as_string(json_get(e, "text"));
        // Limits in bytes; a longer line is dropped whole, not shortened.
        if (line.display.size() > 48 || line.text.size() > 200) continue;
        // The sequence number identifies a line, so an event repeated by a later poll is not added
        // while its line is still in the log.
        const bool known = std::any_of(client.chat_log.begin(), client.chat_log.end(),
                                       [&](const LobbyChatLine& l) { return l.seq == line.seq; });
        if (!known) client.chat_log.push_back(line);
    }
    // Drops the oldest lines. The size test keeps the iterator arithmetic inside the vector.
    if (client.chat_log.size() > kLobbyChatLogLimit)
        client.chat_log.erase(client.chat_log.begin(), client.chat_log.end() - kLobbyChatLogLimit);
    view.chat = client.chat_log;
    // The view copied the room name at the start, so it has to be cleared there as well as in the
    // client.
    if (view.state == "closed") {
        client.room.clear();
        client.token.clear();
        view.room.clear();
        view.removed = true;
        view.message = "The host closed the room";
    }
    const JsonValue& plan = json_get(reply, "plan");
    // A refused plan throws, and the view built so far is lost with it.
    if (plan.kind == kJsonObject) view.session = lobby_parse_session(plan, client.profile);
    if (view.state == "arming") view.message = "Preparing the shared game...";
    return view;
}

bool session_plan_compatible(const SessionPlan& s, const std::string& relay_addr) {
    // Seat 0 belongs to the parent and the other seats to children, so a parent in seat 2 or a
    // child in seat 0 fails. With 3 players the seats are 0 to 2.
    return (s.role == "parent" || s.role == "child") && s.players >= 2 && s.players <= 7 && s.slot >= 0 &&
           s.slot < s.players && (s.role == "parent") == (s.slot == 0) && s.relay == relay_addr &&
           s.code.size() == 8;
}

// Relies on session_plan_compatible having passed: the code's length and the range of players are
// not checked again here.
void session_plan_check_fields(const SessionPlan& s) {
    if (!all_of(s.code, key_char)) throw LobbyError("Lobby sent an invalid room key");
    if (s.names.size() > 1024) throw LobbyError("Lobby sent invalid player names");
    const std::string& save = s.adventure_save;
    // 68 bytes make 136 digits; this size test also makes the fixed positions below valid.
    if (save.size() != kSharedSaveBytes * 2 || save.compare(0, 8, "38303030") != 0)
        throw LobbyError("Server needs the shared-save update");
    // Two digits make a byte, so positions 130 and 131 are byte 65, which may be 0 to 3, and 132
    // and 133 are byte 66, which may be 0 to 2.
    if (!all_of(save, lower_hex) || save[130] != '0' || save[131] < '0' || save[131] > '3' || save[132] != '0' ||
        save[133] < '0' || save[133] > '2')
        throw LobbyError("Lobby sent an invalid shared save");
    // The key of the session's datagrams; its text stays out of every message.
    if (s.session_key.size() != kSessionKeyDigits || !all_of(s.session_key, lower_hex))
        throw LobbyError("Lobby sent an invalid session key");
    if (s.player_palettes.size() > 512 || s.player_characters.size() > 32)
        throw LobbyError("Invalid player appearance plan");
    // Leaving out both texts is allowed. Giving only one fails the counts below, as an empty
    // palette text still splits into one entry and there are at least two players.
    if (s.player_palettes.empty() && s.player_characters.empty()) return;
    const std::string& chars = s.player_characters;
    // One digit per player with commas between: 3 players need 5 characters, such as "0,1,2".
    if (chars.size() != static_cast<std::size_t>(2 * s.players - 1)) throw LobbyError("Invalid player character count");
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const bool ok = i % 2 == 0 ? chars[i] >= '0' && chars[i] <= '3' : chars[i] == ',';
        if (!ok) throw LobbyError("Invalid player character");
    }
    const std::vector<std::string> entries = split(s.player_palettes, ',');
    if (entries.size() != static_cast<std::size_t>(s.players)) throw LobbyError("Invalid player palette count");
    for (const std::string& entry : entries) {
        // A colour may be empty, so seven colons alone make a valid entry of eight parts.
        const std::vector<std::string> parts = split(entry, ':');
        if (parts.size() != 8) throw LobbyError("Invalid player palette parts");
        for (const std::string& part : parts)
            if (!part.empty() && (part.size() != 6 || !all_of(part, lower_hex))) throw LobbyError("Invalid player color");
    }
}

SessionPlan lobby_parse_session(const JsonValue& plan, const ServerProfile& profile) {
    SessionPlan s;
    s.role = json_as_string(json_get(plan, "role"));
    s.code = json_as_string(json_get(plan, "code"));
    s.relay = json_as_string(json_get(plan, "relay"));
    s.names = json_as_string(json_get(plan, "names"));
    s.players = integer_or(json_get(plan, "players"), 0);
    // The fallback is -1 because 0 would pass for the parent's seat.
    s.slot = integer_or(json_get(plan, "slot"), -1);
    s.adventure_save = json_as_string(json_get(plan, "adventure_save"));
    s.session_key = json_as_string(json_get(plan, "session_key"));
    // Taken from the profile, where relay_verify_lobby left it, not from the plan.
    s.relay_override = profile.local_relay;
    s.player_palettes = json_as_string(json_get(plan, "player_palettes"));
    s.player_characters = json_as_string(json_get(plan, "player_characters"));
    const JsonValue& type = json_get(plan, "session_type");
    // Must come before session_plan_check_fields, which builds on the ranges tested here.
    if (!session_plan_compatible(s, profile.relay_addr) || type.kind != kJsonString || type.text != "party")
        throw LobbyError("Lobby sent an incompatible session");
    session_plan_check_fields(s);
    // Set last, so only a plan that passed every check is marked valid.
    s.valid = true;
    return s;
}

std::string shared_save_hex(const std::uint8_t record[kSharedSaveBytes]) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(kSharedSaveBytes * 2);
    for (std::size_t i = 0; i < kSharedSaveBytes; ++i) {
        // High half first, so byte i lands at digits 2i and 2i + 1, the positions
        // session_plan_check_fields reads.
        out += digits[record[i] >> 4];
        out += digits[record[i] & 15];
    }
    return out;
}

std::string palette_plan_entry(const PlayerProfile& profile, int character) {
    std::string out;
    for (int part = 0; part < 8; ++part) {
        if (part) out += ':';
        // The mask keeps the index within 0 to 3: 5 picks palette 1. Seven colons between eight
        // parts match the count the plan check wants.
        out += profile.palettes[character & 3][part];
    }
    return out;
}
