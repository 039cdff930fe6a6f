/*
 * Binds the lobby to libcurl, the C library's sockets and libcrypto at run time. A load opens the
 * library and runs the table's entry list through one look-up macro, so the list that declares the
 * slots also fills them. Missing names leave null slots, which have to be tested before a call;
 * the provider table tests its own at load because it calls through one there. The socket and
 * provider tables also own a descriptor, a digest and a key, which a move hands over and a
 * destructor releases while the library is still open. Strict Base64 decoding and the self-tests'
 * pass flags are here too.
 */
#include "frontend/lobby/service_tables.h"

#include <dlfcn.h>
#include <openssl/opensslv.h>

#include <atomic>
#include <cstdio>
#include <utility>

#include "platform/env.h"

// Two steps are needed because # does not expand its operand: the outer macro expands x first, so
// a version macro defined as 3 gives "3" and not the macro's own name.
#define VORNAX_STRINGIFY_(x) #x
#define VORNAX_STRINGIFY(x) VORNAX_STRINGIFY_(x)

const char* const kHttpLibrary = "libcurl.so.4";
// The suffix comes from the OpenSSL headers the program is built with, so the library opened has
// the same ABI version as the slot types taken from those headers.
const char* const kCryptoLibrary = "libcrypto.so." VORNAX_STRINGIFY(OPENSSL_SHLIB_VERSION);

