// A player's hands on another program's window on a private X server: keys
// pressed and held and the mouse moved, pressed and dragged through the X
// server's own input path (XTest), so the program gets them exactly as it gets
// a player's, in whatever window layout it shows. Console points of either
// screen are found through the program's "[layout] ... touch surface" line
// (VORNAX_LAYOUT_LOG), which says where the mouse meets each screen now; and a
// road waits on the program's play log for a line or a frame.
#pragma once

#include <chrono>
#include <string>
#include <vector>

struct _XDisplay;  // Xlib's Display

// Where the program last said the two screens are, in client pixels.
struct ScreenRects {
    bool known = false;
    std::string surface;          // "stacked bottom screen", "inset panel", "star-save plates" or "none"
    int first_row = 0, rows = 0;  // the console rows of the bottom screen the surface covers
    long long x = 0, y = 0, w = 0, h = 0;
    long long top_x = 0, top_y = 0, top_w = 0, top_h = 0;
};
// The last touch-surface line in `log`; known false when there is none.
ScreenRects screen_rects_from_log(const std::string& log);

enum class ConsoleScreen { Top, Bottom };
// The client point at the middle of console pixel (x, y) of a screen; false
// when the layout shows no such point (no touch surface, or a row outside it).
bool console_to_client(const ScreenRects& rects, ConsoleScreen screen, int x, int y, int* cx, int* cy);

class HandInput {
public:
    // Connects to `display` (":N"); ok() says whether it did and the server
    // has the XTest extension.
    explicit HandInput(const std::string& display);
    ~HandInput();
    HandInput(const HandInput&) = delete;
    HandInput& operator=(const HandInput&) = delete;
    bool ok() const { return ok_; }

    // The first shown window whose title matches the extended regular
    // expression, waiting up to `seconds`; 0 when none showed. It becomes the
    // window the mouse points are relative to, and gets the keyboard focus.
    unsigned long wait_window(const std::string& title_regex, int seconds);
    unsigned long window() const { return window_; }
    // Gives the window the keyboard focus, as a window manager would.
    void focus();

    // Keys by their X keysym names ("Return", "Down", "d", "space", "Escape").
    bool key_down(const std::string& key);
    bool key_up(const std::string& key);
    // Down, held for `hold_ms`, up.
    bool press(const std::string& key, int hold_ms = 120);

    // The pointer to a client point of the window; the left button.
    void move_to(int x, int y);
    void button(bool down);
    // Moves there, presses, holds for `hold_ms`, releases.
    void click(int x, int y, int hold_ms = 150);
    // Presses at the first point, moves to the second in `steps` steps over
    // `ms`, releases there.
    void drag(int x0, int y0, int x1, int y1, int ms = 400, int steps = 10);
    // The same at a console point of a screen in the layout `log` last told;
    // false (and nothing sent) when that layout shows no such point.
    bool click_console(const std::string& log, ConsoleScreen screen, int x, int y, int hold_ms = 150);
    bool drag_console(const std::string& log, ConsoleScreen screen, int x0, int y0, int x1, int y1, int ms = 400);

private:
    _XDisplay* d_ = nullptr;
    bool ok_ = false;
    unsigned long window_ = 0;
};

// On the host menu's main page: HOST, down to SINGLE PLAYER, then START
// GAME, at a player's pace.
void start_single_player(HandInput& hand);

// The processes running `program` (a path) now, by id: a successor the
// program started itself is no child of the test.
std::vector<int> processes_running(const std::string& program);
// Waits up to `seconds` until none runs; false when one still does.
bool wait_processes_gone(const std::string& program, int seconds);

// The play log a program writes in `folder`/playlog (its standard error).
class PlayLog {
public:
    explicit PlayLog(std::string folder) : folder_(std::move(folder)) {}
    // The whole log as it stands.
    std::string text() const;
    // The log of the run's successor (the copy a return to the front door
    // started), empty before it opened one; and a wait for a line in it.
    std::string successor_text() const;
    bool wait_for_successor(const std::string& line, std::chrono::milliseconds timeout);
    // Waits until the log holds `line` after the point the last wait stopped
    // at (or from the start with `from_start`); true when it came in time. The
    // next wait looks after it.
    bool wait_for(const std::string& line, std::chrono::milliseconds timeout, bool from_start = false);
    // Waits until the level's frame counter reaches `frame`: its "[fx] fN "
    // line comes every 30 frames, and the frames between are counted on at
    // the game's 30 a second from the moment the last line came in.
    bool wait_for_frame(int frame, std::chrono::milliseconds timeout);
    // The level's frame as the last "[fx] fN " line gave it (-1 before one).
    int frame_seen() const { return fx_frame_; }
    // Where the last wait stopped (an offset in text()).
    std::size_t mark() const { return mark_; }

private:
    std::string folder_;
    std::size_t mark_ = 0;
    int fx_frame_ = -1;
    std::chrono::steady_clock::time_point fx_seen_{};
};
