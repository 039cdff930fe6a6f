#include "diag/faults/crash_folder.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/env.h"
#include "platform/paths.h"

namespace {

constexpr std::size_t kPathMost = 260;
constexpr std::size_t kTempMost = 236;   // a longer temporary folder is not used
constexpr std::size_t kRemembered = 64;  // old dumps looked at
constexpr std::size_t kKept = 4;         // a new dump then makes at most five

char g_path[kPathMost + 1] = {};
bool g_prepared = false;

// The temporary folder from the environment, or empty. TEMP and TMP are read
// first, as on the game's home system; TMPDIR is this system's own name.
std::string temporary_folder() {
    for (const char* name : {"TEMP", "TMP", "TMPDIR"}) {
        const char* v = env_get(name);
        if (v && *v && std::strlen(v) < kTempMost) return v;
    }
    return {};
}

void prune(const std::string& folder) {
    namespace fs = std::filesystem;
    struct Old {
        std::string name;
        fs::file_time_type written;
    };
    std::vector<Old> old;
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > 63 || name.rfind("crash-", 0) != 0 || name.size() < 10 ||
            name.compare(name.size() - 4, 4, ".txt") != 0)
            continue;
        std::error_code tec;
        if (!it->is_regular_file(tec)) continue;
        auto written = it->last_write_time(tec);
        if (tec) continue;
        old.push_back({name, written});
        if (old.size() == kRemembered) break;
    }
    while (old.size() > kKept) {
        // The oldest; the first found wins a tie.
        auto oldest = std::min_element(old.begin(), old.end(),
                                       [](const Old& a, const Old& b) { return a.written < b.written; });
        remove_file(join_path(folder, oldest->name));
        old.erase(oldest);
    }
}

}  // namespace

void crash_folder_prune() {
    g_prepared = true;
    std::string folder = temporary_folder();
    if (!folder.empty()) {
        if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        folder = join_path(folder, "vornax-crashes");
    } else {
        std::string beside = program_dir();
        if (!beside.empty()) folder = join_path(beside, "vornax-crashes");
    }
    if (folder.size() > kPathMost) folder.clear();
    std::memcpy(g_path, folder.c_str(), folder.size() + 1);
    if (folder.empty()) return;
    make_dir(folder);
    prune(folder);
}

const char* crash_folder_path() {
    if (!g_prepared) crash_folder_prune();
    return g_path;
}
