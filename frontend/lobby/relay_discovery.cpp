/*
 * Asks a game relay over UDP for the lobby address and takes the answer only when it is signed by
 * the profile's discovery key. relay_verify_lobby chooses which relay to ask, relay_discover runs
 * the exchange and filters the replies, discovery_signature_ok checks the signed bytes, and
 * lobby_from_payload puts the address through the profile parser. The open socket lives in the
 * WinsockApi, while the provider with the imported key lasts for one exchange. The profile's
 * lobby_url is replaced only after size, mark, nonce, signature and address have all passed, in
 * that order.
 */
#include "frontend/lobby/relay_discovery.h"

#include <netinet/in.h>
#include <openssl/core_names.h>
#include <sys/time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "frontend/lobby/lobby_json.h"

namespace {

// Holds the resolver's list until relay_discover returns or throws, because socket_connect still
// reads the address of its first entry.
struct Resolved {
    WinsockApi& api;
    addrinfo* list = nullptr;
    explicit Resolved(WinsockApi& a) : api(a) {}
    ~Resolved() {
        if (list) api.free_resolved(list);
    }
};

// The objects of one key import or check, freed on every way out.
struct KeyParts {
    CryptoProviderApi& api;
    BIGNUM* n = nullptr;
    BIGNUM* e = nullptr;
    OSSL_PARAM_BLD* build = nullptr;
    OSSL_PARAM* params = nullptr;
    EVP_PKEY_CTX* ctx = nullptr;
    explicit KeyParts(CryptoProviderApi& a) : api(a) {}
    ~KeyParts() {
        if (ctx) api.pkey_ctx_free(ctx);
        if (params) api.param_free(params);
        if (build) api.param_bld_free(build);
        if (e) api.bn_free(e);
        if (n) api.bn_free(n);
    }
};

// ctx is null when the allocation failed, so it has to be tested before use.
struct VerifyContext {
    CryptoProviderApi& api;
    EVP_MD_CTX* ctx;
    explicit VerifyContext(CryptoProviderApi& a) : api(a), ctx(a.md_ctx_new()) {}
    ~VerifyContext() {
        if (ctx) api.md_ctx_free(ctx);
    }
};

// Widens each byte before shifting, so a high bit in p[3] cannot overflow a signed int. The bytes
// 00 08 00 00 give 2048 on any host.
std::uint32_t read_le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Imports a 276-byte public key blob: type 6, version 2, "RSA1", 2048 bits, a
// 32-bit exponent and the modulus, both least significant byte first.
EVP_PKEY* import_key_blob(CryptoProviderApi& api, const std::vector<unsigned char>& blob) {
    // The size test comes first because the fixed offsets depend on it: bit count at 12, exponent
    // at 16, modulus from 20 to 276, which is 256 bytes.
    if (blob.size() != kDiscoveryKeyBlobBytes || blob[0] != 6 || blob[1] != 2 ||
        std::memcmp(blob.data() + 8, "RSA1", 4) != 0 || read_le32(blob.data() + 12) != 2048)
        return nullptr;
    const std::uint32_t exponent = read_le32(blob.data() + 16);
    if (exponent == 0) return nullptr;
    // OpenSSL reads big numbers most significant byte first, so both values are turned round: an
    // exponent of 65537, stored as 01 00 01 00, becomes 00 01 00 01.
    unsigned char exponent_be[4] = {static_cast<unsigned char>(exponent >> 24),
                                    static_cast<unsigned char>(exponent >> 16),
                                    static_cast<unsigned char>(exponent >> 8), static_cast<unsigned char>(exponent)};
    unsigned char modulus_be[256];
    std::reverse_copy(blob.begin() + 20, blob.end(), modulus_be);
    KeyParts k(api);
    k.n = api.bn_from_bytes(modulus_be, sizeof modulus_be, nullptr);
    k.e = api.bn_from_bytes(exponent_be, sizeof exponent_be, nullptr);
    // The builder only refers to n and e until param_bld_to_param copies them, so both must stay
    // alive past that call.
    k.build = api.param_bld_new();
    if (!k.n || !k.e || !k.build || api.param_bld_push_bn(k.build, OSSL_PKEY_PARAM_RSA_N, k.n) != 1 ||
        api.param_bld_push_bn(k.build, OSSL_PKEY_PARAM_RSA_E, k.e) != 1)
        return nullptr;
    k.params = api.param_bld_to_param(k.build);
    k.ctx = api.pkey_ctx_new_from_name(nullptr, "RSA", nullptr);
    EVP_PKEY* key = nullptr;
    if (!k.params || !k.ctx || api.pkey_fromdata_init(k.ctx) != 1 ||
        api.pkey_fromdata(k.ctx, &key, EVP_PKEY_PUBLIC_KEY, k.params) != 1)
        return nullptr;
    // The caller owns the key; KeyParts frees only the pieces it was made from.
    return key;
}

// The lobby address a verified payload names, checked by the profile's own
// rules; empty when the payload or the address is refused.
std::string lobby_from_payload(const ServerProfile& profile, const std::string& payload) {
    // The parser refuses a text without a valid relay_addr, so the present one is passed along. No
    // discovery key is passed, which makes an empty lobby address fail too. Parsing into a
    // separate profile leaves the caller's untouched.
    try {
        const JsonValue doc = json_parse_document(payload);
        const std::string lobby = json_as_string(json_get(doc, "lobby_url"));
        ServerProfile fresh;
        server_profile_parse(fresh, "{\"lobby_url\":" + json_quote(lobby) +
                                        ",\"relay_addr\":" + json_quote(profile.relay_addr) + "}");
        return fresh.lobby_url;
    } catch (const LobbyError&) {
        return {};
    }
}

}  // namespace

