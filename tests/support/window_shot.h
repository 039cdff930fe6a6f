// Another program's window on a private X server, by its X window id: read
// back what it shows, and closed as a window manager would close it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct WindowShot {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, row after row; empty when unreadable
};

WindowShot window_shot(const std::string& display, unsigned long window);
// The number of pixels in which two shots of one size differ; -1 when the sizes differ.
long window_shots_apart(const WindowShot& a, const WindowShot& b);
// The number of different colours a shot holds.
std::size_t window_shot_colours(const WindowShot& shot);
// Sends the window the close request of its protocol (WM_DELETE_WINDOW).
void window_close_request(const std::string& display, unsigned long window);
