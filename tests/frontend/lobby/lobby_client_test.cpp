// The lobby client and its worker against the tests' own HTTPS lobby with
// scripted replies: the whole road from create to a start plan, the request
// slot, removal, a chat with no room, and the leave at shutdown. The client is
// the real one, with the installed server profile and the real requests.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "frontend/lobby/lobby_client.h"
#include "frontend/lobby/server_profile.h"
#include "platform/env.h"
#include "tests/frontend/lobby/test_servers.h"
#include "tests/support/run_vornax.h"

namespace {

// Drives a real LobbyClient through submit and watches the views its worker publishes, while a
// local HTTPS server plays the lobby. A test scripts replies by action name, submits a request,
// waits for a view that meets a condition, and then reads the server's request log to see what was
// sent and in which order. The worker polls by itself once it is in a room, so the replies a test
// depends on have to be scripted before the step that leads to them. The fixture must have the
// profile sealed and the CA file named before the client is first made.
const std::string kRoomReply = R"({"room":"QX7R2B","token":"0123456789abcdef0123456789abcdef"})";
const std::string kPlanKey(64, 'e');

// The outer object stays open until extra has been added, so extra must be empty or start with a
// comma; its fields land beside "view" and "events". Each reply built here carries cursor 3, which
// the client is expected to send back in its next poll.
std::string lobby_poll(const std::string& state, const std::string& extra = "") {
    return R"({"cursor":3,"view":{"state":")" + state + R"(","match":"m7","members":[{"display":"Ann"},{"display":"Bob"}]},"events":[{"kind":"chat","seq":1,"seat":0,"display":"Ann","text":"hello"}])" +
           extra + "}";
}

// The relay is a parameter because the client compares it with the one in its installed profile;
// passing another address makes an otherwise good plan unacceptable. The save is 136 characters
// long, 8 in front and 128 zeros of which one is changed.
std::string plan_json(const std::string& relay) {
    std::string save = "38303030" + std::string(128, '0');
    save[131] = '1';
    return R"({"role":"parent","code":"K3Y9ABCD","relay":")" + relay +
           R"(","names":"Ann,Bob","players":2,"slot":0,"session_type":"party","adventure_save":")" + save +
           R"(","session_key":")" + kPlanKey +
           R"(","player_palettes":"ff0000:::::::,:::::::","player_characters":"0,3"})";
}

lobby_test::ScriptedReply scripted(const std::string& body, int status = 200) {
    lobby_test::ScriptedReply r;
    r.status = status;
    r.body = body;
    return r;
}

// The action of a request ("POST /port/lobby/<action> HTTP/1.1").
std::string action_of(const lobby_test::SeenRequest& r) {
    // Takes the last space first and searches for the slash backwards from there, so the slash in
    // "HTTP/1.1" is not found. In "POST /port/lobby/create HTTP/1.1" the space is at 23 and the
    // slash at 16, so 6 characters from 17 on give "create".
    const std::size_t space = r.request_line.rfind(' ');
    const std::size_t slash = r.request_line.rfind('/', space);
    return r.request_line.substr(slash + 1, space - slash - 1);
}

class LobbyWorker : public ::testing::Test {
protected:
    // The order matters. The config folder is redirected first so that the sealed profile lands in
    // the temporary one, and the server is started before the profile is written because the
    // profile needs its address.
    void SetUp() override {
        saved_config_ = env_get("XDG_CONFIG_HOME") ? env_get("XDG_CONFIG_HOME") : "";
        env_set("XDG_CONFIG_HOME", config_.path().c_str());
        ca_ = lobby_test::make_authority(certs_.path(), "worker-ca");
        cert_ = lobby_test::make_server_identity(certs_.path(), "worker-lobby", ca_, "IP:127.0.0.1");
        lobby_ = std::make_unique<lobby_test::HttpServer>(&cert_);
        // The general reply, for actions whose answer a test does not care about, such as params
        // or start.
        lobby_->set_reply(scripted("{}"));
        install_.write("server-profile.json", "{\"lobby_url\":\"" + lobby_->base_url() + "\",\"relay_addr\":\"" +
                                                  relay_ + "\"}");
        ServerProfile installed;
        server_profile_load(installed, install_.path());  // sealed where the worker reads it
        // Stays set for the client's whole life, as the client is made later, on first use.
        env_set("VORNAX_LOBBY_CA_FILE", ca_.cert_file.c_str());
    }
    void TearDown() override {
        // The client goes first: when it is in a room its destruction posts a leave, which needs
        // the server, the CA file and the certificates still in place.
        client_.reset();
        lobby_.reset();
        env_unset("VORNAX_LOBBY_CA_FILE");
        env_set("XDG_CONFIG_HOME", saved_config_.c_str());
        lobby_test::free_identity(cert_);
        lobby_test::free_identity(ca_);
    }

