// The lobby's HTTPS requests against a server of the test's own on 127.0.0.1,
// its certificate made at test time and trusted only through the CA file.
#include <gtest/gtest.h>

#include <string>

#include "frontend/lobby/lobby_http.h"
#include "platform/env.h"
#include "tests/frontend/lobby/test_servers.h"
#include "tests/support/run_vornax.h"

using namespace lobby_test;

namespace {

// The certificate authorities and the servers of these tests, made once.
struct HttpsWorld {
    // Members are initialised in the order they are declared, so the folder must come before the
    // authorities written into it, and each authority before the certificates it signs.
    TempDir dir;
    Identity ca = make_authority(dir.path(), "lobby-test-ca");
    Identity other_ca = make_authority(dir.path(), "other-ca");
    Identity server = make_server_identity(dir.path(), "lobby", ca, "IP:127.0.0.1");
    // Names the right address but is signed by an authority the client is not told about, so the
    // signature alone is at fault.
    Identity foreign = make_server_identity(dir.path(), "foreign", other_ca, "IP:127.0.0.1");
    Identity wrong_name = make_server_identity(dir.path(), "wrong-name", ca, "DNS:lobby.invalid,IP:127.0.0.2");
    // A destructor's body runs before the members are destroyed, so the temporary folder still
    // exists while the identities are freed.
    ~HttpsWorld() {
        for (Identity* id : {&ca, &other_ca, &server, &foreign, &wrong_name}) free_identity(*id);
    }
};

HttpsWorld& world() {
    // Built at the first call and shared by the tests from then on, so the keys and certificates
    // are made once and not before the program's main has begun.
    static HttpsWorld w;
    return w;
}

// The HTTP table as the worker loads it, trusting the tests' authority.
WinHttpApi http_table() {
    // The variable is set just around the load: the table has to pick the CA file up there and
    // keep it, and no later load inherits it by accident.
    env_set("VORNAX_LOBBY_CA_FILE", world().ca.cert_file.c_str());
    WinHttpApi api = WinHttpApi::load();
    env_unset("VORNAX_LOBBY_CA_FILE");
    return api;
}

ScriptedReply reply(int status, const std::string& body) {
    ScriptedReply r;
    r.status = status;
    r.body = body;
    return r;
}

// Filled in by hand, so these tests need no installed or sealed profile.
ServerProfile profile_for(const std::string& url) {
    ServerProfile p;
    p.lobby_url = url;
    p.relay_addr = "127.0.0.1:9";
    return p;
}

// The failure text of a post, or "" when it succeeded.
std::string post_error(WinHttpApi& api, const ServerProfile& p, const std::string& action = "poll",
                       const std::string& body = "{}") {
    // Other exception types are not caught and fail the test. An empty error code from the server
    // still gives the text "Lobby request refused", so it is not mistaken for success.
    try {
        lobby_http_post(api, p, action, body);
    } catch (const LobbyError& e) {
        return e.what();
    }
    return "";
}

TEST(LobbyHttp, EachReplyGivesItsOutcome) {
    // The status decides between success and failure: a 200 with an "error" member is returned as
    // a normal reply, and an error status has its code looked up. The body is parsed in both
    // cases, hence "Invalid server response" for the 500 with "oops". At the size limit, 65534
    // letters and two quotes make 65536 bytes, which pass; one more letter is refused with the
    // text for size, not for syntax.
    const struct {
        const char* what;
        ScriptedReply reply;
        const char* outcome;
    } cases[] = {
        {"200 with a JSON body", reply(200, R"({"room":"ABCDEF"})"), ""},
        {"200 with a body that is not JSON", reply(200, "<html>"), "Invalid server response"},
        {"200 with an empty body", reply(200, ""), "Invalid server response"},
        {"404 no_such_room", reply(404, R"({"error":"no_such_room"})"), "Room not found - check the room code"},
        {"409 room_full", reply(409, R"({"error":"room_full"})"), "Room is full (7 players)"},
        {"400 not_enough_players", reply(400, R"({"error":"not_enough_players"})"), "Wait for at least one other player"},
        {"409 in_match", reply(409, R"({"error":"in_match"})"), "That room has already started"},
        {"500 with an empty object", reply(500, "{}"), "Lobby request refused"},
        {"500 with an empty code", reply(500, R"({"error":""})"), "Lobby request refused"},
        {"500 with a code that is no string", reply(500, R"({"error":7})"), "Lobby request refused"},
        {"403 kicked", reply(403, R"({"error":"kicked"})"), "kicked"},
        {"403 banned", reply(403, R"({"error":"banned"})"), "banned"},
        {"a 200 error member is not a failure", reply(200, R"({"error":"kicked"})"), ""},
        {"500 with a body that is not JSON", reply(500, "oops"), "Invalid server response"},
        {"a body of 65536 bytes", reply(200, "\"" + std::string(65534, 'x') + "\""), ""},
        {"a body of 65537 bytes", reply(200, "\"" + std::string(65535, 'x') + "\""), "Server response too large"},
        {"a body of a megabyte", reply(200, std::string(1 << 20, ' ')), "Server response too large"},
    };
    HttpServer server(&world().server);
    WinHttpApi api = http_table();
    for (const auto& c : cases) {
        // One server and one table serve all the rows, so a refused or oversized reply must not
        // spoil the next request.
        server.set_reply(c.reply);
        EXPECT_EQ(post_error(api, profile_for(server.base_url())), c.outcome) << c.what;
    }
    // One request for each row, 17 in all: a failed post is not repeated.
    EXPECT_EQ(server.requests().size(), std::size(cases));
}

TEST(LobbyHttp, ReturnsTheParsedReply) {
    HttpServer server(&world().server);
    WinHttpApi api = http_table();
    server.set_reply(reply(200, R"({"room":"QWERTY","token":"0123456789abcdef0123456789abcdef"})"));
    // From here on the local value hides the function of the same name, so the scripted reply has
    // to be set beforehand.
    const JsonValue reply = lobby_http_post(api, profile_for(server.base_url()), "create", R"({"v":5})");
    EXPECT_EQ(json_as_string(json_get(reply, "room")), "QWERTY");
    EXPECT_EQ(json_as_string(json_get(reply, "token")).size(), 32u);
}

TEST(LobbyHttp, SendsOnePostOfTheBodyToTheAction) {
    HttpServer server(&world().server);
    WinHttpApi api = http_table();
    server.set_reply(reply(200, "{}"));
    const std::string body = R"({"v":5,"room":"ABCDEF","token":"t","cursor":-1,"wait":0})";
    // Fatal, because the log is of no use if the post itself failed.
    ASSERT_EQ(post_error(api, profile_for(server.base_url()), "poll", body), "");
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].request_line, "POST /port/lobby/poll HTTP/1.1");
    EXPECT_EQ(seen[0].body, body);
    // Compares whole header lines, capitals and spacing included.
    auto has = [&](const std::string& line) {
        for (const std::string& h : seen[0].headers)
            if (h == line) return true;
        return false;
    };
    EXPECT_TRUE(has("Content-Type: application/json"));
    EXPECT_TRUE(has("User-Agent: VORNAX-Rozu/1"));
    EXPECT_TRUE(has("Content-Length: " + std::to_string(body.size())));
    // rfind with position 0 works as a "starts with" test: it gives 0 when the line begins with
    // "Expect:" and npos otherwise. Such a header would ask the server for an interim answer
    // before the body is sent.
    for (const std::string& h : seen[0].headers) EXPECT_NE(h.rfind("Expect:", 0), 0u) << h;
}

