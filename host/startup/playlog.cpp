#include "host/startup/playlog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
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
// The standard error the program was started with, kept when the play log
// takes descriptor 2 over; -1 while standard error is still that stream.
int g_terminal = -1;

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

int playlog_terminal_fd() { return g_terminal; }

void playlog_start() {
    if (switch_present("VORNAX_NO_PLAYLOG") || switch_present("VORNAX_WINDOW_SELFTEST")) {
        playlog_open(nullptr);
        return;
    }
    // The log lives under the asset root (which is the current folder unless
    // VORNAX_ASSET_ROOT named another one); the name buffer keeps the relative
    // path, and the user is shown one that opens from wherever they stand.
    const char* root = env_get("VORNAX_ASSET_ROOT");
    std::string base = root && *root ? std::string(root) : std::string(".");
    if (base[0] != '/') base = base == "." ? current_dir() : join_path(current_dir(), base);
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
    // The log is opened before standard error is touched: a log that cannot be
    // made leaves standard error as it was (reopening it in place would close
    // it, and the run would go on with no report anywhere).
    const std::string path = join_path(base, g_name);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        std::fprintf(stderr, "[recorder] the play log %s could not be created (%s); this run's log stays on standard error\n",
                     path.c_str(), std::strerror(error));
        std::snprintf(g_name, sizeof g_name, "off");
        playlog_open(nullptr);
        return;
    }
    std::fflush(stderr);
    g_terminal = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    dup2(fd, STDERR_FILENO);
    close(fd);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    // Flushed now: a run that stops with an abort must still have told the
    // user where its report went.
    std::printf("flight recorder: %s\n", path.c_str());
    std::fflush(stdout);
    std::fprintf(stderr, "[recorder] session start\n");
    // The performance log goes beside it, in the same folder.
    playlog_open(path.c_str());
}
