/*
 * Drives a program on an X display with synthetic key and pointer events, and follows it through
 * the logs it writes. wait_window comes before any pointer move, since positions are relative to
 * the window it finds. Console points are turned into client pixels with the rectangles last
 * reported in the log, then go through the same click and drag calls. The waits poll until a
 * steady-clock deadline, and PlayLog keeps its place in the log between calls.
 */
#include "tests/support/hand_input.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <thread>

#include "tests/support/x_server.h"

namespace {

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Searches the window tree depth first, parents before children. A window whose title matches but
// which is not viewable is passed over and its children are still searched; 0 means none was
// found.
Window find_titled(Display* d, Window w, const std::regex& title) {
    XWindowAttributes a{};
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        const bool same = std::regex_search(name, title);
        XFree(name);
        if (same && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) return w;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) found = find_titled(d, children[i], title);
    if (children) XFree(children);
    return found;
}

}  // namespace

// Reads backwards from the last report, so the newest rectangles win; a report that does not parse
// is skipped for the one before it. `known` stays false when none parses.
ScreenRects screen_rects_from_log(const std::string& log) {
    ScreenRects r;
    const std::string tag = " touch surface: ";
    std::size_t at = log.rfind(tag);
    while (at != std::string::npos) {
        const std::size_t start = at + tag.size();
        const std::size_t comma = log.find(", console rows ", start);
        const std::size_t end = log.find('\n', start);
        if (comma != std::string::npos && comma < end) {
            const std::string rest = log.substr(comma, end == std::string::npos ? std::string::npos : end - comma);
            int last_row = 0;
            if (std::sscanf(rest.c_str(),
                            ", console rows %d-%d at client (%lld,%lld) %lldx%lld; top screen at client (%lld,%lld) %lldx%lld",
                            &r.first_row, &last_row, &r.x, &r.y, &r.w, &r.h, &r.top_x, &r.top_y, &r.top_w, &r.top_h) == 10) {
                r.surface = log.substr(start, comma - start);
                // Both row numbers are inclusive: rows 48-143 make 96.
                r.rows = last_row - r.first_row + 1;
                r.known = true;
                return r;
            }
        }
        // At 0, `at - 1` would wrap round to the largest value and the search would start again
        // from the end.
        if (at == 0) break;
        at = log.rfind(tag, at - 1);
    }
    return r;
}

// Maps a pixel of the 256 x 192 console screen to the client pixel at its centre, (x + 1/2) / 256
// of the width, kept in integers as (2x + 1) / 512. With a width of 768, x = 10 gives 21 * 768 /
// 512 = 31, inside the 30 to 32 that the pixel covers. The outputs are written only on success.
bool console_to_client(const ScreenRects& r, ConsoleScreen screen, int x, int y, int* cx, int* cy) {
    if (!r.known || x < 0 || x > 255 || y < 0 || y > 191) return false;
    if (screen == ConsoleScreen::Top) {
        if (r.top_w <= 0 || r.top_h <= 0) return false;
        *cx = static_cast<int>(r.top_x + (2LL * x + 1) * r.top_w / 512);
        *cy = static_cast<int>(r.top_y + (2LL * y + 1) * r.top_h / 384);
        return true;
    }
    // The touch surface may show only a band of the rows, so y is counted from first_row and a row
    // outside the band is refused. With first_row 48, 96 rows and a height of 192, y = 50 lands 5
    // pixels below the top.
    if (r.w <= 0 || r.h <= 0 || r.rows <= 0 || y < r.first_row || y >= r.first_row + r.rows) return false;
    *cx = static_cast<int>(r.x + (2LL * x + 1) * r.w / 512);
    *cy = static_cast<int>(r.y + (2LL * (y - r.first_row) + 1) * r.h / (2LL * r.rows));
    return true;
}

HandInput::HandInput(const std::string& display) {
    d_ = x_open_reader(display.c_str());
    if (!d_) return;
    int event = 0, error = 0, major = 0, minor = 0;
    // The key and pointer calls test ok_ before they send, as their events need the XTest
    // extension.
    ok_ = XTestQueryExtension(d_, &event, &error, &major, &minor);
}

HandInput::~HandInput() {
    if (!d_) return;
    // Nothing is left held for the program.
    XTestFakeButtonEvent(d_, 1, False, CurrentTime);
    // Pushes the release out to the server before the connection closes.
    XSync(d_, False);
    x_close_reader(d_);
}

