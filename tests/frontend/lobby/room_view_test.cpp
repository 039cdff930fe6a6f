// The room view of a poll reply and the start plan's checks, from replies
// written as the server sends them.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "frontend/lobby/room_view.h"
#include "frontend/profile/player_profile.h"
#include "host/startup/session.h"

namespace {

// Used for both the plan and the profile: a plan is accepted only when its relay equals the
// profile's, and a port that differs by one is already refused.
const char* const kRelay = "relay.test:41234";
// A session key in its accepted form, 64 lower-case hex digits.
const std::string kKey(64, 'c');

// A shared save text: "8000", then zeros, byte 65 = 3 and byte 66 = 2.
std::string good_save() {
    // Two hex digits stand for one byte: 8 digits for the tag and 128 zeros make 136 characters,
    // or 68 bytes.
    std::string save = "38303030" + std::string(136 - 8, '0');
    // Byte n sits at characters 2n and 2n + 1, so byte 65 is at 130 and 131 and byte 66 at 132 and
    // 133. Setting the odd index changes the low digit and leaves the high one zero.
    save[131] = '3';
    save[133] = '2';
    return save;
}

// The defaults form a plan that the parser accepts. A test changes the field it is about and
// leaves the others, so the failure text it gets belongs to that field.
struct Plan {
    std::string role = "child";
    std::string code = "AB12CD34";
    std::string relay = kRelay;
    std::string names = "Ann,Bob,Cy";
    int players = 3;
    int slot = 2;
    std::string type = "party";
    std::string save = good_save();
    std::string key = kKey;
    // One entry per player, separated by commas. An entry has eight parts between seven colons,
    // each part empty or six lower-case hex digits, and the number of entries must match players.
    std::string palettes = "ff0000:::::::,:::::::,00ff00:00ff00::::::";
    std::string characters = "0,1,3";

