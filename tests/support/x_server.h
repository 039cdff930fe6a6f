// A private X server (Xvfb) for tests of the game window: started on a free
// display of its own, so parallel tests never share a screen, and stopped with
// the object. Also reads back what a window shows on that screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class XServer {
public:
    // Starts Xvfb with one 24-bit screen of the given size and points DISPLAY
    // (and SDL's video driver) at it; ok() says whether it answered.
    explicit XServer(int width = 1600, int height = 1200);
    // Stops the server and gives DISPLAY, WAYLAND_DISPLAY and SDL_VIDEODRIVER
    // back the values (or the absence) the server found.
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    bool ok() const { return display_ >= 0; }
    const std::string& error() const { return error_; }
    // The server's pid, which leads a process group of its own; -1 when it did not start.
    int pid() const { return pid_; }

private:
    // One environment variable as the server found it.
    struct Found {
        const char* name;
        bool set = false;
        std::string value;
    };
    int pid_ = -1;
    int display_ = -1;
    std::string error_;
    Found found_[3] = {{"DISPLAY", false, {}}, {"WAYLAND_DISPLAY", false, {}}, {"SDL_VIDEODRIVER", false, {}}};
};

struct _XDisplay;  // Xlib's Display

// A connection of the test's own to the screen in DISPLAY (or `display`), for
// reading back and pushing windows of its own or of another program. An X
// error on it about a window that has gone or is not shown (BadWindow,
// BadDrawable, BadMatch) is counted and not fatal: the call that met it just
// fails, and the test may ask again. Any other error goes on to the handler
// that was there before. nullptr when it cannot connect; close it with
// x_close_reader.
_XDisplay* x_open_reader(const char* display = nullptr);
void x_close_reader(_XDisplay* d);
// How many such errors the connection has met so far.
int x_reader_errors(_XDisplay* d);

// What the screen shows inside an SDL window's client area: w x h pixels as
// 0x00RRGGBB, row after row; empty when it cannot be read. A window not shown
// yet is asked again a few times; one that has gone gives empty.
std::vector<std::uint32_t> x_window_capture(void* sdl_window, int w, int h);
// Resizes the window as a window manager would, from outside the program.
void x_window_resize_from_outside(void* sdl_window, int w, int h);
// Gives an SDL window the input focus, or takes it off the window, as a window
// manager would, from outside the program; true once SDL has told the window
// (its events are pumped meanwhile and wait in its queue).
bool x_window_focus_from_outside(void* sdl_window, bool onto_window);
// Writes pixels as a binary PPM (for looking at a mismatch).
bool write_ppm(const std::string& path, const std::vector<std::uint32_t>& pixels, int w, int h);