// The title is a POSIX extended expression that may match any part of the window's name. A timeout
// stores 0 as the window, which makes focus() and move_to() do nothing.
unsigned long HandInput::wait_window(const std::string& title_regex, int seconds) {
    if (!d_) return 0;
    const std::regex title(title_regex, std::regex::extended);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    Window w = 0;
    while (!w && std::chrono::steady_clock::now() < until) {
        XSync(d_, False);
        w = find_titled(d_, DefaultRootWindow(d_), title);
        if (!w) pause_ms(50);
    }
    window_ = w;
    if (w) focus();
    return w;
}

void HandInput::focus() {
    if (!d_ || !window_) return;
    XRaiseWindow(d_, window_);
    // X answers with an error when the window given the focus is not viewable; find_titled returns
    // only viewable ones.
    XSetInputFocus(d_, window_, RevertToParent, CurrentTime);
    XSync(d_, False);
}

// Takes an X keysym name such as "Return". An unknown name, or a key the keyboard map lacks, sends
// nothing and returns false. The key stays down until key_up.
bool HandInput::key_down(const std::string& key) {
    if (!ok_) return false;
    const KeySym sym = XStringToKeysym(key.c_str());
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d_, sym);
    if (!code) return false;
    XTestFakeKeyEvent(d_, code, True, CurrentTime);
    XSync(d_, False);
    return true;
}

bool HandInput::key_up(const std::string& key) {
    if (!ok_) return false;
    const KeySym sym = XStringToKeysym(key.c_str());
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d_, sym);
    if (!code) return false;
    XTestFakeKeyEvent(d_, code, False, CurrentTime);
    XSync(d_, False);
    return true;
}

bool HandInput::press(const std::string& key, int hold_ms) {
    if (!key_down(key)) return false;
    pause_ms(hold_ms);
    return key_up(key);
}

void HandInput::move_to(int x, int y) {
    if (!ok_ || !window_) return;
    int rx = 0, ry = 0;
    Window child = 0;
    // The window's place on the root is asked for on each move, so the position is right even
    // after the window has moved.
    if (!XTranslateCoordinates(d_, window_, DefaultRootWindow(d_), x, y, &rx, &ry, &child)) return;
    XTestFakeMotionEvent(d_, -1, rx, ry, CurrentTime);
    XSync(d_, False);
}

void HandInput::button(bool down) {
    if (!ok_) return;
    XTestFakeButtonEvent(d_, 1, down ? True : False, CurrentTime);
    XSync(d_, False);
}

void HandInput::click(int x, int y, int hold_ms) {
    move_to(x, y);
    pause_ms(50);  // the program sees the pointer there before the press
    button(true);
    pause_ms(hold_ms);
    button(false);
}

