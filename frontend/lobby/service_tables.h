// frontend/lobby: the tables of system entry points the lobby and the player
// profile reach their libraries through, and the front end's self-test
// reporters.
//
// Each table is a value that owns its library: loading opens the library by
// name and looks up each entry point by name; a library or name that is not
// there leaves its slot empty, and the first operation that needs the slot
// reports it (loading itself never fails, apart from the provider table). The
// HTTP table is filled from libcurl, the socket table from the C library's
// POSIX sockets, the protection and provider tables from OpenSSL's libcrypto.
// Releasing a table (its destructor) undoes what it acquired and is safe in
// any state. A table belongs to one thread at a time.
#pragma once

#include <curl/curl.h>
#include <netdb.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/lobby/lobby_error.h"

// The libraries, by the names the loader searches for.
extern const char* const kHttpLibrary;
extern const char* const kCryptoLibrary;

// An open shared library, closed when the value goes away. An empty name is
// the program with the libraries it already links (the C library's sockets).
class LibraryHandle {
public:
    LibraryHandle() = default;
    explicit LibraryHandle(const char* name);
    ~LibraryHandle();
    LibraryHandle(const LibraryHandle&) = delete;
    LibraryHandle& operator=(const LibraryHandle&) = delete;
    LibraryHandle(LibraryHandle&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    LibraryHandle& operator=(LibraryHandle&& other) noexcept;
    bool loaded() const { return handle_ != nullptr; }
    // The entry point's address; null when the library or the name is missing.
    void* find(const char* name) const;

private:
    void* handle_ = nullptr;
};

// Declares a slot per entry point (the member name, the exported name) and a
// check that every slot is filled.
#define VORNAX_TABLE_SLOT(member, symbol) decltype(&::symbol) member = nullptr;
#define VORNAX_TABLE_FILLED(member, symbol) && member != nullptr

// The lobby's HTTPS requests (libcurl).
#define VORNAX_HTTP_ENTRIES(X)                 \
    X(easy_init, curl_easy_init)               \
    X(easy_setopt, curl_easy_setopt)           \
    X(easy_perform, curl_easy_perform)         \
    X(easy_getinfo, curl_easy_getinfo)         \
    X(easy_cleanup, curl_easy_cleanup)         \
    X(slist_append, curl_slist_append)         \
    X(slist_free_all, curl_slist_free_all)

struct WinHttpApi {
    VORNAX_HTTP_ENTRIES(VORNAX_TABLE_SLOT)
    // The certificate authorities the server's certificate is checked against:
    // a PEM file named by VORNAX_LOBBY_CA_FILE, else the system's own.
    std::string ca_file;
    LibraryHandle library;

    static WinHttpApi load(const char* library_name = kHttpLibrary);
    bool complete() const { return true VORNAX_HTTP_ENTRIES(VORNAX_TABLE_FILLED); }
};

// Relay discovery's datagram socket (POSIX sockets).
#define VORNAX_SOCKET_ENTRIES(X)        \
    X(socket_open, socket)              \
    X(socket_close, close)              \
    X(resolve, getaddrinfo)             \
    X(free_resolved, freeaddrinfo)      \
    X(socket_connect, connect)          \
    X(set_option, setsockopt)           \
    X(socket_send, send)                \
    X(socket_recv, recv)

struct WinsockApi {
    VORNAX_SOCKET_ENTRIES(VORNAX_TABLE_SLOT)
    int socket = -1;  // the open socket, or -1
    LibraryHandle library;

    WinsockApi() = default;
    ~WinsockApi();
    WinsockApi(WinsockApi&& other) noexcept;
    WinsockApi& operator=(WinsockApi&&) = delete;
    static WinsockApi load(const char* library_name = "");
    bool complete() const { return true VORNAX_SOCKET_ENTRIES(VORNAX_TABLE_FILLED); }
    void close_socket();
};

// The server profile's protection (AES-256-GCM), Base64 and random bytes
// (libcrypto).
#define VORNAX_PROTECTION_ENTRIES(X)              \
    X(cipher_ctx_new, EVP_CIPHER_CTX_new)         \
    X(cipher_ctx_free, EVP_CIPHER_CTX_free)       \
    X(cipher_ctx_ctrl, EVP_CIPHER_CTX_ctrl)       \
    X(aes_256_gcm, EVP_aes_256_gcm)               \
    X(encrypt_init, EVP_EncryptInit_ex)           \
    X(encrypt_update, EVP_EncryptUpdate)          \
    X(encrypt_final, EVP_EncryptFinal_ex)         \
    X(decrypt_init, EVP_DecryptInit_ex)           \
    X(decrypt_update, EVP_DecryptUpdate)          \
    X(decrypt_final, EVP_DecryptFinal_ex)         \
    X(random_bytes, RAND_bytes)                   \
    X(cleanse, OPENSSL_cleanse)
#define VORNAX_BASE64_ENTRIES(X)      \
    X(encode_block, EVP_EncodeBlock)  \
    X(decode_block, EVP_DecodeBlock)

struct Crypt32Api {
    VORNAX_PROTECTION_ENTRIES(VORNAX_TABLE_SLOT)
    VORNAX_BASE64_ENTRIES(VORNAX_TABLE_SLOT)
    LibraryHandle library;

