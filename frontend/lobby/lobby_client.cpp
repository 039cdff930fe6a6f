// The lobby client: the menu's request slot and published view, and the worker
// thread that does every exchange with the lobby server.
#include "frontend/lobby/lobby_client.h"

#include <chrono>
#include <exception>

#include "frontend/lobby/lobby_http.h"
#include "frontend/lobby/relay_discovery.h"
#include "frontend/lobby/room_view.h"

namespace {

// A failure of a request the worker carries out.
std::string failure_text(const std::exception& e) { return e.what(); }

// Matched against the exact failure text, so these codes must travel from the server's reply
// through lobby_error_text and LobbyError without rewording.
bool removal_code(const std::string& text) { return text == "kicked" || text == "banned" || text == "not_a_member"; }

// The crypto library starts on the thread that makes the client, before its
// worker: the library's own clean-up at exit then comes after the client's,
// so the worker has ended, and the library has freed what the worker's
// thread held, before the library shuts down.
void crypto_library_start() {
    Crypt32Api crypto = Crypt32Api::load();
    unsigned char byte = 0;
    if (crypto.random_bytes) crypto.random_bytes(&byte, 1);
}

}  // namespace

// The comma expression finishes the crypto start before the thread exists. worker_ is the last
// member declared, so the lock, the condition variable and the request slot are all constructed
// before run() touches them; moving worker_ up in the class would break that.
LobbyClient::LobbyClient() : worker_((crypto_library_start(), [this] { run(); })) {}

