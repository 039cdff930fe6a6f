#include "diag/faults/crash_folder.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr std::size_t kPathMost = 260;
constexpr std::size_t kTempMost = 236;   // a longer temporary folder is not used
constexpr std::size_t kRemembered = 64;  // old dumps looked at
constexpr std::size_t kKept = 4;         // a new dump then makes at most five
constexpr std::size_t kNameMost = 63;

char g_path[kPathMost + 1] = {};
std::atomic<int> g_made{0};    // 1 once the path has been worked out (and the folder made)
std::atomic<int> g_pruned{0};  // 1 once the old dumps have been pruned
bool g_refused = false;        // the path named something other than a folder of this user's

std::size_t length_of(const char* text) {
    std::size_t n = 0;
    while (text[n]) ++n;
    return n;
}

// The value of the environment variable `name`, or null; read from the
// environment block itself, which a signal handler may do.
const char* env_value(const char* name) {
    const std::size_t n = length_of(name);
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, name, n) == 0 && (*e)[n] == '=') return *e + n + 1;
    return nullptr;
}

// The temporary folder: TEMP and TMP are read first, as on the game's home
// system; TMPDIR is this system's own name for it.
const char* temporary_folder() {
    for (const char* name : {"TEMP", "TMP", "TMPDIR"}) {
        const char* v = env_value(name);
        if (v && v[0] && length_of(v) < kTempMost) return v;
    }
    return nullptr;
}

// Appends `text` to g_path at `at`; false when it does not fit whole.
bool path_put(std::size_t& at, const char* text, std::size_t n) {
    if (at + n > kPathMost) return false;
    std::memcpy(g_path + at, text, n);
    at += n;
    g_path[at] = 0;
    return true;
}

// Works out the path and makes the folder, with async-signal-safe calls only.
void folder_make() {
    std::size_t at = 0;
    g_path[0] = 0;
    bool fits;
    if (const char* temp = temporary_folder()) {
        std::size_t n = length_of(temp);
        if (n > 1 && temp[n - 1] == '/') --n;  // one trailing separator is dropped
        fits = path_put(at, temp, n) && path_put(at, "/vornax-crashes", 15);
    } else {
        // Beside the program.
        char program[kPathMost + 1];
        const ssize_t n = readlink("/proc/self/exe", program, kPathMost);
        std::size_t cut = 0;
        for (ssize_t i = 0; i < n; ++i)
            if (program[i] == '/') cut = static_cast<std::size_t>(i) + 1;
        fits = cut > 0 && path_put(at, program, cut) && path_put(at, "vornax-crashes", 14);
    }
    if (!fits) {
        g_path[0] = 0;
        return;
    }
    mkdir(g_path, 0700);
    // The folder may lie in a shared place: use it only when it is a real
    // folder of this user's, and keep it to this user.
    struct stat st;
    const bool found = lstat(g_path, &st) == 0;
    if (!found || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
        g_refused = found;
        g_path[0] = 0;
        return;
    }
    if ((st.st_mode & 0777) != 0700) chmod(g_path, 0700);
}

void prepare_once() {
    int expected = 0;
    if (g_made.compare_exchange_strong(expected, 1)) folder_make();
}

void prune(const char* folder) {
    struct Old {
        std::string name;
        timespec written;
    };
    std::vector<Old> old;
    DIR* dir = opendir(folder);
    if (!dir) return;
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() > kNameMost || name.size() < 10 || name.compare(0, 6, "crash-") != 0 ||
            name.compare(name.size() - 4, 4, ".txt") != 0)
            continue;
        struct stat st;
        if (lstat((std::string(folder) + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        old.push_back({name, st.st_mtim});
        if (old.size() == kRemembered) break;
    }
    closedir(dir);
    while (old.size() > kKept) {
        // The oldest; the first found wins a tie.
        auto oldest = old.begin();
        for (auto it = old.begin(); it != old.end(); ++it)
            if (it->written.tv_sec < oldest->written.tv_sec ||
                (it->written.tv_sec == oldest->written.tv_sec && it->written.tv_nsec < oldest->written.tv_nsec))
                oldest = it;
        unlink((std::string(folder) + "/" + oldest->name).c_str());
        old.erase(oldest);
    }
}

}  // namespace

void crash_folder_prune() {
    prepare_once();
    int expected = 0;
    if (!g_pruned.compare_exchange_strong(expected, 1)) return;
    if (!g_path[0]) {
        std::fputs(g_refused ? "[crash] the crash folder is not a folder of this user's own; no crash dumps are written\n"
                             : "[crash] no crash folder can be made; no crash dumps are written\n",
                   stderr);
        return;
    }
    prune(g_path);
}

const char* crash_folder_path() {
    if (!g_pruned.load()) crash_folder_prune();
    return g_path;
}

const char* crash_folder_ready() {
    prepare_once();
    return g_path;
}