    // Made on first use, so after SetUp has prepared the environment. A call after client_.reset()
    // would start a fresh client, which is why the shutdown tests do not call it again.
    LobbyClient& client() {
        if (!client_) client_ = std::make_unique<LobbyClient>();
        return *client_;
    }
    // The first published view that satisfies `done`; fails the test when none
    // comes within a generous bound (the worker's exchanges are all local).
    LobbyView wait_view(const std::function<bool(const LobbyView&)>& done) {
        // 3000 rounds of 10 ms give about 30 seconds. The view is sampled, so one that is replaced
        // within a round can be missed; wait for states that last.
        for (int i = 0; i < 3000; ++i) {
            LobbyView v = client().snapshot();
            if (done(v)) return v;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "the worker never published the view waited for";
        // Returns the latest view even after a failure, so the caller's own checks still run and
        // show what the worker was at.
        return client().snapshot();
    }
    bool seen(const std::string& action) {
        for (const auto& r : lobby_->requests())
            if (action_of(r) == action) return true;
        return false;
    }
    void wait_seen(const std::string& action) {
        for (int i = 0; i < 3000 && !seen(action); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // A fatal check leaves this helper but not the test that called it, so the test goes on
        // after a failure here.
        ASSERT_TRUE(seen(action)) << action;
    }
    LobbyView enter_room() {
        lobby_->script("create", {scripted(kRoomReply)});
        lobby_->script("poll", {scripted(lobby_poll("lobby"))});
        // The text is "room|nick"; a create ignores the part before the bar. The check is not
        // fatal because ASSERT macros cannot be used in a function that returns a value.
        EXPECT_TRUE(client().submit(kLobbyCreate, "x|Ann", "", ",\"character\":0"));
        // Asks for a room and a free request slot, not for a poll result, so the state and members
        // may not have arrived yet.
        return wait_view([](const LobbyView& v) { return !v.busy && !v.room.empty(); });
    }

    TempDir config_, install_, certs_;
    std::string saved_config_;
    // Goes into both the installed profile and the good plan, which have to agree for the plan to
    // be taken.
    std::string relay_ = "relay.test:41234";
    lobby_test::Identity ca_, cert_;
    std::unique_ptr<lobby_test::HttpServer> lobby_;
    std::unique_ptr<LobbyClient> client_;
};

TEST_F(LobbyWorker, CreatePollParamsArmingReadyStartGivesThePlan) {
    std::string save = "38303030" + std::string(128, 'a');
    lobby_->script("create", {scripted(kRoomReply)});
    lobby_->script("poll", {scripted(lobby_poll("lobby"))});
    // The last argument is a run of ready-made JSON members with a leading comma; it is put into
    // the request body as it stands, right after "pre_ok".
    ASSERT_TRUE(client().submit(kLobbyCreate, "ignored|Ann \"A\"", save, ",\"player_id\":\"p1\""));
    LobbyView v = wait_view([](const LobbyView& v) { return v.state == "lobby"; });
    EXPECT_EQ(v.room, "QX7R2B");
    EXPECT_TRUE(v.is_host);
    EXPECT_FALSE(v.busy);
    ASSERT_EQ(v.members.size(), 2u);
    ASSERT_EQ(v.chat.size(), 1u);
    EXPECT_EQ(v.chat[0].text, "hello");

    ASSERT_TRUE(client().submit(kLobbyStart, "", "", ""));
    // Waits until the server has the start before scripting what follows; otherwise a poll sent
    // before the start could use up the "arming" reply.
    wait_seen("start");
    // Two polls in a row: the first makes the client answer "ready", the second brings the plan.
    lobby_->script("poll", {scripted(lobby_poll("arming")), scripted(lobby_poll("started", ",\"plan\":" + plan_json(relay_)))});
    v = wait_view([](const LobbyView& v) { return v.session.valid; });
    EXPECT_EQ(v.session.role, "parent");
    EXPECT_EQ(v.session.code, "K3Y9ABCD");
    EXPECT_EQ(v.session.relay, relay_);
    EXPECT_EQ(v.session.names, "Ann,Bob");
    EXPECT_EQ(v.session.players, 2);
    EXPECT_EQ(v.session.slot, 0);
    EXPECT_EQ(v.session.session_key, kPlanKey);
    EXPECT_EQ(v.session.player_palettes, "ff0000:::::::,:::::::");
    EXPECT_EQ(v.session.player_characters, "0,3");
    EXPECT_EQ(v.session.relay_override, "");
    EXPECT_EQ(v.session.adventure_save.substr(0, 8), "38303030");

    const auto requests = lobby_->requests();
    // Guards the fixed indexes 0 to 2 below. Later requests are searched for by action, since the
    // number of polls around the start depends on timing.
    ASSERT_GE(requests.size(), 6u);
    EXPECT_EQ(action_of(requests[0]), "create");
    EXPECT_EQ(requests[0].body, "{\"v\":5,\"nick\":\"Ann \\\"A\\\"\",\"pre_ok\":true,\"player_id\":\"p1\","
                                "\"session_type\":\"party\",\"adventure_save\":\"" + save + "\"}");
    const std::string fields = "\"v\":5,\"room\":\"QX7R2B\",\"token\":\"0123456789abcdef0123456789abcdef\"";
    EXPECT_EQ(action_of(requests[1]), "params");
    EXPECT_EQ(requests[1].body, "{" + fields + ",\"map\":1,\"win_mode\":\"time\",\"match_players\":7}");
    EXPECT_EQ(action_of(requests[2]), "poll");
    // The first poll starts from cursor 0, as no reply has given one yet.
    EXPECT_EQ(requests[2].body, "{" + fields + ",\"cursor\":0,\"wait\":0}");
    std::vector<std::string> after_start;
    bool started = false;
    for (const auto& r : requests) {
        if (action_of(r) == "start") {
            started = true;
            EXPECT_EQ(r.body, "{" + fields + "}");
        } else if (started) {
            after_start.push_back(action_of(r));
        }
    }
    // Polls carry the cursor the last reply gave; "ready" follows the poll that saw "arming".
    std::size_t ready_at = 0;
    for (std::size_t i = 0; i < requests.size(); ++i)
        if (action_of(requests[i]) == "ready") ready_at = i;
    // Index 0 is the create, so 0 can stand for "no ready was sent".
    ASSERT_GT(ready_at, 0u);
    // The match name is taken from the view of the "arming" poll, so the server can tell which
    // match the player is ready for.
    EXPECT_EQ(requests[ready_at].body, "{" + fields + ",\"match\":\"m7\"}");
    EXPECT_EQ(action_of(requests[ready_at - 1]), "poll");
    EXPECT_EQ(requests[ready_at - 1].body, "{" + fields + ",\"cursor\":3,\"wait\":0}");
}

TEST_F(LobbyWorker, ABadPlanIsTheMessageAndTheRoomStays) {
    enter_room();
    // The plan differs from the accepted one just in its relay, which is not the profile's.
    lobby_->script("poll", {scripted(lobby_poll("started", ",\"plan\":" + plan_json("other.test:1")))});
    const LobbyView v = wait_view([](const LobbyView& v) { return v.message == "Lobby sent an incompatible session"; });
    EXPECT_EQ(v.room, "QX7R2B");
    EXPECT_FALSE(v.session.valid);
    EXPECT_FALSE(v.busy);
}

TEST_F(LobbyWorker, AChatWithNoRoomLeavesTheLobbyFreeForTheNextRequest) {
    ASSERT_TRUE(client().submit(kLobbyChat, "anyone?", "", ""));
    // submit marks the view busy before it returns, so this cannot be satisfied by the view from
    // before the request.
    const LobbyView v = wait_view([](const LobbyView& v) { return !v.busy; });
    EXPECT_EQ(v.room, "");
    EXPECT_TRUE(lobby_->requests().empty());
    lobby_->script("create", {scripted(kRoomReply)});
    ASSERT_TRUE(client().submit(kLobbyCreate, "|Ann", "", ""));
    EXPECT_EQ(wait_view([](const LobbyView& v) { return !v.room.empty(); }).room, "QX7R2B");
}

TEST_F(LobbyWorker, OneRequestAtATime) {
    // The lobby holds the first request's reply back, so that it is surely
    // still under way when the second comes.
    lobby_test::ScriptedReply stalled = scripted(kRoomReply);
    // Without a room in hand the client does not poll, so the stalled create is the one exchange
    // under way.
    stalled.stall_before_reply = true;
    lobby_->script("create", {stalled});
    ASSERT_TRUE(client().submit(kLobbyCreate, "|Ann", "", ""));
    // The join is refused outright and not queued: the log still holds one request after the
    // create has ended.
    EXPECT_FALSE(client().submit(kLobbyJoin, "QX7R2B|Bea", "", "")) << "a second request while one is under way";
    wait_view([](const LobbyView& v) { return !v.busy; });
    const auto requests = lobby_->requests();
    ASSERT_EQ(requests.size(), 1u) << "the refused join was sent";
    EXPECT_EQ(action_of(requests[0]), "create");
}

TEST_F(LobbyWorker, BusyViewSaysWhatIsUnderWay) {
    lobby_test::ScriptedReply stalled = scripted(kRoomReply);
    stalled.stall_before_reply = true;
    lobby_->script("create", {stalled});
    ASSERT_TRUE(client().submit(kLobbyCreate, "|Ann", "", ""));
    // Read with no wait: the busy view has to be in place by the time submit returns, not when the
    // worker picks the request up.
    EXPECT_EQ(client().snapshot().message, "Connecting to lobby...");
    EXPECT_TRUE(client().snapshot().busy);
    wait_seen("create");
    EXPECT_FALSE(client().submit(kLobbyLeave, "", "", "")) << "taken while the view was busy";
    const LobbyView v = wait_view([](const LobbyView& v) { return !v.busy; });
    EXPECT_EQ(v.message, "Lobby unreachable - check connection") << "the stalled reply times out";
}

TEST_F(LobbyWorker, KickedRemovesTheClientFromTheRoom) {
    enter_room();
    // The HTTP layer passes the code "kicked" on unchanged, and the client turns it into the
    // sentence shown to the player.
    lobby_->script("poll", {scripted(R"({"error":"kicked"})", 403)});
    const LobbyView v = wait_view([](const LobbyView& v) { return v.removed; });
    EXPECT_EQ(v.message, "You were removed from the room.");
    EXPECT_EQ(v.room, "");
    // In no room, the worker no longer polls: a leave is answered without the server.
    const std::size_t before = lobby_->requests().size();
    ASSERT_TRUE(client().submit(kLobbyLeave, "", "", ""));
    // The leave also clears the removed flag, so the player can start afresh.
    wait_view([](const LobbyView& v) { return !v.busy && !v.removed; });
    EXPECT_EQ(lobby_->requests().size(), before);
}

TEST_F(LobbyWorker, OtherErrorsKeepTheRoom) {
    enter_room();
    // Unlike "kicked", this error leaves the client in its room and polling, so the second reply
    // is fetched without any new request.
    lobby_->script("poll", {scripted(R"({"error":"no_such_room"})", 404), scripted(lobby_poll("lobby"))});
    const LobbyView v = wait_view([](const LobbyView& v) { return v.message == "Room not found - check the room code"; });
    EXPECT_EQ(v.room, "QX7R2B");
    EXPECT_FALSE(v.removed);
    EXPECT_EQ(wait_view([](const LobbyView& v) { return v.state == "lobby"; }).room, "QX7R2B");
}

TEST_F(LobbyWorker, CreateInARoomAndABadRoomReply) {
    enter_room();
    // submit takes the join because the slot is free; it is the worker that then refuses it, as
    // the client is already in a room.
    ASSERT_TRUE(client().submit(kLobbyJoin, "ABCDEF|Ann", "", ""));
    LobbyView v = wait_view([](const LobbyView& v) { return v.message == "Leave the current room first"; });
    EXPECT_EQ(v.room, "QX7R2B");
    ASSERT_TRUE(client().submit(kLobbyLeave, "", "", ""));
    v = wait_view([](const LobbyView& v) { return !v.busy; });
    EXPECT_EQ(v.room, "");
    EXPECT_TRUE(seen("leave"));
    // The token is well formed, so the five-letter room code alone makes the reply invalid; the
    // room must stay empty rather than be half taken over.
    lobby_->script("join", {scripted(R"({"room":"SHORT","token":"0123456789abcdef0123456789abcdef"})")});
    ASSERT_TRUE(client().submit(kLobbyJoin, "ABCDEF|Ann", "", ""));
    v = wait_view([](const LobbyView& v) { return !v.busy; });
    EXPECT_EQ(v.message, "Lobby sent an invalid room");
    EXPECT_EQ(v.room, "");
    const auto requests = lobby_->requests();
    // The join can be looked up as the last request because a client without a room sends no polls
    // after it.
    EXPECT_EQ(requests.back().body, R"({"v":5,"nick":"Ann","pre_ok":true,"room":"ABCDEF"})");
}

TEST_F(LobbyWorker, ShutdownInARoomPostsLeave) {
    enter_room();
    // The destructor has to see the leave through before it returns, since the log is read
    // straight away.
    client_.reset();
    const auto requests = lobby_->requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(action_of(requests.back()), "leave");
    EXPECT_EQ(requests.back().body,
              R"({"v":5,"room":"QX7R2B","token":"0123456789abcdef0123456789abcdef"})");
}

TEST_F(LobbyWorker, NoRequestAndNoRoomMeansNoExchange) {
    // Making the client is enough to start its worker; nothing is submitted.
    client();
    std::this_thread::sleep_for(std::chrono::milliseconds(900));  // two of the worker's waits
    client_.reset();
    EXPECT_TRUE(lobby_->requests().empty());
}

}  // namespace
