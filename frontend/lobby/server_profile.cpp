/*
 * Loads the server profile and keeps it on disk encrypted with a key file in the user's
 * configuration folder. server_profile_load prefers the sealed copy; when there is none it reads
 * the plain JSON of the install folder, checks it and writes the sealed copy for later runs. Both
 * ways go through server_profile_parse, which replaces the addresses and identity key only when
 * all of them are valid. profile_protect and profile_unprotect have to agree byte for byte on
 * layout and additional data, because any difference makes the tag check fail.
 */
#include "frontend/lobby/server_profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "frontend/lobby/lobby_json.h"
#include "platform/atomic_file.h"
#include "platform/env.h"
#include "platform/paths.h"

namespace {

// Shared by several failures of profile_unprotect, so a damaged text, a missing key file and a
// failed tag check show the same message.
const char* const kReinstall = "Reinstall the server profile on this Windows account";
const char* const kCannotProtect = "Windows could not protect the server profile";

// The sealed copy before Base64: a mark, the nonce, the cipher text, the tag.
// The mark and the additional data bind it to its use.
constexpr char kSealMark[4] = {'V', 'X', 'P', '1'};
// Mark, nonce and tag add 4 + 12 + 16 = 32 bytes: a 100-byte text is sealed into 132 bytes, which
// are 176 Base64 characters.
constexpr std::size_t kNonceBytes = 12;
constexpr std::size_t kTagBytes = 16;
constexpr std::size_t kKeyBytes = 32;
// Part of the authenticated data without its closing zero. Changing it makes every copy already on
// disk unreadable.
constexpr char kSealLabel[] = "VORNAX relay profile";

// Wipes a buffer of secret bytes when it goes away.
struct SecretBytes {
    // The api must outlive the buffer, as the destructor calls it. The vector gets its full size
    // at once and is not resized, so growing leaves no unwiped copy behind.
    Crypt32Api& api;
    std::vector<unsigned char> bytes;
    SecretBytes(Crypt32Api& a, std::size_t n) : api(a), bytes(n) {}
    ~SecretBytes() {
        if (!bytes.empty() && api.cleanse) api.cleanse(bytes.data(), bytes.size());
    }
    unsigned char* data() { return bytes.data(); }
};

// ctx is null when the allocation failed; both users test it first in their chain of calls.
struct CipherContext {
    Crypt32Api& api;
    EVP_CIPHER_CTX* ctx;
    explicit CipherContext(Crypt32Api& a) : api(a), ctx(a.cipher_ctx_new()) {}
    ~CipherContext() {
        if (ctx) api.cipher_ctx_free(ctx);
    }
};

// The key in `path`, when it is a regular file of this user's that nobody
// else may read, of exactly the key's size.
bool read_key(const std::string& path, unsigned char key[kKeyBytes]) {
    // O_NOFOLLOW refuses a symbolic link as the last part of the path. The checks use the open
    // descriptor, so they apply to the very file that is read.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat st {};
    // The mask picks the group and other bits: mode 0600 passes, 0640 leaves 040 and fails.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0 &&
              st.st_size == static_cast<off_t>(kKeyBytes);
    std::size_t got = 0;
    // A read may return fewer bytes than asked for, so it repeats until the key is full. An end of
    // file before that is a failure, and key may then be partly filled.
    while (ok && got < kKeyBytes) {
        ssize_t n = read(fd, key + got, kKeyBytes - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else got += static_cast<std::size_t>(n);
    }
    close(fd);
    return ok;
}

std::string base64_encode(Crypt32Api& api, const unsigned char* data, std::size_t size) {
    // Four characters for each started group of three bytes, plus one for the closing zero the
    // encoder writes: 32 bytes need 44 + 1. The resize below drops the zero again.
    std::string out(4 * ((size + 2) / 3) + 1, '\0');
    const int n = api.encode_block(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(size));
    if (n < 0) throw LobbyError(kCannotProtect);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// Covers host names and dotted IPv4 addresses. A bracketed IPv6 address does not pass.
bool host_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// Tests the alphabet only; where the padding stands is not looked at here.
bool base64_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
           c == '=';
}

// Searching backwards from position 0 can match only at the start, so the rest of the text is not
// scanned.
bool begins_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

bool host_port_valid(const std::string& text) {
    const std::size_t colon = text.find(':');
    // Exactly one colon is allowed, so host and port cannot be confused.
    if (colon == std::string::npos || text.find(':', colon + 1) != std::string::npos) return false;
    // 253 characters is the longest a DNS name can be in text form.
    if (colon < 1 || colon > 253) return false;
    for (std::size_t i = 0; i < colon; ++i)
        if (!host_char(text[i])) return false;
    if (colon + 1 == text.size()) return false;
    unsigned port = 0;
    for (std::size_t i = colon + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return false;
        port = port * 10 + static_cast<unsigned>(c - '0');
        // Tested after each digit, so port is at most 65535 before the next one and can reach no
        // more than 655359, far from overflowing.
        if (port > 65535) return false;
    }
    // Refuses port 0, also when written as several zeros.
    return port >= 1;
}

void server_profile_parse(ServerProfile& profile, const std::string& json_text) {
    // Cleared even when the parse fails. The other fields are built in locals and moved in at the
    // end, so a refused text leaves them as they were.
    profile.local_relay.clear();
    const JsonValue doc = json_parse_document(json_text);
    std::string lobby_url = json_as_string(json_get(doc, "lobby_url"));
    std::string relay_addr = json_as_string(json_get(doc, "relay_addr"));
    std::string discovery_key = json_as_string(json_get(doc, "discovery_key"));
    if (!host_port_valid(relay_addr)) throw LobbyError("Install a valid relay profile");
    // The identity key is optional. Only its length and characters are checked here; the blob
    // inside is examined when discovery_signature_ok imports it.
    if (!discovery_key.empty()) {
        bool ok = discovery_key.size() == kDiscoveryKeyChars;
        for (char c : discovery_key) ok = ok && base64_char(c);
        if (!ok) throw LobbyError("Invalid server identity key");
    }
    // An empty lobby address is accepted only together with a discovery key, since relay discovery
    // can then supply it. Closing slashes are removed because lobby_http_post adds a path that
    // starts with one.
    if (!(discovery_key.size() && lobby_url.empty())) {
        while (!lobby_url.empty() && lobby_url.back() == '/') lobby_url.pop_back();
        // Stays empty for any other scheme; ":443" alone then fails for want of a host. Plain HTTP
        // is taken only for the loopback address with a port, and its colon keeps ":443" from
        // being added.
        std::string hostport;
        if (begins_with(lobby_url, "https://")) hostport = lobby_url.substr(8);
        else if (begins_with(lobby_url, "http://127.0.0.1:")) hostport = lobby_url.substr(7);
        if (hostport.find(':') == std::string::npos) hostport += ":443";
        if (!host_port_valid(hostport) || hostport.find('/') != std::string::npos)
            throw LobbyError("Install a valid HTTPS relay profile");
    }
    profile.lobby_url = std::move(lobby_url);
    profile.relay_addr = std::move(relay_addr);
    profile.discovery_key = std::move(discovery_key);
}

// Returns an empty text for a missing file, an empty one and a read error alike, so callers treat
// all three as no file. Only a file past the limit throws.
std::string read_small_text_file(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text;
    char piece[2048];
    for (;;) {
        ssize_t n = read(fd, piece, sizeof piece);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            close(fd);
            return {};
        }
        if (n == 0) break;
        text.append(piece, static_cast<std::size_t>(n));
        // Tested after each piece, so at most 2048 bytes more than the limit are ever held.
        if (text.size() > kSmallTextFileLimit) {
            close(fd);
            throw LobbyError("Server profile too large");
        }
    }
    close(fd);
    return text;
}

std::string profile_protect(Crypt32Api& crypt32, const std::string& key_path, const std::string& json_text) {
    if (!crypt32.can_protect() || json_text.size() > kSmallTextFileLimit) throw LobbyError(kCannotProtect);
    // An existing key is used again, and a new one is stored before anything is sealed with it, so
    // no sealed text is returned whose key was not saved.
    SecretBytes key(crypt32, kKeyBytes);
    if (!read_key(key_path, key.data())) {
        // No usable key: nothing sealed can depend on it, so a fresh one is made.
        if (crypt32.random_bytes(key.data(), static_cast<int>(kKeyBytes)) != 1 ||
            !atomic_replace_private(key_path, key.data(), kKeyBytes))
            throw LobbyError(kCannotProtect);
    }
    const std::size_t n = json_text.size();
    // Offsets: mark at 0, nonce at 4, cipher text at 16, tag at 16 + n. GCM does not pad, so the
    // cipher text is as long as the plain text.
    std::vector<unsigned char> sealed(sizeof kSealMark + kNonceBytes + n + kTagBytes);
    std::memcpy(sealed.data(), kSealMark, sizeof kSealMark);
    unsigned char* nonce = sealed.data() + sizeof kSealMark;
    unsigned char* body = nonce + kNonceBytes;
    unsigned char* tag = body + n;
    // Drawn anew for every sealing because the key may be an old one, and GCM loses its protection
    // when a nonce repeats under the same key.
    if (crypt32.random_bytes(nonce, static_cast<int>(kNonceBytes)) != 1) throw LobbyError(kCannotProtect);
    CipherContext c(crypt32);
    int len = 0;
    int tail = 0;
    // The order matters: the cipher, then the nonce length, then key and nonce. A null output
    // buffer marks additional data, which must precede the text, and the tag exists only after
    // encrypt_final. The chain stops at the first call that fails.
    const bool ok =
        c.ctx && crypt32.encrypt_init(c.ctx, crypt32.aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        crypt32.cipher_ctx_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceBytes), nullptr) == 1 &&
        crypt32.encrypt_init(c.ctx, nullptr, nullptr, key.data(), nonce) == 1 &&
        crypt32.encrypt_update(c.ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(kSealMark),
                               static_cast<int>(sizeof kSealMark)) == 1 &&
        crypt32.encrypt_update(c.ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(kSealLabel),
                               static_cast<int>(sizeof kSealLabel - 1)) == 1 &&
        crypt32.encrypt_update(c.ctx, body, &len, reinterpret_cast<const unsigned char*>(json_text.data()),
                               static_cast<int>(n)) == 1 &&
        static_cast<std::size_t>(len) == n && crypt32.encrypt_final(c.ctx, body + n, &tail) == 1 && tail == 0 &&
        crypt32.cipher_ctx_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagBytes), tag) == 1;
    if (!ok) throw LobbyError(kCannotProtect);
    return base64_encode(crypt32, sealed.data(), sealed.size());
}

