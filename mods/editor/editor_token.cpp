// The editor channel's token: 32 random bytes as hexadecimal in a file only
// the user may read, and its check.
#include <cstring>
#include <string>

#include "host/startup/instance.h"
#include "mods/editor/editor_channel.h"
#include "platform/atomic_file.h"
#include "platform/crypto.h"
#include "platform/env.h"
#include "platform/paths.h"

namespace {

std::string token_folder() {
    if (const char* run = env_get("XDG_RUNTIME_DIR"); run && run[0] == '/') return join_path(run, "vornax");
    if (const char* xdg = env_get("XDG_DATA_HOME"); xdg && xdg[0] == '/') return join_path(xdg, "vornax");
    if (const char* home = env_get("HOME"); home && home[0] == '/') return join_path(join_path(home, ".local/share"), "vornax");
    return {};
}

}  // namespace

std::string editor_token_path(u16 port) {
    const std::string folder = token_folder();
    if (folder.empty()) return {};
    // One token per port: a second copy of the program on a port of its own
    // keeps its own file and leaves the first's alone. The default port's
    // file keeps the name editors look for.
    const std::string on_port = port == kEditorPort ? std::string() : "-" + std::to_string(port);
    return join_path(folder, std::string("editor-channel") + instance_suffix() + on_port + ".token");
}

bool editor_token_write(u16 port, std::string* token, std::string* why) {
    const std::string path = editor_token_path(port);
    if (path.empty()) {
        *why = "neither XDG_RUNTIME_DIR nor XDG_DATA_HOME nor HOME names a folder for the channel's token";
        return false;
    }
    const std::string folder = path.substr(0, path.rfind('/'));
    std::string folder_error;
    if (!make_private_dirs(folder, &folder_error)) {
        *why = "cannot make " + folder + " a folder of this user's alone for the channel's token: " + folder_error;
        return false;
    }
    unsigned char bytes[kEditorTokenBytes];
    if (!random_fill(bytes, sizeof bytes)) {
        *why = "the system gave no random bytes for the channel's token";
        return false;
    }
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned char b : bytes) {
        text.push_back(kHex[b >> 4]);
        text.push_back(kHex[b & 15]);
    }
    std::memset(bytes, 0, sizeof bytes);
    std::string error;
    const std::string line = text + "\n";
    if (!atomic_replace_private(path, line.data(), line.size(), &error)) {
        *why = "cannot write the channel's token " + path + ": " + error;
        return false;
    }
    *token = text;
    return true;
}

bool editor_auth_line_well_formed(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    constexpr std::string_view kWord = "auth ";
    if (line.size() != kWord.size() + 2 * kEditorTokenBytes || line.substr(0, kWord.size()) != kWord) return false;
    for (char c : line.substr(kWord.size()))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

bool editor_token_matches(std::string_view given, std::string_view token) {
    // The length is no secret; the digits are compared in constant time.
    if (token.empty() || given.size() != token.size()) return false;
    return tags_equal(reinterpret_cast<const std::uint8_t*>(given.data()),
                      reinterpret_cast<const std::uint8_t*>(token.data()), token.size());
}
