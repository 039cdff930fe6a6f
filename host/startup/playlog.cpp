#include "host/startup/playlog.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "diag/perf/perflog.h"
#include "host/settings/env_switch.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/paths.h"

namespace {
char g_name[160] = "off";

// Creates the file only when it does not exist yet. Returns 1 on success, 0 when
// it exists, -1 on any other failure.
int create_exclusive(const std::string& path) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
        close(fd);
        return 1;
    }
    return errno == EEXIST ? 0 : -1;
}
}  // namespace

const char* playlog_name() { return g_name; }

void playlog_start() {
    if (switch_present("VORNAX_NO_PLAYLOG") || switch_present("VORNAX_WINDOW_SELFTEST")) {
        playlog_open(nullptr);
        return;
    }
    // The log lives under the asset root (which is the current folder unless
    // VORNAX_ASSET_ROOT named another one); the name buffer keeps the relative path.
    const char* root = env_get("VORNAX_ASSET_ROOT");
    const std::string base = root && *root ? std::string(root) : std::string(".");
    make_dir(join_path(base, "playlog"));
    const LocalTime t = local_time_now();
    const unsigned long pid = process_id();
    auto y = unsigned(t.year), mo = unsigned(t.month), d = unsigned(t.day);
    auto h = unsigned(t.hour), mi = unsigned(t.minute), s = unsigned(t.second);
    std::snprintf(g_name, sizeof g_name, "playlog/play_%04u%02u%02u_%02u%02u%02u.log", y, mo, d, h, mi, s);
    // First choice, then with the process id, then with a counter; 64 attempts in
    // all, after which the last name formed is used as it is.
    for (int attempt = 0; attempt < 64; ++attempt) {
        int made = create_exclusive(join_path(base, g_name));
        if (made != 0) break;
        if (attempt == 0)
            std::snprintf(g_name, sizeof g_name, "playlog/play_%04u%02u%02u_%02u%02u%02u_%lu.log", y, mo, d, h, mi,
                          s, pid);
        else
            std::snprintf(g_name, sizeof g_name, "playlog/play_%04u%02u%02u_%02u%02u%02u_%lu_%d.log", y, mo, d, h,
                          mi, s, pid, attempt);
    }
    if (std::freopen(join_path(base, g_name).c_str(), "w", stderr)) {
        std::setvbuf(stderr, nullptr, _IONBF, 0);
        std::printf("flight recorder: %s\n", g_name);
        std::fprintf(stderr, "[recorder] session start\n");
    }
    playlog_open(g_name);
}
