// frontend/lobby: the online lobby client. Calls host/settings and the
// platform layer.
//
// What the menu sees of the lobby: one request at a time handed to the
// client's worker, and a copy of the view the worker publishes. The worker
// thread does every network exchange; the menu thread only takes the lock to
// hand over a request or copy the view.
//
// Start: lobby_client() builds the process's client and starts its worker on
// first use. Stop: at process exit the client is destroyed (the worker leaves
// a room it is in, then ends). No registers are hooked. State: the client
// (lobby_client.cpp); `lock` guards the request slot and the view, the rest is
// the worker's alone.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frontend/lobby/lobby_json.h"
#include "frontend/lobby/server_profile.h"
#include "frontend/lobby/service_tables.h"

// The start plan of an online session; `valid` tells the front end to boot.
// `session_key` authenticates the session's datagrams: it is handed on to the
// transport and never written to a log or a message.
struct SessionPlan {
    std::string role;
    std::string code;
    std::string relay;
    std::string names;
    std::string adventure_save;
    std::string relay_override;
    std::string player_palettes;
    std::string player_characters;
    std::string session_key;
    std::int32_t players = 0;
    std::int32_t slot = 0;
    bool valid = false;
};

struct LobbyChatLine {
    std::int32_t seq = 0;
    std::int32_t seat = 0;
    std::string display;
    std::string text;
};

struct LobbyView {
    std::string room;
    std::string message;
    std::string state;
    std::vector<std::string> members;
    std::vector<LobbyChatLine> chat;
    bool is_host = false;
    bool busy = false;
    bool removed = false;
    SessionPlan session;
};

enum LobbyRequestKind : std::int32_t {
    kLobbyNone = 0,
    kLobbyCreate = 1,
    kLobbyJoin = 2,
    kLobbyStart = 3,
    kLobbyLeave = 4,
    kLobbyChat = 5,
};

constexpr std::size_t kLobbyMembersLimit = 7;
constexpr std::size_t kLobbyChatLogLimit = 40;
constexpr int kLobbyPollMs = 400;

// The client's own side: what the worker keeps between exchanges. The chat log
// and the cursor belong to the client, not to a room.
struct LobbyRoomState {
    std::vector<LobbyChatLine> chat_log;  // oldest first, at most kLobbyChatLogLimit
    ServerProfile profile;
    std::string room;   // 6 bytes while in a room
    std::string token;  // 32 bytes while in a room
    std::string match;
    bool is_host = false;
    std::int32_t cursor = 0;
};

class LobbyClient {
public:
    // Starts the worker; throws std::system_error when it cannot.
    LobbyClient();
    // Leaves a room the worker is in, then ends the worker.
    ~LobbyClient();
    LobbyClient(const LobbyClient&) = delete;
    LobbyClient& operator=(const LobbyClient&) = delete;

    bool submit(int kind, const std::string& text, const std::string& save, const std::string& extra);
    LobbyView snapshot();

private:
    void run();
    void publish(const LobbyView& view);
    // The member text every room request carries.
    std::string room_fields() const;
    void serve(int kind, const std::string& text, const std::string& save, const std::string& extra);
    void poll();
    void fail(const std::string& text);
    JsonValue post(const std::string& action, const std::string& body);

    // The worker's alone.
    LobbyRoomState st_;
    bool profile_loaded_ = false;
    WinHttpApi* http_ = nullptr;

    std::mutex lock_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::int32_t pending_kind_ = 0;
    std::string pending_text_;
    std::string pending_save_;
    std::string pending_extra_;
    LobbyView view_;
    std::thread worker_;
};

// The process's client, built on first use.
LobbyClient& lobby_client();
// Hands the worker a request (1 create, 2 join, 3 start, 4 leave, 5 chat);
// false when one is still pending or the view is busy.
bool lobby_submit(int kind, const std::string& text, const std::string& save, const std::string& extra);
// A copy of the published view.
LobbyView lobby_snapshot();