// Setting stop_ under the lock keeps the wake-up from falling between the worker's test of the
// condition and its sleep. The join lets an exchange already under way finish, and then the leave
// request of run(), so destruction can take as long as those do.
LobbyClient::~LobbyClient() {
    {
        std::lock_guard<std::mutex> g(lock_);
        stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

// Called from the menu's thread; returns at once and leaves the exchange to run(). False means
// nothing was stored and the caller has to try again later.
bool LobbyClient::submit(int kind, const std::string& text, const std::string& save, const std::string& extra) {
    {
        std::lock_guard<std::mutex> g(lock_);
        // Both tests count: a background poll that was already running may publish over the busy
        // view, and then the filled slot is what still refuses a second request.
        if (pending_kind_ != 0 || view_.busy) return false;
        pending_kind_ = kind;
        pending_text_ = text;
        pending_save_ = save;
        pending_extra_ = extra;
        view_.busy = true;
        view_.message = kind == kLobbyChat ? "Sending..." : "Connecting to lobby...";
    }
    wake_.notify_all();
    return true;
}

LobbyView LobbyClient::snapshot() {
    std::lock_guard<std::mutex> g(lock_);
    return view_;
}

// Replaces the whole view, busy flag and message included, so a caller that wants to keep earlier
// content starts from snapshot().
void LobbyClient::publish(const LobbyView& view) {
    std::lock_guard<std::mutex> g(lock_);
    view_ = view;
}

// Gives members without the enclosing braces, so callers can add more, as in "{" + room_fields() +
// ",\"text\":...}".
std::string LobbyClient::room_fields() const {
    return "\"v\":5,\"room\":" + json_quote(st_.room) + ",\"token\":" + json_quote(st_.token);
}

// Usable only on the worker while run() is active, because http_ points to a local of run().
// Failures arrive as exceptions.
JsonValue LobbyClient::post(const std::string& action, const std::string& body) {
    return lobby_http_post(*http_, st_.profile, action, body);
}

void LobbyClient::run() {
    WinHttpApi http = WinHttpApi::load();
    http_ = &http;
    for (;;) {
        int kind = 0;
        std::string text, save, extra;
        {
            std::unique_lock<std::mutex> g(lock_);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLobbyPollMs);
            // Returns early for a stop or a request; otherwise it times out after kLobbyPollMs
            // with kind still 0, which serve() turns into a plain poll.
            wake_.wait_until(g, deadline, [this] { return stop_ || pending_kind_ != 0; });
            if (stop_) break;
            kind = pending_kind_;
            text = pending_text_;
            save = pending_save_;
            extra = pending_extra_;
            // Frees the slot while the lock is still held. The lock is then released for the whole
            // exchange, so the menu can go on copying the view.
            pending_kind_ = 0;
        }
        if (kind == 0 && st_.room.empty()) continue;
        try {
            // The flag is set only after the load returned, so a load that throws is tried again
            // with the next request.
            if (!profile_loaded_) {
                server_profile_load(st_.profile);
                profile_loaded_ = true;
            }
            serve(kind, text, save, extra);
        } catch (const std::exception& e) {
            fail(failure_text(e));
        }
    }
    // Shutdown: a room the client is still in is left.
    if (profile_loaded_ && !st_.room.empty()) {
        // An exception leaving the thread's function would end the process, so a failed farewell
        // is dropped.
        try {
            post("leave", "{" + room_fields() + "}");
        } catch (const std::exception&) {
        }
    }
    http_ = nullptr;
}

// Carries out one request on the worker. Each path that returns normally has to end in a publish
// that clears the busy state; a path that throws gets there through fail().
void LobbyClient::serve(int kind, const std::string& text, const std::string& save, const std::string& extra) {
    switch (kind) {
    case kLobbyCreate:
    case kLobbyJoin: {
        if (!st_.room.empty()) throw LobbyError("Leave the current room first");
        {
            WinsockApi winsock = WinsockApi::load();
            relay_verify_lobby(winsock, st_.profile, true);
        }
        st_.is_host = kind == kLobbyCreate;
        // The text is "code|nick": "ABC123|Ann" gives code "ABC123" and nick "Ann". Without a bar
        // the whole text serves as both, and creating a room uses only the nick.
        const std::size_t bar = text.find('|');
        const std::string nick = bar == std::string::npos ? text : text.substr(bar + 1);
        const std::string code = bar == std::string::npos ? text : text.substr(0, bar);
        // `extra` is spliced in as raw JSON, so it must be empty or start with a comma followed by
        // complete members.
        std::string body = "{\"v\":5,\"nick\":" + json_quote(nick) + ",\"pre_ok\":true" + extra;
        if (kind == kLobbyCreate) {
            body += ",\"session_type\":\"party\"";
            if (!save.empty()) body += ",\"adventure_save\":" + json_quote(save);
        } else {
            body += ",\"room\":" + json_quote(code);
        }
        body += "}";
        const JsonValue reply = post(kind == kLobbyCreate ? "create" : "join", body);
        std::string room = json_as_string(json_get(reply, "room"));
        std::string token = json_as_string(json_get(reply, "token"));
        // Both values are checked before either is stored, because a non-empty st_.room is what
        // marks the client as being in a room.
        if (room.size() != 6 || token.size() != 32) throw LobbyError("Lobby sent an invalid room");
        st_.room = std::move(room);
        st_.token = std::move(token);
        if (st_.is_host) post("params", "{" + room_fields() + ",\"map\":1,\"win_mode\":\"time\",\"match_players\":7}");
        poll();
        return;
    }
    case kLobbyStart:
        post("start", "{" + room_fields() + "}");
        poll();
        return;
    case kLobbyChat:
        if (st_.room.empty()) {
            // Nothing to send to; the view must still leave its busy state, or
            // the menu could never hand over another request.
            LobbyView view = snapshot();
            view.busy = false;
            view.message.clear();
            publish(view);
            return;
        }
        post("chat", "{" + room_fields() + ",\"text\":" + json_quote(text) + "}");
        poll();
        return;
    case kLobbyLeave:
        if (!st_.room.empty()) {
            // Leaving succeeds locally even when the server cannot be told; the room is forgotten
            // and an empty view published either way.
            try {
                post("leave", "{" + room_fields() + "}");
            } catch (const std::exception&) {
            }
        }
        st_.room.clear();
        st_.token.clear();
        publish(LobbyView{});
        return;
    default: poll(); return;
    }
}

void LobbyClient::poll() {
    if (st_.room.empty()) return;
    const JsonValue reply =
        post("poll", "{" + room_fields() + ",\"cursor\":" + std::to_string(st_.cursor) + ",\"wait\":0}");
    // The update also changes st_, so the match tested next may have come with this very reply.
    LobbyView view = lobby_room_update(st_, reply);
    if (view.state == "arming" && !st_.match.empty())
        post("ready", "{" + room_fields() + ",\"match\":" + json_quote(st_.match) + "}");
    // Comes after the ready request: if that one throws, this view is not published and fail()
    // builds on the previous one.
    publish(view);
}

void LobbyClient::fail(const std::string& text) {
    // Starting from the last view keeps the members and chat on screen while the message reports
    // the failure.
    LobbyView view = snapshot();
    view.room = st_.room;
    view.is_host = st_.is_host;
    view.busy = false;
    view.message = text;
    publish(view);
    if (removal_code(text)) {
        st_.room.clear();
        st_.token.clear();
        view.room.clear();
        view.removed = true;
        view.message = "You were removed from the room.";
        publish(view);
        return;
    }
    // Still inside the handler of run(), so nothing may escape from here; a failed check is
    // dropped and the next poll simply tries again.
    if (!st_.room.empty() && !st_.profile.discovery_key.empty()) {
        // A changed lobby address is picked up here.
        try {
            WinsockApi winsock = WinsockApi::load();
            relay_verify_lobby(winsock, st_.profile, true);
        } catch (const std::exception&) {
        }
    }
}

LobbyClient& lobby_client() {
    // Construction of a function-local static is thread-safe, so simultaneous first calls still
    // start a single worker.
    static LobbyClient client;
    return client;
}

bool lobby_submit(int kind, const std::string& text, const std::string& save, const std::string& extra) {
    return lobby_client().submit(kind, text, save, extra);
}

LobbyView lobby_snapshot() { return lobby_client().snapshot(); }