std::string profile_unprotect(Crypt32Api& crypt32, const std::string& key_path, const std::string& stored_text) {
    if (!crypt32.can_protect()) throw LobbyError(kReinstall);
    std::string text = stored_text;
    // Removes one line end, LF or CRLF, because server_profile_load stores the text with a newline
    // that is not part of the Base64.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
    std::vector<unsigned char> sealed;
    if (!base64_decode_strict(crypt32, text, sealed)) throw LobbyError(kReinstall);
    // The smallest sealed form is 32 bytes, for an empty text. This test keeps the subtraction for
    // n below from wrapping.
    if (sealed.size() < sizeof kSealMark + kNonceBytes + kTagBytes ||
        std::memcmp(sealed.data(), kSealMark, sizeof kSealMark) != 0)
        throw LobbyError("Invalid encrypted server profile");
    SecretBytes key(crypt32, kKeyBytes);
    if (!read_key(key_path, key.data())) throw LobbyError(kReinstall);
    const std::size_t n = sealed.size() - sizeof kSealMark - kNonceBytes - kTagBytes;
    unsigned char* nonce = sealed.data() + sizeof kSealMark;
    unsigned char* body = nonce + kNonceBytes;
    unsigned char* tag = body + n;
    // The spare byte keeps the buffer non-empty for n = 0, so decrypt_final gets a valid pointer
    // past the text.
    SecretBytes plain(crypt32, n + 1);
    CipherContext c(crypt32);
    int len = 0;
    int tail = 0;
    // Takes the additional data in the same order as the sealing. The tag must be set before
    // decrypt_final, which compares it; until that succeeds the bytes in plain are unverified and
    // must not be used.
    const bool ok =
        c.ctx && crypt32.decrypt_init(c.ctx, crypt32.aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        crypt32.cipher_ctx_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceBytes), nullptr) == 1 &&
        crypt32.decrypt_init(c.ctx, nullptr, nullptr, key.data(), nonce) == 1 &&
        crypt32.decrypt_update(c.ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(kSealMark),
                               static_cast<int>(sizeof kSealMark)) == 1 &&
        crypt32.decrypt_update(c.ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(kSealLabel),
                               static_cast<int>(sizeof kSealLabel - 1)) == 1 &&
        crypt32.decrypt_update(c.ctx, plain.data(), &len, body, static_cast<int>(n)) == 1 &&
        static_cast<std::size_t>(len) == n &&
        crypt32.cipher_ctx_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagBytes), tag) == 1 &&
        crypt32.decrypt_final(c.ctx, plain.data() + n, &tail) == 1 && tail == 0;
    if (!ok) throw LobbyError(kReinstall);
    return std::string(reinterpret_cast<const char*>(plain.data()), n);
}

