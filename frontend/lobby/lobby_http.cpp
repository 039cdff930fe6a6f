/*
 * Sends one JSON request to the lobby server by POST and returns the parsed reply, turning each
 * failure it detects into a LobbyError with a text fit for the menu. The request is set up on a
 * fresh libcurl handle and runs blocking on the caller's thread. During the transfer two callbacks
 * share one Reply: one gathers the body up to a limit, the other stops a stalled connection.
 * Afterwards the order of the checks decides which failure is reported.
 */
#include "frontend/lobby/lobby_http.h"

#include <chrono>
#include <string>
#include <string_view>

namespace {

// The first text is for a transfer that failed before any HTTP status arrived, the second for a
// request that could not even be set up.
const char* const kUnreachable = "Lobby unreachable - check connection";
const char* const kNoServer = "Could not reach lobby server";
// The request's one header line as it goes on the wire; libcurl ends each
// line itself, so it is handed over without its line end.
const std::string_view kJsonHeaderLine = "Content-Type: application/json\r\n";

// Lives on the stack of lobby_http_post for the whole transfer; both callbacks reach it through
// their user pointer.
struct Reply {
    std::string body;
    bool too_large = false;
    // When bytes last moved either way, and how many had by then.
    std::chrono::steady_clock::time_point last_moved = std::chrono::steady_clock::now();
    curl_off_t moved = 0;
};

// Ends a transfer that has moved nothing for the time-out: the wait for the
// connection, for the reply and for each piece of it each get that long.
int watch_progress(void* user, curl_off_t down_total, curl_off_t down_now, curl_off_t up_total, curl_off_t up_now) {
    (void)down_total;
    (void)up_total;
    Reply* reply = static_cast<Reply*>(user);
    const auto now = std::chrono::steady_clock::now();
    // Counts both directions together: 60 bytes sent and none received is 60, and 40 received
    // later make 100, which restarts the clock. A non-zero return makes libcurl abort the
    // transfer.
    if (down_now + up_now != reply->moved) {
        reply->moved = down_now + up_now;
        reply->last_moved = now;
        return 0;
    }
    return now - reply->last_moved >= std::chrono::milliseconds(kLobbyTimeoutMs) ? 1 : 0;
}

std::size_t take_body(char* data, std::size_t size, std::size_t count, void* user) {
    Reply* reply = static_cast<Reply*>(user);
    const std::size_t n = size * count;
    reply->body.append(data, n);
    // Tested after appending, so the body can pass the limit by one piece before the transfer
    // ends; a body of exactly the limit is accepted.
    if (reply->body.size() > kLobbyReplyLimit) {
        reply->too_large = true;
        return 0;  // ends the transfer
    }
    return n;
}

// The handles of one exchange, closed on every way out.
struct Exchange {
    // Held by reference, so the loaded library must outlive the exchange.
    WinHttpApi& api;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    explicit Exchange(WinHttpApi& a) : api(a) {}
    ~Exchange() {
        if (easy) api.easy_cleanup(easy);
        if (headers) api.slist_free_all(headers);
    }
};

bool url_usable(const std::string& url) {
    std::size_t host;
    if (url.rfind("https://", 0) == 0) host = 8;
    else if (url.rfind("http://", 0) == 0) host = 7;
    else return false;
    if (host >= url.size() || url[host] == '/' || url[host] == ':') return false;
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 32 || static_cast<unsigned char>(c) > 126) return false;
    return true;
}

}  // namespace

// Unknown codes come back unchanged, and LobbyClient::fail relies on that to recognise a removal
// from the room.
std::string lobby_error_text(const std::string& code) {
    if (code == "room_full") return "Room is full (7 players)";
    if (code == "no_such_room") return "Room not found - check the room code";
    if (code == "not_enough_players") return "Wait for at least one other player";
    if (code == "in_match") return "That room has already started";
    if (code.empty()) return "Lobby request refused";
    return code;
}

