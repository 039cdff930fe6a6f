/*
 * Finds, checks and, when asked, creates the per-user key file that disk savestates depend on.
 * savestate_key_get opens the path built from the environment: a file that opens goes to read_key,
 * which refuses a bad one instead of repairing it, and an absent one goes to create_key if the
 * caller allows it. A newly made key is handed back straight from memory, without a second read.
 * Creation is exclusive, so a key already on disk is not overwritten.
 */
#include "hal/savestate/savestate_key.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "hal/savestate/savestate.h"
#include "platform/crypto.h"
#include "platform/env.h"
#include "platform/paths.h"

namespace {

// A relative or empty XDG_DATA_HOME falls through to HOME, and with neither absolute the empty
// result tells callers there is no folder.
std::string data_folder() {
    const char* xdg = env_get("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return join_path(xdg, "vornax");
    const char* home = env_get("HOME");
    if (home && home[0] == '/') return join_path(join_path(home, ".local/share"), "vornax");
    return {};
}

// The checks use the open descriptor, not the path, so they describe the very file the bytes come
// from. On failure the key may be partly filled.
bool read_key(int fd, const std::string& path, SavestateKey* key) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fprintf(stderr, "[savestate] the savestate key %s is not a plain file; disk states are off\n", path.c_str());
        return false;
    }
    // Any group or other permission bit refuses the key: 0640 & 077 leaves 040, while 0600 and
    // 0400 leave 0.
    if ((st.st_mode & 077) != 0 || st.st_uid != geteuid()) {
        std::fprintf(stderr,
                     "[savestate] the savestate key %s is open to other users (mode %03o); disk states are off until it is yours alone (0600)\n",
                     path.c_str(), static_cast<unsigned>(st.st_mode & 0777));
        return false;
    }
    if (st.st_size != static_cast<off_t>(key->bytes.size())) {
        std::fprintf(stderr, "[savestate] the savestate key %s is %lld bytes, not %zu; disk states are off\n",
                     path.c_str(), static_cast<long long>(st.st_size), key->bytes.size());
        return false;
    }
    std::size_t done = 0;
    while (done < key->bytes.size()) {
        ssize_t n = read(fd, key->bytes.data() + done, key->bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // Zero means the file ended early, although its size matched above.
        if (n <= 0) {
            std::fprintf(stderr, "[savestate] cannot read the savestate key %s; disk states are off\n", path.c_str());
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool create_key(const std::string& path, SavestateKey* key) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = path.substr(0, slash);
    if (!make_dirs(folder)) {
        std::fprintf(stderr, "[savestate] cannot make %s for the savestate key: %s\n", folder.c_str(),
                     std::strerror(errno));
        return false;
    }
    if (!random_fill(key->bytes.data(), key->bytes.size())) {
        std::fputs("[savestate] the system gave no random bytes for the savestate key\n", stderr);
        return false;
    }
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // fchmod sets the exact mode whatever the umask removed at open; a short write counts as
    // failure.
    bool ok = fchmod(fd, 0600) == 0 && write(fd, key->bytes.data(), key->bytes.size()) ==
                                              static_cast<ssize_t>(key->bytes.size()) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok) {
        // A partial file left here would be found by later calls and refused for its size, never
        // replaced.
        unlink(path.c_str());
        std::fprintf(stderr, "[savestate] cannot write the savestate key %s\n", path.c_str());
        return false;
    }
    std::fprintf(stderr, "[savestate] made the savestate key %s\n", path.c_str());
    return true;
}

}  // namespace

std::string savestate_key_path() {
    const std::string folder = data_folder();
    return folder.empty() ? std::string() : join_path(folder, "savestate.key");
}

bool savestate_key_get(SavestateKey* key, bool create) {
    const std::string path = savestate_key_path();
    if (path.empty()) {
        std::fputs("[savestate] neither XDG_DATA_HOME nor HOME names a folder for the savestate key\n", stderr);
        return false;
    }
    // The second pass serves only the case where another process creates the file between this
    // open and create_key's exclusive one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            const bool ok = read_key(fd, path, key);
            close(fd);
            return ok;
        }
        if (errno != ENOENT || !create) break;
        if (create_key(path, key)) return true;
        if (errno != EEXIST) break;  // another process made it first: read that one
    }
    if (!create) std::fprintf(stderr, "[savestate] there is no savestate key at %s\n", path.c_str());
    return false;
}