TEST(LobbyHttp, ARedirectIsNotFollowed) {
    HttpServer server(&world().server);
    WinHttpApi api = http_table();
    for (int status : {301, 302, 307, 308}) {
        ScriptedReply moved = reply(status, "{}");
        // Points back at the same server, so a redirect that was followed would show up in its log
        // as an extra request.
        moved.headers = {"Location: " + server.base_url() + "/elsewhere"};
        server.set_reply(moved);
        // Any redirect counts as a failed status, and the empty object carries no error code,
        // which gives the general text.
        EXPECT_EQ(post_error(api, profile_for(server.base_url())), "Lobby request refused") << status;
    }
    // Four statuses, four requests, and each of them to the original path.
    EXPECT_EQ(server.requests().size(), 4u);
    for (const SeenRequest& r : server.requests()) EXPECT_EQ(r.request_line, "POST /port/lobby/poll HTTP/1.1");
}

TEST(LobbyHttp, AServerThatStallsIsGivenUp) {
    HttpServer server(&world().server);
    WinHttpApi api = http_table();
    ScriptedReply silent;
    // The two stalls are told apart: silence before the reply reads as an unreachable lobby, while
    // a reply that stops partway through its body reads as an interrupted connection.
    silent.stall_before_reply = true;
    server.set_reply(silent);
    EXPECT_EQ(post_error(api, profile_for(server.base_url())), "Lobby unreachable - check connection");
    ScriptedReply halfway = reply(200, "{\"room\":");
    halfway.stall_in_body = true;
    server.set_reply(halfway);
    EXPECT_EQ(post_error(api, profile_for(server.base_url())), "Lobby connection interrupted");
}

