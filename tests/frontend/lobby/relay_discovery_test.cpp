// Relay discovery against a UDP relay of the test's own that signs its
// answers with a test key made at test time.
#include <gtest/gtest.h>

#include <string>

#include "frontend/lobby/relay_discovery.h"
#include "tests/frontend/lobby/test_servers.h"

using namespace lobby_test;

namespace {

// The trailing slash matters: the profile's rules strip it, so a stored lobby without it shows
// that the signed text was parsed under those rules and not copied raw.
const char* const kSignedLobby = R"({"lobby_url":"https://lobby.example:8443/"})";

// The starting values are markers. A lobby still at the profile's own URL means no answer was
// taken, and a local_relay still reading "stale" means nothing cleared it. The key is the public
// half of test key 0, so an answer signed with test key 1 has to fail.
ServerProfile discovery_profile(const std::string& relay_addr) {
    ServerProfile p;
    p.lobby_url = "https://profile.example";
    p.relay_addr = relay_addr;
    p.discovery_key = key_blob_base64(test_rsa_key(0));
    p.local_relay = "stale";
    return p;
}

// Sets the payload alone and leaves the other RelayAnswer fields at their defaults. The refusal
// cases each start from this accepted answer and change one thing, so the change accounts for the
// refusal.
RelayAnswer signed_answer(const std::string& payload = kSignedLobby) {
    RelayAnswer a;
    a.payload = payload;
    return a;
}

TEST(RelayDiscovery, TheTestKeyBlobHasTheLengthTheProfileTakes) {
    // The key blob is 276 bytes, and Base64 turns each 3 bytes into 4 characters: 276 / 3 * 4 =
    // 368, with no padding.
    EXPECT_EQ(key_blob_base64(test_rsa_key(0)).size(), kDiscoveryKeyChars);
}

TEST(RelayDiscovery, AcceptsAReplySignedByTheKey) {
    UdpRelay relay;
    ASSERT_TRUE(relay.bound());
    relay.set_answers({signed_answer()});
    WinsockApi winsock = WinsockApi::load();
    ServerProfile p = discovery_profile(relay.address());
    // The last argument is the number of attempts. Three are allowed here, but the request count
    // below must be one, because a valid answer ends the exchange.
    ASSERT_TRUE(relay_discover(winsock, p, relay.address(), 1500, 3));
    EXPECT_EQ(p.lobby_url, "https://lobby.example:8443");  // through the profile's rules
    const auto seen = relay.requests();
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_EQ(seen[0].size(), kDiscoveryRequestBytes);
    // The request opens with a four-byte tag. The fresh-nonce test skips these same four bytes
    // before it compares two requests.
    EXPECT_EQ(std::string(seen[0].begin(), seen[0].begin() + 4), "VXDC");
}

TEST(RelayDiscovery, RefusesEveryReplyThatIsNotTheKeysAnswerToThisRequest) {
    RelayAnswer flipped = signed_answer();
    flipped.flip_bit = true;
    RelayAnswer wrong_nonce = signed_answer();
    wrong_nonce.wrong_nonce = true;
    RelayAnswer other_key = signed_answer();
    other_key.signer = test_rsa_key(1);
    RelayAnswer no_payload = signed_answer();
    no_payload.omit_payload = true;
    RelayAnswer too_long = signed_answer();
    // Counterpart of TheLongestReplyIsTaken, where an answer padded to kDiscoveryReplyMax is still
    // accepted.
    too_long.pad_to = 789;
    RelayAnswer plain_http = signed_answer(R"({"lobby_url":"http://10.0.0.1:80"})");
    RelayAnswer with_path = signed_answer(R"({"lobby_url":"https://lobby.example/rooms"})");
    RelayAnswer not_json = signed_answer("lobby");
    RelayAnswer no_url = signed_answer(R"({"lobby":"https://lobby.example"})");
    const struct {
        const char* what;
        RelayAnswer answer;
    } cases[] = {
        {"a flipped bit", flipped},
        {"a wrong nonce", wrong_nonce},
        {"another key", other_key},
        {"276 bytes", no_payload},
        {"789 bytes", too_long},
        {"a plain-http lobby elsewhere", plain_http},
        {"a lobby with a path", with_path},
        {"a payload that is not JSON", not_json},
        {"a payload without the lobby", no_url},
    };
    for (const auto& c : cases) {
        // A new relay for each case starts with an empty request list, so the count of three below
        // belongs to this case alone.
        UdpRelay relay;
        ASSERT_TRUE(relay.bound());
        relay.set_answers({c.answer});
        WinsockApi winsock = WinsockApi::load();
        ServerProfile p = discovery_profile(relay.address());
        EXPECT_FALSE(relay_discover(winsock, p, relay.address(), 1500, 3)) << c.what;
        // A refused answer must leave the profile as it was, since the caller still holds it after
        // the false return.
        EXPECT_EQ(p.lobby_url, "https://profile.example") << c.what;
        EXPECT_EQ(relay.requests().size(), 3u) << c.what;  // each attempt used up
    }
}

TEST(RelayDiscovery, TheLongestReplyIsTaken) {
    UdpRelay relay;
    RelayAnswer longest = signed_answer();
    longest.pad_to = kDiscoveryReplyMax;
    relay.set_answers({longest});
    WinsockApi winsock = WinsockApi::load();
    ServerProfile p = discovery_profile(relay.address());
    // With a single attempt there is no retry to hide behind: the reply at the length limit must
    // be accepted the first time.
    EXPECT_TRUE(relay_discover(winsock, p, relay.address(), 1500, 1));
    EXPECT_EQ(p.lobby_url, "https://lobby.example:8443");
}

TEST(RelayDiscovery, ABadAnswerUsesUpOneAttemptOnly) {
    UdpRelay relay;
    RelayAnswer other_key = signed_answer();
    other_key.signer = test_rsa_key(1);
    // The relay gives its answers in order, the foreign one first. The first attempt is spent on
    // it and the second succeeds, so two of the three allowed requests are seen.
    relay.set_answers({other_key, signed_answer()});
    WinsockApi winsock = WinsockApi::load();
    ServerProfile p = discovery_profile(relay.address());
    EXPECT_TRUE(relay_discover(winsock, p, relay.address(), 1500, 3));
    EXPECT_EQ(relay.requests().size(), 2u);
}

TEST(RelayDiscovery, EachExchangeHasAFreshNonce) {
    UdpRelay relay;
    // One listed answer serves both exchanges below; the relay repeats it when asked again.
    relay.set_answers({signed_answer()});
    WinsockApi winsock = WinsockApi::load();
    ServerProfile p = discovery_profile(relay.address());
    ASSERT_TRUE(relay_discover(winsock, p, relay.address(), 1500, 1));
    ASSERT_TRUE(relay_discover(winsock, p, relay.address(), 1500, 1));
    const auto seen = relay.requests();
    ASSERT_EQ(seen.size(), 2u);
    // Both requests begin with the same tag, so the comparison starts at byte 4. The nonce ties a
    // signed answer to its request, as the wrong-nonce case shows; if it repeated, an answer
    // recorded earlier would match a later request.
    EXPECT_NE(std::vector<std::uint8_t>(seen[0].begin() + 4, seen[0].end()),
              std::vector<std::uint8_t>(seen[1].begin() + 4, seen[1].end()));
}

TEST(RelayDiscovery, SignatureCheckTakesOnlyAWellFormedKeyBlob) {
    CryptoProviderApi provider = CryptoProviderApi::load();
    std::vector<std::uint8_t> data = {'V', 'X', 'D', 'S', 1, 2, 3};
    // The signature is made least significant byte first, the order the check expects; sig_be
    // below holds the same bytes turned round.
    const std::vector<std::uint8_t> sig = sign_le(test_rsa_key(0), data);
    const std::vector<std::uint8_t> blob = key_blob(test_rsa_key(0));
    EXPECT_TRUE(discovery_signature_ok(provider, base64(blob), data.data(), data.size(), sig.data()));
    // The blob's modulus read the wrong way round is another key.
    std::vector<std::uint8_t> reversed = blob;
    // The first 20 bytes are the blob's header and stay intact, so only the 256 bytes of modulus
    // after them change.
    std::reverse(reversed.begin() + 20, reversed.end());
    // The signature read the wrong way round fails.
    std::vector<std::uint8_t> sig_be(sig.rbegin(), sig.rend());
    // 275 bytes still encode to 368 Base64 characters, the last one padding. The text length alone
    // therefore cannot refuse this key; the decoded length has to be checked as well.
    std::vector<std::uint8_t> short_blob(blob.begin(), blob.end() - 1);
    std::vector<std::uint8_t> wrong_type = blob;
    wrong_type[0] = 7;
    std::vector<std::uint8_t> wrong_version = blob;
    wrong_version[1] = 1;
    std::vector<std::uint8_t> wrong_magic = blob;
    // Bytes 8 to 11 spell "RSA1"; this turns them into "RSA2".
    wrong_magic[11] = '2';
    std::vector<std::uint8_t> wrong_bits = blob;
    // The bit count is a little-endian number in bytes 12 to 15. With 0x04 in byte 13 it reads
    // 0x0400 = 1024, while the modulus that follows is still 256 bytes, or 2048 bits.
    wrong_bits[13] = 0x04;
    std::vector<std::uint8_t> zero_exponent = blob;
    // The public exponent fills the four bytes between the bit count and the modulus.
    std::fill(zero_exponent.begin() + 16, zero_exponent.begin() + 20, 0);
    // Each row damages the key or the signature, not both. The row of 368 hyphens has the right
    // length, so it is the alphabet that refuses it.
    const struct {
        const char* what;
        std::string key;
        const std::vector<std::uint8_t>* signature;
    } cases[] = {
        {"the modulus reversed", base64(reversed), &sig},
        {"the signature most significant first", base64(blob), &sig_be},
        {"275 bytes", base64(short_blob), &sig},
        {"blob type 7", base64(wrong_type), &sig},
        {"blob version 1", base64(wrong_version), &sig},
        {"not RSA1", base64(wrong_magic), &sig},
        {"1024 bits named", base64(wrong_bits), &sig},
        {"a zero exponent", base64(zero_exponent), &sig},
        {"not Base64", std::string(368, '-'), &sig},
        {"empty", "", &sig},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(discovery_signature_ok(provider, c.key, data.data(), data.size(), c.signature->data())) << c.what;
    // A key that failed leaves nothing behind that a good one would need.
    EXPECT_TRUE(discovery_signature_ok(provider, base64(blob), data.data(), data.size(), sig.data()));
}

TEST(RelayDiscovery, AProfileWithoutAKeyMakesNoExchange) {
    UdpRelay relay;
    relay.set_answers({signed_answer()});
    WinsockApi winsock = WinsockApi::load();
    ServerProfile p = discovery_profile(relay.address());
    p.discovery_key.clear();
    // The final argument lets a relay on this machine be tried first. Even with it set, a missing
    // key stops the whole step, but the stale local_relay is still cleared.
    relay_verify_lobby(winsock, p, true);
    EXPECT_EQ(p.lobby_url, "https://profile.example");
    EXPECT_EQ(p.local_relay, "");
    EXPECT_TRUE(relay.requests().empty());
}

TEST(RelayDiscovery, APublicRelayAnswerSetsTheLobbyAndNoLocalRelay) {
    UdpRelay relay;
    relay.set_answers({signed_answer()});
    WinsockApi winsock = WinsockApi::load();
    ServerProfile p = discovery_profile(relay.address());
    relay_verify_lobby(winsock, p, false);
    EXPECT_EQ(p.lobby_url, "https://lobby.example:8443");
    EXPECT_EQ(p.local_relay, "");
}

TEST(RelayDiscovery, ALocalRelayThatAnswersWins) {
    // The local relay is looked for on this fixed port, so the test needs the port free and stops
    // at once if it is not.
    UdpRelay local(41234);
    ASSERT_TRUE(local.bound()) << "the local relay's port is taken on this machine";
    local.set_answers({signed_answer(R"({"lobby_url":"http://127.0.0.1:8080"})")});
    UdpRelay public_relay;
    public_relay.set_answers({signed_answer()});
    WinsockApi winsock = WinsockApi::load();
    ServerProfile p = discovery_profile(public_relay.address());
    // Capture has to begin before the call, as the notice about the local relay goes to stderr
    // during it.
    testing::internal::CaptureStderr();
    relay_verify_lobby(winsock, p, true);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(p.lobby_url, "http://127.0.0.1:8080");
    EXPECT_EQ(p.local_relay, "127.0.0.1:41234");
    // The public relay holds a valid answer too, so its empty request list proves that it was not
    // asked once the local one had answered.
    EXPECT_TRUE(public_relay.requests().empty());
    EXPECT_NE(err.find("[online] verified local ZJV relay; public room unchanged\n"), std::string::npos);
}

TEST(RelayDiscovery, NoValidAnswerAnywhereIsServerOffline) {
    UdpRelay relay;
    RelayAnswer other_key = signed_answer();
    other_key.signer = test_rsa_key(1);
    relay.set_answers({other_key});
    WinsockApi winsock = WinsockApi::load();
    ServerProfile p = discovery_profile(relay.address());
    try {
        // Where relay_discover returns false after its attempts run out, relay_verify_lobby
        // throws; the three requests and the unchanged lobby are checked after the catch.
        relay_verify_lobby(winsock, p, false);
        ADD_FAILURE() << "a foreign answer was taken";
    } catch (const LobbyError& e) {
        EXPECT_STREQ(e.what(), "Server offline - check ZJV and both tunnels");
    }
    EXPECT_EQ(relay.requests().size(), 3u);
    EXPECT_EQ(p.lobby_url, "https://profile.example");
}

TEST(RelayDiscovery, SetUpFailuresHaveTheirTexts) {
    WinsockApi winsock = WinsockApi::load();
    ServerProfile p = discovery_profile("127.0.0.1:9");
    // Gives "" when discovery returns without throwing, whatever it returned, so only set-up
    // failures produce a text.
    auto error_of = [&](const std::string& address) -> std::string {
        try {
            relay_discover(winsock, p, address, 150, 1);
        } catch (const LobbyError& e) {
            return e.what();
        }
        return "";
    };
    EXPECT_EQ(error_of("127.0.0.1:notaport"), "Could not find the public game relay");
    WinsockApi blank = WinsockApi::load();
    // A second table is loaded and one entry removed, which leaves the first table whole. The
    // missing entry must be reported as an exception and not called through.
    blank.socket_recv = nullptr;
    try {
        relay_discover(blank, p, "127.0.0.1:9", 150, 1);
        ADD_FAILURE() << "discovery ran without its receive entry point";
    } catch (const LobbyError& e) {
        EXPECT_STREQ(e.what(), "Windows relay discovery unavailable");
    }
}

TEST(RelayDiscovery, AProviderWithoutItsEntryPointsIsUnavailable) {
    try {
        CryptoProviderApi::load("libvornax-no-such-library.so");
        ADD_FAILURE() << "a provider loaded without its library";
    } catch (const LobbyError& e) {
        EXPECT_STREQ(e.what(), "Windows identity verification unavailable");
    }
    CryptoProviderApi provider = CryptoProviderApi::load();
    // Loading succeeded here, so the null entry has to be caught by crypto_random_bytes itself
    // when it is used.
    provider.random_bytes = nullptr;
    std::uint8_t nonce[16];
    try {
        crypto_random_bytes(provider, nonce, sizeof nonce);
        ADD_FAILURE() << "random bytes without the generator";
    } catch (const LobbyError& e) {
        EXPECT_STREQ(e.what(), "Windows random generator unavailable");
    }
}

}  // namespace
