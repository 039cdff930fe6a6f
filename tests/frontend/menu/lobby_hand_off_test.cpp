// The lobby's start plan on its way from a poll to the boot: the menu holds a
// plan that passes its checks again and the boot code reads it through
// lobby_session(); a damaged plan, whoever sent it, is refused with its text
// in one line and nothing of it is held.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "frontend/lobby/lobby_error.h"
#include "frontend/lobby/room_view.h"
#include "frontend/menu/lobby_hand_off.h"
#include "frontend/menu/rozu_menu.h"
#include "host/startup/session.h"
#include "host/startup/session_services.h"
#include "platform/env.h"
#include "tests/frontend/menu/lobby_hand_off_menu.h"

namespace {

// Both the profile's relay and the plan's, so an unchanged plan names the relay the player has
// set.
const char* const kRelay = "127.0.0.1:47000";
// 64 lower-case hex digits; the damaged plans below break the length or the case.
const std::string kKey = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// "8000", zeros, then byte 65 = 1 and byte 66 = 2.
std::string good_save() {
    // Two hex digits per byte: 38303030 spells "8000" and 64 zero bytes follow, 68 bytes or 136
    // digits in all. Byte n sits at digits 2n and 2n + 1, so index 131 is the low digit of byte 65
    // and 133 that of byte 66.
    std::string save = "38303030" + std::string(128, '0');
    save[131] = '1';
    save[133] = '2';
    return save;
}

// A plan as the lobby's poll hands it over, parsed from the server's text.
SessionPlan parsed_plan(const std::string& role, int slot) {
    ServerProfile profile;
    profile.relay_addr = kRelay;
    // Two players throughout: names, characters and palettes each have two entries parted by a
    // comma. A palette is eight colours parted by seven colons, any of which may be empty; here
    // only Bob's first colour is set.
    const std::string text = "{\"role\":\"" + role + "\",\"code\":\"RQ7Z2K0P\",\"relay\":\"" + kRelay +
                             "\",\"names\":\"Ann,Bob\",\"players\":2,\"slot\":" + std::to_string(slot) +
                             ",\"session_type\":\"party\",\"adventure_save\":\"" + good_save() +
                             "\",\"session_key\":\"" + kKey +
                             "\",\"player_palettes\":\":::::::,ff0000:::::::\",\"player_characters\":\"1,2\"}";
    return lobby_parse_session(json_parse_document(text), profile);
}

// The session variables and the two the hand-off adds, as they were.
class SavedEnv {
public:
    // Make one before anything calls session_env_reset(), since it can only bring back the values
    // it finds at that moment.
    SavedEnv() {
        for (const char* name : kSessionVariables) names_.push_back(name);
        for (const char* name : {"VORNAX_BOOT_FILE", "VORNAX_SKIP_MENU", "VORNAX_NETMODE", "VORNAX_SAVE_PATH",
                                 "VORNAX_LOCAL_PALETTES"})
            names_.push_back(name);
        // A name that is not set gets no entry in kept_, which is how the destructor tells it from
        // one set to an empty text.
        for (const std::string& name : names_)
            if (const char* v = env_get(name.c_str())) kept_[name] = v;
    }
    ~SavedEnv() {
        // Variables that did not exist are removed again, not set to empty, so a later test meets
        // the environment exactly as it was.
        for (const std::string& name : names_) {
            auto it = kept_.find(name);
            if (it == kept_.end())
                env_unset(name.c_str());
            else
                env_set(name.c_str(), it->second.c_str());
        }
    }

private:
    std::vector<std::string> names_;
    std::map<std::string, std::string> kept_;
};

// Both the held session and the menu's state are global, so they are cleared on both sides of each
// test: no plan is left from before and none is left behind.
class LobbyHandOff : public testing::Test {
protected:
    void SetUp() override {
        frontend_session_reset_for_test();
        hand_off_menu_reset();
    }
    void TearDown() override {
        frontend_session_reset_for_test();
        hand_off_menu_reset();
    }
};

std::string env_or_none(const char* name) {
    const char* v = env_get(name);
    // Tells a missing variable from an empty one, and keeps a null pointer out of the string.
    return v ? v : "(unset)";
}

// Follows one plan the whole way: parsed from text, passed to the menu's step, held, read back
// through lobby_session(), then turned into environment variables by session_env_reset().
TEST_F(LobbyHandOff, AJoinersPlanReachesTheBootCodeAndItsEnvironment) {
    SavedEnv saved;
    // Both numbers differ from what the plan holds for seat 1, so the checks below can tell the
    // menu's choice from the lobby's data.
    hand_off_menu_choose(2, 3);
    LobbyView view;
    view.room = "QWERTY";
    view.session = parsed_plan("child", 1);
    ASSERT_TRUE(view.session.valid);
    // The step answers 3 for a joiner's plan, 2 for a host's and 0 when there is nothing to boot;
    // the same number is then given to session_env_reset().
    EXPECT_EQ(frontend_lobby_view_step(view, 0), 3);

    const LobbySession& held = lobby_session();
    ASSERT_TRUE(held.valid);
    EXPECT_EQ(held.role, "child");
    // The code comes from the plan, not from view.room, which is QWERTY here.
    EXPECT_EQ(held.room_code, "RQ7Z2K0P");
    EXPECT_EQ(held.relay, kRelay);
    EXPECT_EQ(held.session_key, kKey);
    EXPECT_EQ(held.player_count, 2);
    EXPECT_EQ(held.own_slot, 1);
    EXPECT_FALSE(held.use_own_relay);
    EXPECT_EQ(frontend_chosen_save_file(), 2);
    EXPECT_EQ(frontend_chosen_character(), 3);

    session_env_reset(3);
    EXPECT_EQ(session_boot_kind(), 2);
    EXPECT_EQ(env_or_none("VORNAX_COMMS_ROLE"), "child");
    EXPECT_EQ(env_or_none("VORNAX_COMMS_SLOT"), "1");
    EXPECT_EQ(env_or_none("VORNAX_COMMS_CODE"), "RQ7Z2K0P");
    EXPECT_EQ(env_or_none("VORNAX_COMMS_RELAY"), kRelay);
    EXPECT_EQ(env_or_none("VORNAX_COMMS_KEY"), kKey);
    EXPECT_EQ(env_or_none("VORNAX_VS_PLAYERS"), "2");
    EXPECT_EQ(env_or_none("VORNAX_VS_NAMES"), "Ann,Bob");
    // The character chosen in the menu, although the plan lists 2 for this seat.
    EXPECT_EQ(env_or_none("VORNAX_CHARACTER"), "3");
    EXPECT_EQ(env_or_none("VORNAX_SHARED_SAVE"), good_save());
    // A joiner gets 0 although slot 2 was chosen in the menu; the host's test below expects its
    // chosen slot 1.
    EXPECT_EQ(env_or_none("VORNAX_SHARED_SAVE_SLOT"), "0");
    EXPECT_EQ(env_or_none("VORNAX_PLAYER_CHARACTERS"), "1,2");
}

TEST_F(LobbyHandOff, TheHostsPlanBootsAsTheHostWithItsSaveSlot) {
    SavedEnv saved;
    hand_off_menu_choose(1, 0);
    LobbyView view;
    view.room = "QWERTY";
    view.is_host = true;
    view.session = parsed_plan("parent", 0);
    // Same address as the plan's relay but another port. An override on a different address is
    // refused, as the "foreign own relay" case shows.
    view.session.relay_override = "127.0.0.1:41234";
    EXPECT_EQ(frontend_lobby_view_step(view, 0), 2);
    EXPECT_TRUE(lobby_session().use_own_relay);
    session_env_reset(2);
    EXPECT_EQ(env_or_none("VORNAX_COMMS_ROLE"), "parent");
    EXPECT_EQ(env_or_none("VORNAX_COMMS_BIND_ANY"), "1");
    // The override takes the place of the plan's own relay, which ended in 47000.
    EXPECT_EQ(env_or_none("VORNAX_COMMS_RELAY"), "127.0.0.1:41234");
    EXPECT_EQ(env_or_none("VORNAX_SHARED_SAVE_SLOT"), "1");
    // The host gets no slot variable at all, not even a 0; only the child's plan sets one.
    EXPECT_EQ(env_or_none("VORNAX_COMMS_SLOT"), "(unset)");
}

TEST_F(LobbyHandOff, EachDamagedFieldIsRefusedWithItsText) {
    // One way to spoil a good plan and the exact text it must be refused with. The lambdas capture
    // nothing, so they fit a plain function pointer.
    struct Case {
        const char* what;
        void (*damage)(SessionPlan&);
        const char* text;
    };
    // Each case starts from a good child plan in seat 1 of 2 and harms one field. Some texts also
    // fix the order of the checks: with eight players the two-entry lists no longer match either,
    // yet the refusal must be about the session. A new check placed earlier can change which text
    // comes out.
    const Case cases[] = {
        {"not marked valid", [](SessionPlan& p) { p.valid = false; }, "Invalid online startup plan"},
        {"an unknown role", [](SessionPlan& p) { p.role = "boss"; }, "Lobby sent an incompatible session"},
        {"one player", [](SessionPlan& p) { p.players = 1; }, "Lobby sent an incompatible session"},
        {"eight players", [](SessionPlan& p) { p.players = 8; }, "Lobby sent an incompatible session"},
        {"a seat past the players", [](SessionPlan& p) { p.slot = 2; }, "Lobby sent an incompatible session"},
        {"a negative seat", [](SessionPlan& p) { p.slot = -1; }, "Lobby sent an incompatible session"},
        {"a child in seat 0", [](SessionPlan& p) { p.slot = 0; }, "Lobby sent an incompatible session"},
        {"a relay without a port", [](SessionPlan& p) { p.relay = "127.0.0.1"; }, "Lobby sent an incompatible session"},
        {"a relay port of 0", [](SessionPlan& p) { p.relay = "127.0.0.1:0"; }, "Lobby sent an incompatible session"},
        {"a relay with two colons", [](SessionPlan& p) { p.relay = "a:1:2"; }, "Lobby sent an incompatible session"},
        {"a foreign own relay", [](SessionPlan& p) { p.relay_override = "10.0.0.9:41234"; },
         "Lobby sent an incompatible session"},
        {"a code of 7 bytes", [](SessionPlan& p) { p.code = "RQ7Z2K0"; }, "Lobby sent an incompatible session"},
        {"a lower-case code", [](SessionPlan& p) { p.code = "rq7z2k0p"; }, "Lobby sent an invalid room key"},
        {"names of 1025 bytes", [](SessionPlan& p) { p.names.assign(1025, 'n'); }, "Lobby sent invalid player names"},
        {"a line feed in the names", [](SessionPlan& p) { p.names = "Ann\nBob"; }, "Lobby sent invalid player names"},
        {"a short save", [](SessionPlan& p) { p.adventure_save.pop_back(); }, "Server needs the shared-save update"},
        {"an upper-case save digit", [](SessionPlan& p) { p.adventure_save[20] = 'A'; },
         "Lobby sent an invalid shared save"},
        {"a save character of 4", [](SessionPlan& p) { p.adventure_save[131] = '4'; },
         "Lobby sent an invalid shared save"},
        {"a short key", [](SessionPlan& p) { p.session_key.pop_back(); }, "Lobby sent an invalid session key"},
        {"an upper-case key", [](SessionPlan& p) { p.session_key[0] = 'A'; }, "Lobby sent an invalid session key"},
        {"no key", [](SessionPlan& p) { p.session_key.clear(); }, "Lobby sent an invalid session key"},
        {"palettes of 513 bytes", [](SessionPlan& p) { p.player_palettes.assign(513, ':'); },
         "Invalid player appearance plan"},
        {"a character of 4", [](SessionPlan& p) { p.player_characters = "1,4"; }, "Invalid player character"},
        {"three characters", [](SessionPlan& p) { p.player_characters = "1,2,3"; }, "Invalid player character count"},
        {"one palette entry", [](SessionPlan& p) { p.player_palettes = ":::::::"; }, "Invalid player palette count"},
        {"a colour of five digits", [](SessionPlan& p) { p.player_palettes = ":::::::,ff000:::::::"; },
         "Invalid player color"},
    };
    for (const Case& c : cases) {
        // SetUp runs once for the whole test, not per case, so the state is cleared here by hand;
        // otherwise one case's status text could satisfy the next.
        frontend_session_reset_for_test();
        hand_off_menu_reset();
        LobbyView view;
        view.room = "QWERTY";
        view.session = parsed_plan("child", 1);
        // Set before the damage is done, so that only the first case ends up not valid.
        view.session.valid = true;
        c.damage(view.session);
        // As the menu meets it: no boot, the text on the status line (a plan
        // not marked valid is no plan to the menu).
        hand_off_menu_open_lobby();
        EXPECT_EQ(frontend_lobby_view_step(view, 0), 0) << c.what;
        // The case that clears the valid mark is left out here; its text is checked through the
        // exception below.
        if (view.session.valid) EXPECT_EQ(hand_off_menu_status(), c.text) << c.what;
        EXPECT_FALSE(lobby_session().valid) << c.what;
        try {
            lobby_session_from_plan(view.session);
            // Reached only when the call did not throw, that is, when the damaged plan was
            // accepted.
            ADD_FAILURE() << c.what << " was taken";
        } catch (const LobbyError& e) {
            EXPECT_STREQ(e.what(), c.text) << c.what;
        }
        // Nothing of it reaches a boot.
        SavedEnv saved;
        // With no session held, a joiner's boot has nothing to build on and must throw. The saved
        // environment is restored at the end of each pass, so a partly written one cannot reach
        // the next case.
        EXPECT_THROW(session_env_reset(3), std::invalid_argument) << c.what;
    }
}

// The refusal must also drop the plan held before it: a boot afterwards must not start with the
// older session.
TEST_F(LobbyHandOff, ARefusedPlanAfterAGoodOneLeavesNothingHeld) {
    SessionPlan good = parsed_plan("child", 1);
    // The second argument may be null when the caller does not want the reason.
    ASSERT_TRUE(frontend_hold_session(good, nullptr));
    ASSERT_TRUE(lobby_session().valid);
    SessionPlan bad = good;
    bad.code = "rq7z2k0p";
    // The refusal also prints a line; it is captured and dropped here, as the next test is the one
    // that checks it.
    testing::internal::CaptureStderr();
    std::string why;
    EXPECT_FALSE(frontend_hold_session(bad, &why));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(why, "Lobby sent an invalid room key");
    EXPECT_FALSE(lobby_session().valid);
}

TEST_F(LobbyHandOff, ARefusalIsOneLinePerPlanAndNeverShowsTheKey) {
    SessionPlan bad = parsed_plan("child", 1);
    bad.player_characters = "1,4";
    // A copy that still has the bad character and gets a bad key as well. The expected text names
    // the key, so the key is checked before the characters.
    SessionPlan other = bad;
    other.session_key[5] = 'Z';
    testing::internal::CaptureStderr();
    // Stands for a lobby that offers the same plan frame after frame: five refusals, one printed
    // line. A different plan prints again, once for its two calls.
    for (int frame = 0; frame < 5; ++frame) frontend_hold_session(bad, nullptr);
    frontend_hold_session(other, nullptr);
    frontend_hold_session(other, nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "[coop-menu] session plan refused: Invalid player character\n"
              "[coop-menu] session plan refused: Lobby sent an invalid session key\n");
    // Looks for the first 16 digits only, so printing just the beginning of the key would fail as
    // well.
    EXPECT_EQ(err.find(kKey.substr(0, 16)), std::string::npos);
}

}  // namespace