LibraryHandle::LibraryHandle(const char* name) {
    // Kept loaded once opened: the libraries keep per-process state (their
    // start-up, their exit handlers) that does not survive being unloaded.
    handle_ = dlopen(name && *name ? name : nullptr, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
}

LibraryHandle::~LibraryHandle() {
    if (handle_) dlclose(handle_);
}

// The handle already held is closed before the new one is taken, and the source is left null so
// that its destructor closes nothing. Without the self-check, assigning a handle to itself would
// close the library and lose it.
LibraryHandle& LibraryHandle::operator=(LibraryHandle&& other) noexcept {
    if (this != &other) {
        if (handle_) dlclose(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

void* LibraryHandle::find(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

namespace {
// Fills a slot from the library; empty when it is not there.
template <class Slot>
void look_up(const LibraryHandle& library, const char* name, Slot& slot) {
    // A null from find() stays null through the cast, which is what the complete() and can_...()
    // checks test for.
    slot = reinterpret_cast<Slot>(library.find(name));
}
// Works only where a local named `table` is in scope with its library already assigned, as in the
// load functions below.
#define VORNAX_TABLE_LOOK_UP(member, symbol) look_up(table.library, #symbol, table.member);
}  // namespace

// ---- HTTP ----

WinHttpApi WinHttpApi::load(const char* library_name) {
    WinHttpApi table;
    table.library = LibraryHandle(library_name);
    VORNAX_HTTP_ENTRIES(VORNAX_TABLE_LOOK_UP)
    if (const char* ca = env_get("VORNAX_LOBBY_CA_FILE")) table.ca_file = ca;
    return table;
}

// ---- Sockets ----

WinsockApi WinsockApi::load(const char* library_name) {
    WinsockApi table;
    table.library = LibraryHandle(library_name);
    VORNAX_SOCKET_ENTRIES(VORNAX_TABLE_LOOK_UP)
    return table;
}

// Nulls the source's slots and sets its socket to -1, so just one of the two tables closes the
// descriptor. A second close could hit an unrelated file that had since been given the same
// number.
WinsockApi::WinsockApi(WinsockApi&& other) noexcept
    : library(std::move(other.library)) {
#define VORNAX_TABLE_MOVE(member, symbol) member = std::exchange(other.member, nullptr);
    VORNAX_SOCKET_ENTRIES(VORNAX_TABLE_MOVE)
    socket = std::exchange(other.socket, -1);
}

// May be called repeatedly, since the socket is -1 afterwards. Descriptor 0 is valid, hence the
// test for >= 0.
void WinsockApi::close_socket() {
    if (socket >= 0 && socket_close) socket_close(socket);
    socket = -1;
}

WinsockApi::~WinsockApi() { close_socket(); }

// ---- Protection and Base64 ----

Crypt32Api Crypt32Api::load(const char* library_name) {
    Crypt32Api table;
    table.library = LibraryHandle(library_name);
    VORNAX_PROTECTION_ENTRIES(VORNAX_TABLE_LOOK_UP)
    VORNAX_BASE64_ENTRIES(VORNAX_TABLE_LOOK_UP)
    return table;
}

bool base64_decode_strict(Crypt32Api& api, const std::string& text, std::vector<unsigned char>& out) {
    // The size cap keeps the later cast to int in range. Refusals up to the leftover-bits check
    // leave `out` untouched.
    if (!api.can_code() || text.empty() || text.size() % 4 != 0 || text.size() > 0x7ffffff0) return false;
    std::size_t pad = 0;
    while (pad < 2 && text[text.size() - 1 - pad] == '=') ++pad;
    // Only the one or two trailing "=" already counted are exempt, so "====" fails here on its
    // second character.
    for (std::size_t i = 0; i < text.size() - pad; ++i) {
        const char c = text[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/'))
            return false;
    }
    // The bits a padded last group leaves over must be zero: one text per value.
    auto value = [](char c) {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        return c == '+' ? 62 : 63;
    };
    // With two "=" the last character carries 2 data bits and 4 spare ones, with one "=" it
    // carries 4 and 2. "QQ==" passes, as Q is 16 and 16 & 15 is 0; "QR==" fails, as 17 & 15 is 1.
    if (pad > 0 && (value(text[text.size() - 1 - pad]) & (pad == 2 ? 0x0f : 0x03)) != 0) return false;
    out.assign(text.size() / 4 * 3, 0);
    // EVP_DecodeBlock writes three bytes per group and counts padding as zero bytes, so `out` is
    // sized for whole groups and trimmed afterwards: "QQ==" decodes to 3 bytes, of which 1 is
    // kept.
    const int n = api.decode_block(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                   static_cast<int>(text.size()));
    if (n < 0 || static_cast<std::size_t>(n) != out.size()) return false;
    out.resize(out.size() - pad);
    return true;
}

// ---- Provider ----

CryptoProviderApi CryptoProviderApi::load(const char* library_name) {
    CryptoProviderApi table;
    table.library = LibraryHandle(library_name);
    // Every slot has to be checked before md_fetch is called through its own. When either check
    // throws, the destructor of `table` closes the library.
    VORNAX_PROVIDER_ENTRIES(VORNAX_TABLE_LOOK_UP)
    if (!table.complete()) throw LobbyError("Windows identity verification unavailable");
    table.sha256 = table.md_fetch(nullptr, "SHA256", nullptr);
    if (!table.sha256) throw LobbyError("Windows identity verification unavailable");
    return table;
}

CryptoProviderApi::CryptoProviderApi(CryptoProviderApi&& other) noexcept
    : library(std::move(other.library)) {
    VORNAX_PROVIDER_ENTRIES(VORNAX_TABLE_MOVE)
    sha256 = std::exchange(other.sha256, nullptr);
    imported = std::exchange(other.imported, nullptr);
}

// Frees the imported key and nulls the pointer, so calling it again, or destroying the table after
// it, does not free the key twice.
void CryptoProviderApi::destroy_key() {
    if (imported && pkey_free) pkey_free(imported);
    imported = nullptr;
}

// The body runs before the members are destroyed, so the library is still open for these calls. A
// moved-from table has null pointers and skips both.
CryptoProviderApi::~CryptoProviderApi() {
    destroy_key();
    if (sha256 && md_free) md_free(sha256);
    sha256 = nullptr;
}

void crypto_random_bytes(CryptoProviderApi& provider, void* buffer, std::size_t count) {
    // RAND_bytes takes an int count and returns 1 only on success, so larger counts are refused
    // before the cast and any other result throws, leaving no caller to go on with an unfilled
    // buffer.
    if (!provider.random_bytes || count > 0x7fffffff ||
        provider.random_bytes(static_cast<unsigned char*>(buffer), static_cast<int>(count)) != 1)
        throw LobbyError("Windows random generator unavailable");
}

// ---- Self-test reporters ----

namespace {
// Both flags start true and a report can only clear them, so a run without any report counts as
// passed.
std::atomic<bool> g_social_passed{true};
std::atomic<bool> g_bind_passed{true};
}  // namespace

void social_test_report(const char* label, bool passed) {
    // Only failures are stored; writing `passed` itself would let a later pass hide an earlier
    // failure.
    if (!passed) g_social_passed = false;
    std::fprintf(stderr, "[social-test] %s %s\n", passed ? "PASS" : "FAIL", label);
    std::fflush(stderr);
}

void bind_test_report(const char* label, bool passed) {
    if (!passed) g_bind_passed = false;
    std::fprintf(stderr, "[bind-test] %s %s\n", passed ? "PASS" : "FAIL", label);
}

bool social_test_passed() { return g_social_passed; }
bool bind_test_passed() { return g_bind_passed; }
void social_test_begin() { g_social_passed = true; }
void bind_test_begin() { g_bind_passed = true; }