    static Crypt32Api load(const char* library_name = kCryptoLibrary);
    bool can_protect() const { return can_code() VORNAX_PROTECTION_ENTRIES(VORNAX_TABLE_FILLED); }
    bool can_code() const { return true VORNAX_BASE64_ENTRIES(VORNAX_TABLE_FILLED); }
};

// Strict Base64 through the table: whole groups of four, "=" only as the last
// one or two characters. False for anything else or missing entry points.
bool base64_decode_strict(Crypt32Api& api, const std::string& text, std::vector<unsigned char>& out);

// Random bytes, SHA-256 and RSA signature checks (libcrypto).
#define VORNAX_PROVIDER_ENTRIES(X)                   \
    X(random_bytes, RAND_bytes)                      \
    X(md_fetch, EVP_MD_fetch)                        \
    X(md_free, EVP_MD_free)                          \
    X(bn_from_bytes, BN_bin2bn)                      \
    X(bn_free, BN_free)                              \
    X(param_bld_new, OSSL_PARAM_BLD_new)             \
    X(param_bld_push_bn, OSSL_PARAM_BLD_push_BN)     \
    X(param_bld_to_param, OSSL_PARAM_BLD_to_param)   \
    X(param_bld_free, OSSL_PARAM_BLD_free)           \
    X(param_free, OSSL_PARAM_free)                   \
    X(pkey_ctx_new_from_name, EVP_PKEY_CTX_new_from_name) \
    X(pkey_fromdata_init, EVP_PKEY_fromdata_init)    \
    X(pkey_fromdata, EVP_PKEY_fromdata)              \
    X(pkey_ctx_free, EVP_PKEY_CTX_free)              \
    X(pkey_free, EVP_PKEY_free)                      \
    X(md_ctx_new, EVP_MD_CTX_new)                    \
    X(md_ctx_free, EVP_MD_CTX_free)                  \
    X(digest_verify_init, EVP_DigestVerifyInit)      \
    X(digest_verify, EVP_DigestVerify)

struct CryptoProviderApi {
    VORNAX_PROVIDER_ENTRIES(VORNAX_TABLE_SLOT)
    EVP_MD* sha256 = nullptr;       // the provider's SHA-256, fetched at load
    EVP_PKEY* imported = nullptr;   // the last imported key, or null
    LibraryHandle library;

    CryptoProviderApi() = default;
    ~CryptoProviderApi();
    CryptoProviderApi(CryptoProviderApi&& other) noexcept;
    CryptoProviderApi& operator=(CryptoProviderApi&&) = delete;
    // Throws LobbyError "Windows identity verification unavailable" when an
    // entry point is missing or SHA-256 cannot be had.
    static CryptoProviderApi load(const char* library_name = kCryptoLibrary);
    bool complete() const { return true VORNAX_PROVIDER_ENTRIES(VORNAX_TABLE_FILLED); }
    void destroy_key();
};

// Fills `buffer` with `count` random bytes. Throws LobbyError "Windows random
// generator unavailable".
void crypto_random_bytes(CryptoProviderApi& provider, void* buffer, std::size_t count);

// The front end's self-tests: each check folds into its test's running result
// (true only while every check passed) and prints one line, "[social-test]
// PASS label" or "[bind-test] FAIL label" and the like.
void social_test_report(const char* label, bool passed);
void bind_test_report(const char* label, bool passed);
bool social_test_passed();
bool bind_test_passed();
// Starts a self-test's running result afresh (true).
void social_test_begin();
void bind_test_begin();