std::string server_profile_folder() {
    const char* config = env_get("XDG_CONFIG_HOME");
    // A relative path is ignored, as the XDG rules ask, and HOME is tried next. An empty result
    // means neither variable holds an absolute path.
    if (config && config[0] == '/') return join_path(config, "vornax");
    const char* home = env_get("HOME");
    if (home && home[0] == '/') return join_path(join_path(home, ".config"), "vornax");
    return {};
}

void server_profile_load(ServerProfile& profile) {
    const std::string program = program_dir();
    server_profile_load(profile, program);
}

void server_profile_load(ServerProfile& profile, const std::string& install_folder) {
    const std::string folder = server_profile_folder();
    if (folder.empty()) throw LobbyError("Windows AppData is unavailable");
    // Set before anything is read, so the path is known even when loading fails later.
    profile.protected_path = join_path(folder, "server.txt");
    const std::string key_path = join_path(folder, "server.key");
    const std::string stored = read_small_text_file(profile.protected_path);
    Crypt32Api crypt32 = Crypt32Api::load();
    // A sealed copy that cannot be opened throws; it does not fall back to the JSON of the install
    // folder.
    if (!stored.empty()) {
        server_profile_parse(profile, profile_unprotect(crypt32, key_path, stored));
        return;
    }
    if (install_folder.empty()) throw LobbyError("Server profile is not installed");
    const std::string json = read_small_text_file(join_path(install_folder, "server-profile.json"));
    if (json.empty()) throw LobbyError("Server not set up yet - install the relay profile");
    // Parsed before it is sealed, so a refused text is not stored. The profile is already filled
    // if one of the steps below throws.
    server_profile_parse(profile, json);
    // Needed before profile_protect, which may write the key file into this folder.
    if (!make_dirs(folder)) throw LobbyError("Could not create AppData server folder");
    std::string line = profile_protect(crypt32, key_path, json);
    line += '\n';
    if (!atomic_replace_private(profile.protected_path, line.data(), line.size()))
        throw LobbyError("Could not save the encrypted server profile");
}
