#include "host/startup/startup_error.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "diag/faults/silent_exit.h"
#include "host/settings/env_switch.h"
#include "host/startup/instance.h"
#include "host/startup/playlog.h"
#include "platform/message_box.h"
#include "platform/paths.h"

namespace {

// The file's full path, however long the program's folder is.
std::string full_path() {
    std::string folder = program_dir();
    char name[64];  // the suffix is at most 16 characters
    std::snprintf(name, sizeof name, "startup_error%s.txt", instance_suffix());
    return folder.empty() ? name : join_path(folder, name);
}

// The path in a buffer as long as this system lets a path be; false (with one
// line) when it is longer, so that nothing acts on a name cut to fit.
bool path_or_refuse(char (&path)[PATH_MAX], const char* action) {
    if (startup_error_path(path, sizeof path)) return true;
    std::fprintf(stderr,
                 "[startup] the start-up error file's path is %zu characters long, more than this system allows "
                 "(%d); it is not %s\n",
                 full_path().size(), PATH_MAX - 1, action);
    return false;
}

// Writes all of the text to a descriptor; gives up on an error.
void write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

bool startup_error_path(char* buffer, std::size_t size) {
    if (!buffer || size == 0) return false;
    std::string path = full_path();
    if (path.size() >= size) {
        buffer[0] = '\0';
        return false;
    }
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return true;
}

void startup_error_file(const char* text) {
    char path[PATH_MAX];
    if (!path_or_refuse(path, "written")) return;
    FILE* f = std::fopen(path, "wb");
    if (!f) return;
    std::fputs(text ? text : "", f);
    std::fflush(f);
    fsync(fileno(f));  // the report must survive the exit that follows
    std::fclose(f);
}

void startup_error_box(const char* text) {
    if (switch_present("VORNAX_NO_DIALOG") || switch_present("VORNAX_WINDOW_SELFTEST")) return;
    const char* title = "Vornax could not start";
    if (message_box_error(title, text ? text : "")) return;
    // No box could be shown, so the text went to standard error, which is the
    // play log by now; the terminal the program was started from gets it too.
    int terminal = playlog_terminal_fd();
    if (terminal < 0) return;
    write_all(terminal, std::string(title) + "\n" + (text ? text : "") + "\n");
}

void startup_error_line(const char* line) {
    std::fputs(line, stderr);
    std::fflush(stderr);
    if (int terminal = playlog_terminal_fd(); terminal >= 0) write_all(terminal, line);
}

int startup_refusal(int code) {
    silent_exit_expect(code);
    return code;
}

void startup_error_delete() {
    char path[PATH_MAX];
    if (!path_or_refuse(path, "deleted")) return;
    remove_file(path);
}

void startup_error_report(const char* text) {
    startup_error_file(text);
    startup_error_box(text);
}
