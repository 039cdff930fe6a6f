/*
 * Asks the user for one file to open, first through a zenity dialog and, when that cannot be
 * started, through a path typed at the terminal. The request becomes zenity's arguments, the
 * child's standard output comes back through a pipe, and its exit status tells an answer from a
 * cancel. The terminal is tried only if zenity did not run, so closing the dialog does not bring
 * up a second question.
 */
#include "platform/file_picker.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <vector>

extern char** environ;

bool zenity_ask(std::vector<std::string> args, std::size_t limit, std::string* out, bool* answered) {
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which the by-value parameter keeps alive until
    // the child has been spawned.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "zenity", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own write end, or the read loop below would not see the end of file
    // once zenity exits.
    close(pipe_fds[1]);
    if (rc != 0) {
        close(pipe_fds[0]);
        return false;
    }
    std::string text;
    char piece[512];
    for (;;) {
        const ssize_t n = read(pipe_fds[0], piece, sizeof piece);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // Output past the limit is still read but thrown away, so the child cannot block on a full
        // pipe. The check precedes the append, so with a limit of 8192 the text can reach 8191 +
        // 512 = 8703 bytes.
        if (text.size() < limit) text.append(piece, static_cast<std::size_t>(n));
    }
    close(pipe_fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // 127: the shell's "not found" from a zenity wrapper.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return false;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    *answered = WIFEXITED(status) && WEXITSTATUS(status) == 0 && text.find('\n') == std::string::npos;
    *out = text;
    return true;
}

namespace {

// The ';'-separated patterns as zenity's blank-separated list, each followed
// by its form in capitals when that differs (the desktop's filter tells
// letter case apart).
std::string zenity_patterns(const std::string& patterns) {
    std::string out;
    std::size_t at = 0;
    while (at <= patterns.size()) {
        std::size_t end = patterns.find(';', at);
        if (end == std::string::npos) end = patterns.size();
        const std::string one = patterns.substr(at, end - at);
        at = end + 1;
        if (one.empty()) continue;
        std::string upper = one;
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        // "*.png;*.JPG" gives "*.png *.PNG *.JPG"; empty pieces between separators were dropped
        // above.
        out += (out.empty() ? "" : " ") + one;
        if (upper != one) out += " " + upper;
    }
    return out;
}

// Zenity's answer; false when it could not be started.
bool zenity_pick(const FilePickRequest& r, FilePick* outcome, std::string* path) {
    std::vector<std::string> args = {"zenity", "--file-selection", "--title=" + r.title};
    const std::string patterns = zenity_patterns(r.filter_patterns);
    if (!patterns.empty()) args.push_back("--file-filter=" + r.filter_name + " | " + patterns);
    std::string out;
    bool answered = false;
    if (!zenity_ask(std::move(args), 8192, &out, &answered)) return false;
    // A nonzero exit, empty output or several lines all count as a cancel.
    const bool chosen = answered && !out.empty();
    *outcome = chosen ? FilePick::kChosen : FilePick::kCancelled;
    if (chosen) *path = out;
    return true;
}

}  // namespace

FilePick file_pick_open(const FilePickRequest& request, std::string* path) {
    FilePick outcome = FilePick::kUnavailable;
    if (zenity_pick(request, &outcome, path)) return outcome;
    if (!isatty(0)) return FilePick::kUnavailable;
    std::fprintf(stdout, "%s (%s) - type the file's full path, or nothing to cancel: ", request.title.c_str(),
                 request.filter_patterns.c_str());
    std::fflush(stdout);
    char line[4096];
    if (!std::fgets(line, sizeof line, stdin)) return FilePick::kCancelled;
    std::string typed = line;
    while (!typed.empty() && (typed.back() == '\n' || typed.back() == '\r')) typed.pop_back();
    if (typed.empty()) return FilePick::kCancelled;
    *path = typed;
    return FilePick::kChosen;
}
