// frontend/lobby: relay discovery, which takes the lobby server's address from
// the game relay, signed with the relay's key, instead of trusting the server
// profile alone.
//
// A 20-byte "VXDC" request carries a fresh random nonce; the relay answers
// "VXDS", the nonce, a JSON payload naming "lobby_url", and an RSA-2048
// PKCS #1 v1.5 SHA-256 signature of everything before it (least significant
// byte first, as the key blob's modulus is). A relay on this machine is asked
// first. Replies that are malformed, unsigned, signed by another key or that
// name a lobby address the profile rules refuse only use up attempts. Lobby
// worker thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "frontend/lobby/lobby_error.h"
#include "frontend/lobby/server_profile.h"
#include "frontend/lobby/service_tables.h"

constexpr const char* kLocalRelayAddress = "127.0.0.1:41234";
constexpr std::size_t kDiscoveryRequestBytes = 20;
constexpr std::size_t kDiscoverySignatureBytes = 256;
constexpr std::size_t kDiscoveryReplyMin = 277;
constexpr std::size_t kDiscoveryReplyMax = 788;
constexpr std::size_t kDiscoveryKeyBlobBytes = 276;

// Before a create or join (prefer_local) and after a failed exchange in a
// room: sets the profile's lobby_url from a verified answer and local_relay
// when the local relay gave it. Does nothing but clear local_relay for a
// profile without a discovery key. Throws LobbyError.
void relay_verify_lobby(WinsockApi& winsock, ServerProfile& profile, bool prefer_local);
// One exchange with the relay at `address` (host:port): true, with the
// profile's lobby_url replaced, when a valid answer came within the attempts.
// Throws LobbyError for set-up failures.
bool relay_discover(WinsockApi& winsock, ServerProfile& profile, const std::string& address, int timeout_ms,
                    int attempts);
// Whether `signature` (256 bytes, least significant first) is the key's
// signature of the `length` bytes at `data`. The key is imported into the
// provider (replacing the one imported before).
bool discovery_signature_ok(CryptoProviderApi& provider, const std::string& key_text, const std::uint8_t* data,
                            std::size_t length, const std::uint8_t* signature);