// Each position is worked out from the start point, so rounding does not build up and the last
// step lands exactly on the end: from 10 to 20 in 4 steps gives 12, 15, 17, 20.
void HandInput::drag(int x0, int y0, int x1, int y1, int ms, int steps) {
    move_to(x0, y0);
    pause_ms(50);
    button(true);
    // Keeps the divisions below from dividing by zero.
    if (steps < 1) steps = 1;
    for (int i = 1; i <= steps; ++i) {
        pause_ms(ms / steps);
        move_to(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
    }
    // Gives the program time to see the end position before the release.
    pause_ms(50);
    button(false);
}

// False means the point has no place in the client area and nothing was sent. True says only that
// the point was mapped, not that the program reacted.
bool HandInput::click_console(const std::string& log, ConsoleScreen screen, int x, int y, int hold_ms) {
    int cx = 0, cy = 0;
    if (!console_to_client(screen_rects_from_log(log), screen, x, y, &cx, &cy)) return false;
    click(cx, cy, hold_ms);
    return true;
}

bool HandInput::drag_console(const std::string& log, ConsoleScreen screen, int x0, int y0, int x1, int y1, int ms) {
    const ScreenRects r = screen_rects_from_log(log);
    int ax = 0, ay = 0, bx = 0, by = 0;
    // Both ends are mapped before the button goes down, so a drag is never begun that has no end
    // point.
    if (!console_to_client(r, screen, x0, y0, &ax, &ay) || !console_to_client(r, screen, x1, y1, &bx, &by)) return false;
    drag(ax, ay, bx, by, ms);
    return true;
}

namespace {

// The play logs in `folder`/playlog by name, which is by their start.
std::vector<std::filesystem::path> play_logs(const std::string& folder) {
    std::vector<std::filesystem::path> logs;
    std::error_code ec;
    // With the error code, a folder that does not exist yet gives an empty list instead of an
    // exception, and the waits can go on polling.
    for (const auto& e : std::filesystem::directory_iterator(folder + "/playlog", ec))
        if (e.path().extension() == ".log") logs.push_back(e.path());
    // Directory order is unspecified; text() and successor_text() rely on the first and second
    // places.
    std::sort(logs.begin(), logs.end(), [](const auto& a, const auto& b) { return a.filename() < b.filename(); });
    return logs;
}

std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

std::string PlayLog::text() const {
    // The first run's log: a successor the program starts (a return to its
    // front door) opens a log of its own, whose name comes later.
    const std::vector<std::filesystem::path> logs = play_logs(folder_);
    return logs.empty() ? "" : file_text(logs.front());
}

std::string PlayLog::successor_text() const {
    const std::vector<std::filesystem::path> logs = play_logs(folder_);
    return logs.size() < 2 ? "" : file_text(logs[1]);
}

// Searches the whole second log each time and leaves mark_ alone. The text is checked before the
// clock, so even a zero timeout looks once.
bool PlayLog::wait_for_successor(const std::string& line, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (successor_text().find(line) != std::string::npos) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        pause_ms(50);
    }
}

void start_single_player(HandInput& hand) {
    for (const char* key : {"Return", "Down", "Down", "Down", "Down", "Down", "Return", "Down", "Return"}) {
        hand.press(key, 60);
        // Only "Return" begins with 'R', so it gets the long pause and "Down" the short one.
        pause_ms(key[0] == 'R' ? 800 : 200);
    }
}

std::vector<int> processes_running(const std::string& program) {
    std::vector<int> out;
    std::error_code ec;
    // The exe links in /proc hold resolved paths, so the program's path is resolved before
    // comparing.
    const std::filesystem::path wanted = std::filesystem::weakly_canonical(program, ec);
    for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        // Only the all-digit names in /proc are processes.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code link_ec;
        const std::filesystem::path exe = std::filesystem::read_symlink(e.path() / "exe", link_ec);
        // A process that has ended meanwhile, or whose link may not be read, is left out.
        if (!link_ec && exe == wanted) out.push_back(std::stoi(name));
    }
    return out;
}

bool wait_processes_gone(const std::string& program, int seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!processes_running(program).empty()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        pause_ms(100);
    }
    return true;
}

// A match moves mark_ just past itself, so successive waits find lines in the order they were
// logged; a line found at 100 that is 5 long leaves mark_ at 105. A timeout leaves mark_ as it
// was.
bool PlayLog::wait_for(const std::string& line, std::chrono::milliseconds timeout, bool from_start) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    const std::size_t from = from_start ? 0 : mark_;
    for (;;) {
        const std::string t = text();
        const std::size_t at = t.find(line, from);
        if (at != std::string::npos) {
            mark_ = at + line.size();
            return true;
        }
        if (std::chrono::steady_clock::now() >= until) return false;
        pause_ms(50);
    }
}

bool PlayLog::wait_for_frame(int frame, std::chrono::milliseconds timeout) {
    // The level prints its frame every 30 frames and runs 30 a second: the
    // frame between two lines is counted on from the moment the last came in.
    constexpr double kFramesPerSecond = 30.0;
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const std::string t = text();
        const std::size_t at = t.rfind("[fx] f");
        int n = -1;
        if (at != std::string::npos && std::sscanf(t.c_str() + at, "[fx] f%d ", &n) == 1) {
            const auto now = std::chrono::steady_clock::now();
            // The time is taken only when the number changes; rereading the same line must not
            // restart the count.
            if (n != fx_frame_) {
                fx_frame_ = n;
                fx_seen_ = now;
            }
            if (n >= frame) return true;
            // Further off than one interval, another line is due first, so the loop just polls.
            // Nearer, the rest is timed: waiting for frame 100 with 90 printed, it is due 10 / 30
            // of a second after 90 was seen.
            if (frame - n <= 30) {
                const auto due = fx_seen_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                std::chrono::duration<double>((frame - n) / kFramesPerSecond));
                if (now >= due) return true;
                // Sleeps at most 20 ms at a time, so that a newly printed line can replace the
                // estimate.
                std::this_thread::sleep_until(std::min(due, now + std::chrono::milliseconds(20)));
                continue;
            }
        }
        if (std::chrono::steady_clock::now() >= until) return false;
        pause_ms(10);
    }
}
