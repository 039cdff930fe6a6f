/*
 * Runs copies of the program, each on a thread that blocks until its child process ends, and turns
 * what they write to standard error into values that can be compared. An environment from
 * session_env goes into RunningCopy::start, finish joins the thread and hands back the run, and
 * the parsers read that run's error text. While a copy still runs, its process is found through
 * /proc by its working directory and its output is read through descriptor 2. The thread stores
 * the result and end time before it sets ended_, so other threads may read them only after seeing
 * that flag or joining.
 */
#include "tests/hal/online/session_copies.h"

#include <dirent.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/demo_road.h"
#include "tests/support/shell_command.h"

namespace session_copies {

const char* const kKey = "3c1f9a7e55d20b6481c4e7f3a9d8b2c6073e5f1a4b9c8d2e6f0a1b3c5d7e9f21";

// A line counts only when all six fields parse, so one cut short is passed over. A frame logged
// more than once keeps its last line.
std::map<int, FrameHash> frame_hashes(const std::string& err) {
    std::map<int, FrameHash> out;
    for (std::size_t at = err.find("[dh] f"); at != std::string::npos; at = err.find("[dh] f", at + 1)) {
        int frame = 0, slot = 0;
        FrameHash h;
        if (std::sscanf(err.c_str() + at, "[dh] f%d n=%d w=%x o=%x rounds=%llu slot=%d", &frame, &h.actors, &h.sum,
                        &h.order, &h.rounds, &slot) == 6)
            out[frame] = h;
    }
    return out;
}

// Looks only at the frames of `a`. With frames 1 to 3 in `a` and equal frames 1 and 2 in `b` the
// result is 1 and `first` is 3, but with the arguments swapped it is 0, so a full comparison needs
// both directions.
int differing_frames(const std::map<int, FrameHash>& a, const std::map<int, FrameHash>& b, int* first) {
    int differing = 0;
    if (first) *first = -1;
    for (const auto& [frame, hash] : a) {
        const auto other = b.find(frame);
        if (other != b.end() && other->second == hash) continue;
        if (first && *first < 0) *first = frame;
        ++differing;
    }
    return differing;
}

std::map<int, Place> slot_places(const std::string& err, int slot) {
    std::map<int, Place> out;
    const std::string head = "[vs] f";
    for (std::size_t at = err.find(head); at != std::string::npos; at = err.find(head, at + 1)) {
        int frame = 0, s = 0, no = 0, ch = 0;
        Place p;
        // The actor field is read but not stored (%*s), so sscanf does not count it and a complete
        // line gives 7.
        if (std::sscanf(err.c_str() + at, "[vs] f%d slot%d actor=%*s no=%d char=%d pos=(%d,%d,%d)", &frame, &s, &no,
                        &ch, &p.x, &p.y, &p.z) == 7 &&
            s == slot)
            out[frame] = p;
    }
    return out;
}

double distance(const Place& a, const Place& b) {
    // Widened to double before subtracting, so that coordinates far apart cannot overflow an int.
    return std::hypot(static_cast<double>(a.x) - b.x, static_cast<double>(a.z) - b.z);
}

unsigned long long closing_count(const std::string& err, const std::string& name) {
    const std::string head = "[comms:loopback] closed after ";
    const std::size_t line = err.rfind(head);
    if (line == std::string::npos) return 0;
    if (name == "rounds") return std::strtoull(err.c_str() + line + head.size(), nullptr, 10);
    // The leading space and the equals sign keep a name from matching inside a longer one. They
    // are also the 2 added to the name's length to reach the digits.
    const std::size_t at = err.find(" " + name + "=", line);
    return at == std::string::npos ? 0 : std::strtoull(err.c_str() + at + name.size() + 2, nullptr, 10);
}

std::string log_tail(const std::string& err) {
    constexpr std::size_t kTail = 20000;
    return err.size() > kTail ? err.substr(err.size() - kTail) : err;
}

// Steps on by one character, so overlapping matches count: "aa" stands twice in "aaa". An empty
// part would match at every position and is answered with 0.
int count_of(const std::string& text, const std::string& part) {
    if (part.empty()) return 0;
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

Env session_env(int base, int slot, int players, int frames) {
    Env env = {{"VORNAX_LEVEL", "1"},
               {"VORNAX_VS_PLAYERS", std::to_string(players)},
               {"VORNAX_COMMS_PORT", std::to_string(base)},
               {"VORNAX_COMMS_KEY", kKey},
               {"VORNAX_NETMODE", "lockstep"},
               {"VORNAX_COMMS_WAIT_MS", "60000"},
               {"VORNAX_VS_STATE_HASH", "1"},
               {"VORNAX_VS_PROBE", "1"},
               {"VORNAX_COMMS_ROLE", slot == 0 ? "parent" : "child"}};
    if (slot != 0) env["VORNAX_COMMS_SLOT"] = std::to_string(slot);
    if (frames > 0) env["VORNAX_SCENE_FRAMES"] = std::to_string(frames);
    return env;
}

namespace {

// The cwd links in /proc name resolved paths, so a folder reached through a symbolic link would
// not match unless it is resolved too. A path that cannot be resolved is used as given.
std::string real_path(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// The process running in `folder`, or -1.
pid_t process_in(const std::string& folder) {
    const std::string want = real_path(folder);
    DIR* proc = opendir("/proc");
    if (!proc) return -1;
    pid_t found = -1;
    while (dirent* e = readdir(proc)) {
        // Entries that are not processes, such as "self", convert to 0 and are skipped.
        const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
        if (pid <= 0) continue;
        char cwd[PATH_MAX];
        const std::string link = "/proc/" + std::to_string(pid) + "/cwd";
        // readlink adds no terminating zero, so the string is built from the returned length. A
        // process that has gone or may not be inspected gives -1 and is passed over.
        const ssize_t n = readlink(link.c_str(), cwd, sizeof cwd - 1);
        if (n > 0 && std::string(cwd, static_cast<std::size_t>(n)) == want) {
            found = pid;
            break;
        }
    }
    closedir(proc);
    return found;
}

// What a running process has written to its standard error so far.
std::string error_so_far(pid_t pid) {
    // For a regular file this opens it afresh with an offset of its own, so each call reads from
    // the beginning without moving the writer's position. If it cannot be opened the result is
    // empty.
    std::ifstream in("/proc/" + std::to_string(pid) + "/fd/2");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// Destroying a joinable std::thread terminates the program, and this one still writes to the
// members. The destructor may therefore block until the copy ends or times out.
RunningCopy::~RunningCopy() {
    if (thread_.joinable()) thread_.join();
}

// Call it once before each finish: assigning a new thread over one not yet joined would terminate
// the test program.
void RunningCopy::start(const Env& env, const std::vector<std::string>& unset, int timeout_seconds) {
    place_demo_cartridge(dir_);
    VornaxRunOptions o = demo_run_options(dir_, env);
    o.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
    o.unset.insert(o.unset.end(), unset.begin(), unset.end());
    o.timeout_seconds = timeout_seconds;
    // The leak check's stop-the-world tracer now and then dies of SIGSEGV at
    // the exit of a copy that ran a session, reading near address 0 while it
    // scans a root range, after the run ended cleanly: these copies run
    // without it (every other run keeps it).
    const char* asan = std::getenv("ASAN_OPTIONS");
    o.env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":detect_leaks=0";
    // The options are captured by value because the local `o` is gone long before the run ends.
    thread_ = std::thread([this, o] {
        run_ = run_vornax(o);
        finished_ = std::chrono::steady_clock::now();
        ended_ = true;
    });
}

// The copy's end also stops the wait, and the final check turns that case into false, even when
// the text was written just before the end. The process id is looked up again on each try until
// the child has entered its folder.
bool RunningCopy::wait_for(const std::string& text, int seconds) {
    return wait_until([&] {
        if (ended_) return true;
        if (pid_ <= 0) pid_ = process_in(dir_.path());
        return pid_ > 0 && error_so_far(pid_).find(text) != std::string::npos;
    }, seconds) && !ended_;
}

void RunningCopy::signal(int sig) {
    // Noted before the process lookup and the kill, so the time ended_after measures includes
    // both. That is why signal has to be called first.
    signalled_ = std::chrono::steady_clock::now();
    if (pid_ <= 0) pid_ = process_in(dir_.path());
    if (pid_ > 0 && !ended_) kill(pid_, sig);
}

double RunningCopy::ended_after(int seconds) {
    if (!wait_until([&] { return ended_.load(); }, seconds)) return 1e9;
    return std::chrono::duration<double>(finished_ - signalled_).count();
}

// Further calls return at once, since the thread is no longer joinable. The reference is valid
// only as long as this object lives.
const VornaxRun& RunningCopy::finish() {
    if (thread_.joinable()) thread_.join();
    return run_;
}

}  // namespace session_copies
