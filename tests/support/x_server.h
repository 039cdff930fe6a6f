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
    // at it; ok() says whether it answered.
    explicit XServer(int width = 1600, int height = 1200);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    bool ok() const { return display_ >= 0; }
    const std::string& error() const { return error_; }

private:
    int pid_ = -1;
    int display_ = -1;
    std::string error_;
};

// What the screen shows inside an SDL window's client area: w x h pixels as
// 0x00RRGGBB, row after row; empty when it cannot be read.
std::vector<std::uint32_t> x_window_capture(void* sdl_window, int w, int h);
// Resizes the window as a window manager would, from outside the program.
void x_window_resize_from_outside(void* sdl_window, int w, int h);
// Writes pixels as a binary PPM (for looking at a mismatch).
bool write_ppm(const std::string& path, const std::vector<std::uint32_t>& pixels, int w, int h);