TEST(LobbyHttp, ACertificateOfAnotherAuthorityIsRefused) {
    HttpServer server(&world().foreign);
    WinHttpApi api = http_table();
    server.set_reply(reply(200, "{}"));
    EXPECT_EQ(post_error(api, profile_for(server.base_url())), "Lobby unreachable - check connection");
    // The log is empty because the certificate is checked during the TLS handshake, before the
    // request and the token in its body would be sent.
    EXPECT_TRUE(server.requests().empty());
}

TEST(LobbyHttp, ACertificateForAnotherHostIsRefused) {
    // The signature is acceptable here, so this shows that the host name is checked as well as the
    // authority.
    HttpServer server(&world().wrong_name);
    WinHttpApi api = http_table();
    server.set_reply(reply(200, "{}"));
    EXPECT_EQ(post_error(api, profile_for(server.base_url())), "Lobby unreachable - check connection");
    EXPECT_TRUE(server.requests().empty());
}

TEST(LobbyHttp, WithoutTheCaFileTheTestAuthorityIsNotTrusted) {
    HttpServer server(&world().server);
    // Clears the variable first, so that a value set outside the tests cannot make the authority
    // trusted. The server is the same one that the other tests reach successfully.
    env_unset("VORNAX_LOBBY_CA_FILE");
    WinHttpApi api = WinHttpApi::load();
    server.set_reply(reply(200, "{}"));
    EXPECT_EQ(post_error(api, profile_for(server.base_url())), "Lobby unreachable - check connection");
    EXPECT_TRUE(server.requests().empty());
}

TEST(LobbyHttp, ALocalPlainServerIsReachedWithoutTls) {
    // No identity means a server without TLS, whose base URL the client has to accept as it is.
    HttpServer server(nullptr);
    WinHttpApi api = http_table();
    server.set_reply(reply(200, R"({"ok":true})"));
    EXPECT_EQ(post_error(api, profile_for(server.base_url())), "");
    ASSERT_EQ(server.requests().size(), 1u);
    // The same plain server named with https fails the handshake.
    EXPECT_EQ(post_error(api, profile_for("https://127.0.0.1:" + std::to_string(server.port()))),
              "Lobby unreachable - check connection");
}

TEST(LobbyHttp, NothingListeningIsUnreachable) {
    WinHttpApi api = http_table();
    // A port without a listener gives the same text as a failed handshake, so the player sees one
    // message for both.
    EXPECT_EQ(post_error(api, profile_for("https://127.0.0.1:" + std::to_string(closed_port()))),
              "Lobby unreachable - check connection");
}

TEST(LobbyHttp, AUrlOfAnotherSchemeIsRefusedBeforeAnythingIsSent) {
    WinHttpApi api = http_table();
    // Besides foreign schemes this covers an empty address, a scheme with no host and a host with
    // no scheme. The text differs from "Lobby unreachable", which shows that the address is turned
    // down before a connection is tried.
    for (const char* url : {"ftp://127.0.0.1:21", "file:///etc", "", "https://", "127.0.0.1:80"})
        EXPECT_EQ(post_error(api, profile_for(url)), "Invalid relay profile") << url;
}

TEST(LobbyHttp, AMissingEntryPointIsReportedByTheRequest) {
    HttpServer server(&world().server);
    server.set_reply(reply(200, "{}"));
    // No library at all: nothing fails before the first request.
    WinHttpApi none = WinHttpApi::load("libvornax-no-such-library.so");
    // A failed load throws nothing; it leaves a table that reports itself as not loaded, and the
    // error comes with the first post.
    EXPECT_FALSE(none.library.loaded());
    EXPECT_EQ(post_error(none, profile_for(server.base_url())), "Windows networking unavailable");
    // One entry point blanked in a loaded table.
    WinHttpApi api = http_table();
    ASSERT_TRUE(api.complete());
    // One missing function is enough to refuse the request, and the empty log below shows that the
    // table is checked before anything is sent, not when the function is first needed.
    api.easy_getinfo = nullptr;
    EXPECT_EQ(post_error(api, profile_for(server.base_url())), "Windows networking unavailable");
    EXPECT_TRUE(server.requests().empty());
}

TEST(LobbyHttp, ErrorCodesBecomeTheirTexts) {
    const struct {
        const char* code;
        const char* text;
    } cases[] = {
        {"room_full", "Room is full (7 players)"},
        {"no_such_room", "Room not found - check the room code"},
        {"not_enough_players", "Wait for at least one other player"},
        {"in_match", "That room has already started"},
        {"", "Lobby request refused"},
        {"not_a_member", "not_a_member"},
        {"ROOM_FULL", "ROOM_FULL"},
    };
    // Codes are matched exactly, so "ROOM_FULL" is not known and passes through unchanged like
    // "not_a_member". This is what lets the client recognise "kicked" by its bare code.
    for (const auto& c : cases) EXPECT_EQ(lobby_error_text(c.code), c.text) << c.code;
}

}  // namespace
