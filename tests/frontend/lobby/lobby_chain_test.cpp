// The lobby's road from an installed profile to an answered request, as the
// worker takes it: the profile installed and sealed, the lobby's address taken
// from the relay's signed answer, then the request posted over HTTPS to it.
#include <gtest/gtest.h>

#include <string>

#include "frontend/lobby/lobby_http.h"
#include "frontend/lobby/relay_discovery.h"
#include "frontend/lobby/server_profile.h"
#include "platform/env.h"
#include "tests/frontend/lobby/test_servers.h"
#include "tests/support/run_vornax.h"

namespace {

TEST(LobbyChain, AnInstalledProfileFindsTheLobbyThroughTheRelayAndPostsToIt) {
    TempDir dir;
    TempDir config;
    TempDir install;
    const std::string saved_config = env_get("XDG_CONFIG_HOME") ? env_get("XDG_CONFIG_HOME") : "";
    env_set("XDG_CONFIG_HOME", config.path().c_str());

    lobby_test::Identity ca = lobby_test::make_authority(dir.path(), "chain-ca");
    lobby_test::Identity cert = lobby_test::make_server_identity(dir.path(), "chain-lobby", ca, "IP:127.0.0.1");
    lobby_test::HttpServer lobby(&cert);
    lobby_test::ScriptedReply created;
    created.body = R"({"room":"ABCDEF","token":"0123456789abcdef0123456789abcdef"})";
    lobby.set_reply(created);
    lobby_test::UdpRelay relay;
    ASSERT_TRUE(relay.bound());
    lobby_test::RelayAnswer answer;
    answer.payload = "{\"lobby_url\":\"" + lobby.base_url() + "/\"}";
    relay.set_answers({answer});

    install.write("server-profile.json", "{\"relay_addr\":\"" + relay.address() + "\",\"discovery_key\":\"" +
                                             lobby_test::key_blob_base64(lobby_test::test_rsa_key(0)) + "\"}");
    ServerProfile profile;
    server_profile_load(profile, install.path());
    EXPECT_EQ(profile.lobby_url, "");

    WinsockApi winsock = WinsockApi::load();
    relay_verify_lobby(winsock, profile, true);
    EXPECT_EQ(profile.lobby_url, lobby.base_url());
    EXPECT_EQ(relay.requests().size(), 1u);

    env_set("VORNAX_LOBBY_CA_FILE", ca.cert_file.c_str());
    WinHttpApi http = WinHttpApi::load();
    env_unset("VORNAX_LOBBY_CA_FILE");
    const std::string body = "{\"v\":5,\"nick\":" + json_quote("Ann \"A\"") + ",\"pre_ok\":true}";
    const JsonValue reply = lobby_http_post(http, profile, "create", body);
    EXPECT_EQ(json_as_string(json_get(reply, "room")), "ABCDEF");
    ASSERT_EQ(lobby.requests().size(), 1u);
    EXPECT_EQ(lobby.requests()[0].request_line, "POST /port/lobby/create HTTP/1.1");
    EXPECT_EQ(lobby.requests()[0].body, R"({"v":5,"nick":"Ann \"A\"","pre_ok":true})");

    // The discovered address lives in memory only: the sealed copy still names none.
    ServerProfile again;
    server_profile_load(again, install.path());
    EXPECT_EQ(again.lobby_url, "");
    EXPECT_EQ(again.relay_addr, relay.address());

    lobby_test::free_identity(cert);
    lobby_test::free_identity(ca);
    env_set("XDG_CONFIG_HOME", saved_config.c_str());
}

}  // namespace