bool discovery_signature_ok(CryptoProviderApi& provider, const std::string& key_text, const std::uint8_t* data,
                            std::size_t length, const std::uint8_t* signature) {
    Crypt32Api crypt32 = Crypt32Api::load();
    std::vector<unsigned char> blob;
    if (!base64_decode_strict(crypt32, key_text, blob)) return false;
    // The key of the previous attempt goes first, since the next line overwrites its pointer.
    provider.destroy_key();
    provider.imported = import_key_blob(provider, blob);
    if (!provider.imported) return false;
    unsigned char signature_be[kDiscoverySignatureBytes];
    std::reverse_copy(signature, signature + kDiscoverySignatureBytes, signature_be);
    VerifyContext v(provider);
    // With no padding chosen, OpenSSL uses PKCS #1 v1.5 for an RSA key. Only 1 means a match; a
    // mismatch or an error gives another value, so the result must not be tested as a plain truth
    // value.
    return v.ctx && provider.digest_verify_init(v.ctx, nullptr, provider.sha256, nullptr, provider.imported) == 1 &&
           provider.digest_verify(v.ctx, signature_be, sizeof signature_be, data, length) == 1;
}

bool relay_discover(WinsockApi& winsock, ServerProfile& profile, const std::string& address, int timeout_ms,
                    int attempts) {
    if (!winsock.complete()) throw LobbyError("Windows relay discovery unavailable");
    // Closes the socket of an earlier exchange, such as the local try, before its descriptor is
    // replaced.
    winsock.close_socket();

    // Without a colon the whole address is the host and the port text is empty.
    const std::size_t colon = address.find(':');
    const std::string host = address.substr(0, colon);
    const std::string port = colon == std::string::npos ? std::string() : address.substr(colon + 1);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_protocol = IPPROTO_UDP;
    Resolved found(winsock);
    if (winsock.resolve(host.c_str(), port.c_str(), &hints, &found.list) != 0 || !found.list)
        throw LobbyError("Could not find the public game relay");
    // Connecting a UDP socket sends nothing; it fixes the peer, so that plain sends work and
    // datagrams from other addresses are not delivered.
    winsock.socket = winsock.socket_open(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (winsock.socket < 0 || winsock.socket_connect(winsock.socket, found.list->ai_addr, found.list->ai_addrlen) != 0)
        throw LobbyError("Could not reach the public game relay");

    // tv_usec must stay below one million, hence the split: 1500 ms is 1 s and 500000
    // microseconds.
    timeval wait{};
    wait.tv_sec = timeout_ms / 1000;
    wait.tv_usec = (timeout_ms % 1000) * 1000;
    if (winsock.set_option(winsock.socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) != 0)
        throw LobbyError("Could not configure relay discovery");

    CryptoProviderApi provider = CryptoProviderApi::load();
    // The nonce is drawn once for all attempts, so a late answer to the first request still counts
    // during the second.
    std::uint8_t request[kDiscoveryRequestBytes];
    std::memcpy(request, "VXDC", 4);
    crypto_random_bytes(provider, request + 4, 16);

    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (winsock.socket_send(winsock.socket, request, sizeof request, 0) != static_cast<ssize_t>(sizeof request))
            continue;
        // Larger than the longest valid reply, so an oversized datagram shows its excess length
        // instead of being cut to an acceptable one.
        std::uint8_t reply[1024];
        const ssize_t got = winsock.socket_recv(winsock.socket, reply, sizeof reply, 0);
        // The signed comparison also catches the -1 of a timeout. The shortest reply is 20 header
        // bytes, 1 payload byte and 256 signature bytes.
        if (got < static_cast<ssize_t>(kDiscoveryReplyMin) || got > static_cast<ssize_t>(kDiscoveryReplyMax)) continue;
        const std::size_t length = static_cast<std::size_t>(got);
        if (std::memcmp(reply, "VXDS", 4) != 0 || std::memcmp(reply + 4, request + 4, 16) != 0) continue;
        // Cannot wrap: at least 277 - 256 = 21 bytes remain, so the payload after byte 20 is never
        // empty.
        const std::size_t signed_bytes = length - kDiscoverySignatureBytes;
        if (!discovery_signature_ok(provider, profile.discovery_key, reply, signed_bytes, reply + signed_bytes))
            continue;
        const std::string lobby =
            lobby_from_payload(profile, std::string(reinterpret_cast<const char*>(reply) + 20, signed_bytes - 20));
        if (lobby.empty()) continue;
        profile.lobby_url = lobby;
        return true;
    }
    return false;
}

// Clearing local_relay first keeps an override from an earlier call out of the next session, even
// when this call throws.
void relay_verify_lobby(WinsockApi& winsock, ServerProfile& profile, bool prefer_local) {
    profile.local_relay.clear();
    if (profile.discovery_key.empty()) return;
    // A missing local relay is an ordinary case, so its set-up errors are swallowed and the public
    // relay is asked next. The two tries wait at most 300 ms for replies.
    if (prefer_local) {
        bool found = false;
        try {
            found = relay_discover(winsock, profile, kLocalRelayAddress, 150, 2);
        } catch (const LobbyError&) {
        }
        if (found) {
            // relay_addr stays the public address, which session_plan_compatible compares the plan
            // with.
            profile.local_relay = kLocalRelayAddress;
            std::fputs("[online] verified local ZJV relay; public room unchanged\n", stderr);
            return;
        }
    }
    if (!relay_discover(winsock, profile, profile.relay_addr, 1500, 3))
        throw LobbyError("Server offline - check ZJV and both tunnels");
}