    // Writes the names the server uses, which differ from some fields here, such as session_type
    // for type. Text goes through json_quote so that a deliberately bad value still makes a
    // well-formed document and fails in the plan check, not in the JSON parser.
    std::string json() const {
        return "{\"role\":" + json_quote(role) + ",\"code\":" + json_quote(code) + ",\"relay\":" + json_quote(relay) +
               ",\"names\":" + json_quote(names) + ",\"players\":" + std::to_string(players) +
               ",\"slot\":" + std::to_string(slot) + ",\"session_type\":" + json_quote(type) +
               ",\"adventure_save\":" + json_quote(save) + ",\"session_key\":" + json_quote(key) +
               ",\"player_palettes\":" + json_quote(palettes) + ",\"player_characters\":" + json_quote(characters) +
               "}";
    }
};

ServerProfile profile_of_test() {
    ServerProfile p;
    p.relay_addr = kRelay;
    p.local_relay = "127.0.0.1:41234";
    return p;
}

// Gives the error text, or "" when the plan is accepted, so one comparison covers both outcomes.
std::string parse_failure(const Plan& plan) {
    try {
        lobby_parse_session(json_parse_document(plan.json()), profile_of_test());
    } catch (const LobbyError& e) {
        return e.what();
    }
    return "";
}

TEST(SessionPlan, AGoodPlanIsCopiedWhole) {
    const Plan plan;
    const SessionPlan s = lobby_parse_session(json_parse_document(plan.json()), profile_of_test());
    EXPECT_TRUE(s.valid);
    EXPECT_EQ(s.role, "child");
    EXPECT_EQ(s.code, "AB12CD34");
    EXPECT_EQ(s.relay, kRelay);
    EXPECT_EQ(s.names, "Ann,Bob,Cy");
    EXPECT_EQ(s.players, 3);
    EXPECT_EQ(s.slot, 2);
    EXPECT_EQ(s.adventure_save, good_save());
    EXPECT_EQ(s.session_key, kKey);
    // The override is taken from the profile's local_relay, not from the plan; the plan's own
    // relay is kept beside it unchanged.
    EXPECT_EQ(s.relay_override, "127.0.0.1:41234");
    EXPECT_EQ(s.player_palettes, plan.palettes);
    EXPECT_EQ(s.player_characters, "0,1,3");
}

TEST(SessionPlan, EachBadPlanGivesItsText) {
    struct Case {
        const char* what;
        // Works on the default plan in place. Some rows change several fields to leave one fault:
        // the row with one player also becomes a parent in slot 0, so that the count is what
        // fails.
        std::function<void(Plan&)> change;
        const char* text;
    };
    // The general text for a wrong role, slot, count, relay, type or code length. An
    // eight-character code in lower case has the right length and gets the room key text instead.
    const char* incompatible = "Lobby sent an incompatible session";
    // The rows also fix the order of checks. 513 colons or 33 zeros would fail the entry count
    // too, yet the plan text is expected, so length is tested first. A save of the wrong length or
    // tag asks for a server update, while a bad digit or byte value is called invalid; a 1 at
    // character 130 makes byte 65 read 0x13.
    const std::vector<Case> cases = {
        {"players 8", [](Plan& p) { p.players = 8; }, incompatible},
        {"players 1", [](Plan& p) { p.players = 1; p.slot = 0; p.role = "parent"; }, incompatible},
        {"a slot past players", [](Plan& p) { p.slot = 3; }, incompatible},
        {"a child in slot 0", [](Plan& p) { p.slot = 0; }, incompatible},
        {"a parent in slot 1", [](Plan& p) { p.role = "parent"; p.slot = 1; }, incompatible},
        {"another role", [](Plan& p) { p.role = "host"; }, incompatible},
        {"a relay that differs", [](Plan& p) { p.relay = "relay.test:41235"; }, incompatible},
        {"not a party", [](Plan& p) { p.type = "versus"; }, incompatible},
        {"a short code", [](Plan& p) { p.code = "AB12CD3"; }, incompatible},
        {"a bad room key", [](Plan& p) { p.code = "abcdefgh"; }, "Lobby sent an invalid room key"},
        {"long names", [](Plan& p) { p.names = std::string(1025, 'n'); }, "Lobby sent invalid player names"},
        {"a short shared save", [](Plan& p) { p.save.pop_back(); }, "Server needs the shared-save update"},
        {"another save tag", [](Plan& p) { p.save[1] = '9'; }, "Server needs the shared-save update"},
        {"an upper-case digit", [](Plan& p) { p.save[20] = 'A'; }, "Lobby sent an invalid shared save"},
        {"a bad byte 65", [](Plan& p) { p.save[131] = '4'; }, "Lobby sent an invalid shared save"},
        {"a bad byte 66", [](Plan& p) { p.save[133] = '3'; }, "Lobby sent an invalid shared save"},
        {"a high nibble in byte 65", [](Plan& p) { p.save[130] = '1'; }, "Lobby sent an invalid shared save"},
        {"no session key", [](Plan& p) { p.key = ""; }, "Lobby sent an invalid session key"},
        {"a short session key", [](Plan& p) { p.key.pop_back(); }, "Lobby sent an invalid session key"},
        {"an upper-case session key", [](Plan& p) { p.key[0] = 'C'; }, "Lobby sent an invalid session key"},
        {"long palettes", [](Plan& p) { p.palettes = std::string(513, ':'); }, "Invalid player appearance plan"},
        {"long characters", [](Plan& p) { p.characters = std::string(33, '0'); }, "Invalid player appearance plan"},
        {"two characters", [](Plan& p) { p.characters = "0,1"; }, "Invalid player character count"},
        {"a character four", [](Plan& p) { p.characters = "0,4,1"; }, "Invalid player character"},
        {"no comma", [](Plan& p) { p.characters = "0;1,3"; }, "Invalid player character"},
        {"two palette entries", [](Plan& p) { p.palettes = "::::::::,:::::::"; }, "Invalid player palette count"},
        {"seven parts", [](Plan& p) { p.palettes = ":::::::,::::::,:::::::"; }, "Invalid player palette parts"},
        {"five hex digits", [](Plan& p) { p.palettes = "ff000:::::::,:::::::,:::::::"; }, "Invalid player color"},
        {"upper-case colour", [](Plan& p) { p.palettes = "FF0000:::::::,:::::::,:::::::"; }, "Invalid player color"},
    };
    for (const Case& c : cases) {
        // Built anew for each row, so no change carries over into the next.
        Plan plan;
        c.change(plan);
        EXPECT_EQ(parse_failure(plan), c.text) << c.what;
    }
    // Appearance is optional: with both texts empty the count checks that refuse "0,1" for three
    // players do not apply.
    Plan bare;
    bare.palettes.clear();
    bare.characters.clear();
    EXPECT_EQ(parse_failure(bare), "") << "a plan without appearance";
}

TEST(SessionPlan, TheKeyNeverReachesAFailureText) {
    Plan plan;
    // 63 good digits and a final Z have the right length and fail on the last character, after the
    // parser has seen nearly all of the key. The text it throws can reach a screen or a log, so it
    // must not quote any of that.
    plan.key = std::string(63, 'd') + "Z";
    EXPECT_EQ(parse_failure(plan).find("ddd"), std::string::npos);
}

// Builds a reply with cursor 9 and match m1. The events are a ready-made list joined by commas;
// extra is put in just before the closing brace and must bring its own leading comma.
std::string poll_reply(const std::string& state, int members, const std::string& events, const std::string& extra = "") {
    std::string m;
    for (int i = 0; i < members; ++i) m += std::string(i ? "," : "") + "{\"display\":\"P" + std::to_string(i) + "\"}";
    return "{\"cursor\":9,\"view\":{\"state\":" + json_quote(state) + ",\"match\":\"m1\",\"members\":[" + m +
           "]},\"events\":[" + events + "]" + extra + "}";
}

// The sequence number is what tells a repeated line from a new one, so tests choose it freely and
// the seat stays 1.
std::string chat_event(int seq, const std::string& display, const std::string& text) {
    return "{\"kind\":\"chat\",\"seq\":" + std::to_string(seq) + ",\"seat\":1,\"display\":" + json_quote(display) +
           ",\"text\":" + json_quote(text) + "}";
}

// The cursor starts at 4, not the 9 of poll_reply, so a test can see whether an update moved it.
LobbyRoomState in_room() {
    LobbyRoomState st;
    st.room = "ROOM01";
    st.token = std::string(32, 't');
    st.cursor = 4;
    st.is_host = true;
    st.profile = profile_of_test();
    return st;
}

TEST(RoomView, AReplyWithoutAViewKeepsTheCursor) {
    LobbyRoomState st = in_room();
    st.match = "old";
    // An empty object is a valid reply. The match is cleared because no view names one, but the
    // cursor stays, and room and host flag in the view come from the kept state.
    const LobbyView v = lobby_room_update(st, json_parse_document("{}"));
    EXPECT_EQ(v.state, "");
    EXPECT_TRUE(v.members.empty());
    EXPECT_EQ(st.match, "");
    EXPECT_EQ(st.cursor, 4);
    EXPECT_EQ(v.room, "ROOM01");
    EXPECT_TRUE(v.is_host);
}

TEST(RoomView, MembersAtMostSeven) {
    LobbyRoomState st = in_room();
    const LobbyView v = lobby_room_update(st, json_parse_document(poll_reply("lobby", 7, "")));
    EXPECT_EQ(v.members.size(), 7u);
    // The last name proves that the members keep the order of the reply.
    EXPECT_EQ(v.members[6], "P6");
    EXPECT_EQ(st.cursor, 9);
    EXPECT_EQ(st.match, "m1");
    try {
        lobby_room_update(st, json_parse_document(poll_reply("lobby", 8, "")));
        ADD_FAILURE() << "eight members taken";
    } catch (const LobbyError& e) {
        EXPECT_STREQ(e.what(), "This server exceeds the seven-player limit");
    }
}

TEST(RoomView, ChatLinesOnceEachBoundedAndTheLast40Kept) {
    LobbyRoomState st = in_room();
    // Of these four events only the first may enter the log: the second has a name of 49
    // characters, the third a text of 201, and the fourth is not chat.
    const std::string events = chat_event(1, "Ann", "hi") + "," + chat_event(2, std::string(49, 'x'), "long name") +
                               "," + chat_event(3, "Bob", std::string(201, 'y')) + ",{\"kind\":\"join\",\"seq\":4}";
    lobby_room_update(st, json_parse_document(poll_reply("lobby", 1, events)));
    // The same sequence number arrives again, as when a reply is repeated, and must not add a
    // second line.
    lobby_room_update(st, json_parse_document(poll_reply("lobby", 1, chat_event(1, "Ann", "hi"))));
    ASSERT_EQ(st.chat_log.size(), 1u);
    EXPECT_EQ(st.chat_log[0].display, "Ann");
    EXPECT_EQ(st.chat_log[0].seat, 1);
    std::string many;
    // Sequence numbers 10 to 54 are 45 new lines. With the one already there that makes 46, and
    // keeping the last 40 leaves 15 to 54.
    for (int seq = 10; seq < 55; ++seq) many += std::string(seq > 10 ? "," : "") + chat_event(seq, "C", "n");
    const LobbyView v = lobby_room_update(st, json_parse_document(poll_reply("lobby", 1, many)));
    ASSERT_EQ(st.chat_log.size(), 40u);
    EXPECT_EQ(st.chat_log.front().seq, 15);
    EXPECT_EQ(st.chat_log.back().seq, 54);
    // The view carries the whole kept log, not just the lines new in this reply.
    EXPECT_EQ(v.chat.size(), 40u);
}

TEST(RoomView, ClosedRoomAndArming) {
    LobbyRoomState st = in_room();
    LobbyView v = lobby_room_update(st, json_parse_document(poll_reply("arming", 2, "")));
    EXPECT_EQ(v.message, "Preparing the shared game...");
    EXPECT_EQ(st.room, "ROOM01");
    // The same state goes on from arming to closed. Closing wipes the room and its token from the
    // kept state as well as from the view, so nothing is left to poll with.
    v = lobby_room_update(st, json_parse_document(poll_reply("closed", 0, "")));
    EXPECT_TRUE(v.removed);
    EXPECT_EQ(v.message, "The host closed the room");
    EXPECT_EQ(v.room, "");
    EXPECT_EQ(st.room, "");
    EXPECT_EQ(st.token, "");
}

TEST(RoomView, APlanInThePollIsCheckedAndABadOneFailsThePoll) {
    LobbyRoomState st = in_room();
    Plan plan;
    LobbyView v = lobby_room_update(st, json_parse_document(poll_reply("started", 3, "", ",\"plan\":" + plan.json())));
    EXPECT_TRUE(v.session.valid);
    plan.players = 8;
    // The first reply already moved the cursor to 9. Setting it back to 1 makes the 9 checked at
    // the end the work of the failing update.
    st.cursor = 1;
    try {
        lobby_room_update(st, json_parse_document(poll_reply("started", 3, "", ",\"plan\":" + plan.json())));
        ADD_FAILURE() << "a bad plan taken";
    } catch (const LobbyError& e) {
        EXPECT_STREQ(e.what(), "Lobby sent an incompatible session");
    }
    EXPECT_EQ(st.cursor, 9);  // taken before the failure
}

TEST(SharedSaveText, HexAndDecodeAreInverse) {
    std::uint8_t record[kSharedSaveBytes] = {'8', '0', '0', '0'};
    // The cast keeps the low eight bits: byte 4 is 4 * 37 = 148 = 0x94, the last two digits of the
    // prefix checked below. The varied values would show bytes swapped or dropped.
    for (std::size_t i = 4; i < kSharedSaveBytes; ++i) record[i] = static_cast<std::uint8_t>(i * 37);
    // The pattern would put 101 in byte 65 and 138 in byte 66, which the decoder refuses, so both
    // are overwritten with accepted values.
    record[65] = 3;
    record[66] = 2;
    const std::string text = shared_save_hex(record);
    EXPECT_EQ(text.size(), 136u);
    EXPECT_EQ(text.substr(0, 10), "3830303094");
    u8 back[kSharedSaveBytes];
    ASSERT_TRUE(shared_save_decode(text.c_str(), back));
    EXPECT_EQ(std::memcmp(back, record, kSharedSaveBytes), 0);
    // The decoder takes upper-case digits, although a plan from the lobby that contains them is
    // refused.
    std::string upper = text;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(shared_save_decode(upper.c_str(), back));
    record[65] = 4;
    // shared_save_hex writes the record without judging it; the refusal of byte 65 comes from the
    // decoder.
    EXPECT_FALSE(shared_save_decode(shared_save_hex(record).c_str(), back));
}

TEST(PalettePlan, EightPartsJoinedByColons) {
    PlayerProfile p;
    p.palettes[3][0] = "ff0000";
    p.palettes[3][7] = "00ff00";
    // Parts 1 to 6 are empty, which leaves seven colons in a row between the two colours.
    EXPECT_EQ(palette_plan_entry(p, 3), "ff0000:::::::00ff00");
    // A palette without colours still gives seven colons, not an empty text, because the plan
    // check counts eight parts in each entry.
    EXPECT_EQ(palette_plan_entry(p, 0), ":::::::");
}

}  // namespace