JsonValue lobby_http_post(WinHttpApi& winhttp, const ServerProfile& profile, const std::string& action,
                          const std::string& body) {
    if (!winhttp.complete()) throw LobbyError("Windows networking unavailable");
    const std::string url = profile.lobby_url + "/port/lobby/" + action;
    if (!url_usable(url)) throw LobbyError("Invalid relay profile");

    Exchange x(winhttp);
    x.easy = winhttp.easy_init();
    if (!x.easy) throw LobbyError(kNoServer);
    const std::string json_header(kJsonHeaderLine.substr(0, kJsonHeaderLine.size() - 2));
    x.headers = winhttp.slist_append(nullptr, json_header.c_str());
    // An "Expect:" line without a value stops libcurl from sending its own Expect header and
    // waiting for a 100 reply. A failed append leaves the first list intact, and x.headers still
    // owns it.
    curl_slist* with_expect = x.headers ? winhttp.slist_append(x.headers, "Expect:") : nullptr;
    if (!with_expect) throw LobbyError(kNoServer);
    x.headers = with_expect;

    Reply reply;
    CURL* e = x.easy;
    bool set = true;
    // After the first failure the remaining options are skipped. The option call is variadic, so
    // numbers need the exact type libcurl reads, hence 1L and the curl_off_t cast.
    auto opt = [&](CURLoption option, auto value) { set = set && winhttp.easy_setopt(e, option, value) == CURLE_OK; };
    opt(CURLOPT_URL, url.c_str());
    opt(CURLOPT_PROTOCOLS_STR, "http,https");
    opt(CURLOPT_USERAGENT, "VORNAX-Rozu/1");
    opt(CURLOPT_PROXY, "");
    opt(CURLOPT_NOSIGNAL, 1L);
    // A redirect is not followed; its status is not 200, so it ends as a failure.
    opt(CURLOPT_FOLLOWLOCATION, 0L);
    opt(CURLOPT_SSL_VERIFYPEER, 1L);
    opt(CURLOPT_SSL_VERIFYHOST, 2L);
    if (!winhttp.ca_file.empty()) opt(CURLOPT_CAINFO, winhttp.ca_file.c_str());
    opt(CURLOPT_CONNECTTIMEOUT_MS, kLobbyTimeoutMs);
    // Without this libcurl never calls the progress function, and a stalled transfer would not be
    // ended.
    opt(CURLOPT_NOPROGRESS, 0L);
    opt(CURLOPT_XFERINFOFUNCTION, &watch_progress);
    opt(CURLOPT_XFERINFODATA, static_cast<void*>(&reply));
    opt(CURLOPT_HTTPHEADER, x.headers);
    opt(CURLOPT_POST, 1L);
    // libcurl keeps only the pointer, so `body` must stay unchanged until the transfer is over;
    // the explicit size spares it from searching for a terminating zero.
    opt(CURLOPT_POSTFIELDS, body.data());
    opt(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    opt(CURLOPT_BUFFERSIZE, 4096L);
    opt(CURLOPT_WRITEFUNCTION, &take_body);
    opt(CURLOPT_WRITEDATA, static_cast<void*>(&reply));
    if (!set) throw LobbyError(kNoServer);

    const CURLcode done = winhttp.easy_perform(e);
    long status = 0;
    const bool have_status = winhttp.easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status > 0;
    // Comes first because the callback's early stop also makes `done` an error, which would
    // otherwise be reported as an interrupted connection.
    if (reply.too_large) throw LobbyError("Server response too large");
    if (done == CURLE_URL_MALFORMAT || done == CURLE_UNSUPPORTED_PROTOCOL) throw LobbyError("Invalid relay profile");
    if (done != CURLE_OK) throw LobbyError(have_status ? "Lobby connection interrupted" : kUnreachable);
    if (!have_status) throw LobbyError("Invalid server response");

    JsonValue parsed = json_parse_document(reply.body);
    // The body is parsed before the status is looked at, since a refusal carries its code there:
    // "room_full" becomes "Room is full (7 players)".
    if (status != 200) throw LobbyError(lobby_error_text(json_as_string(json_get(parsed, "error"))));
    return parsed;
}
