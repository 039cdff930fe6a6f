/*
 * Drives a program's window from outside over its own X connection: finds it by title, takes a
 * picture once the drawing has settled, and asks it to close. The search and the picture share one
 * deadline. The picture is a list of 24-bit pixels, which the last two functions turn into a hash
 * for comparing or a PNG for viewing.
 */
#include "tests/support/menu_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stb_image_write.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "tests/support/x_server.h"

namespace {

// Depth first, the window itself before its children, because a window manager may have put the
// titled window inside a frame. Returns 0 when no title matches exactly.
Window find_titled(Display* d, Window w, const char* title) {
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        const bool same = std::strcmp(name, title) == 0;
        XFree(name);
        if (same) return w;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) found = find_titled(d, children[i], title);
    if (children) XFree(children);
    return found;
}

MenuScreenshot read_back(Display* d, Window w) {
    MenuScreenshot shot;
    XWindowAttributes a{};
    // XGetImage raises an X error on a window that is not viewable, so such a window gives an
    // empty shot instead.
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable || a.width <= 0 || a.height <= 0) return shot;
    XImage* image = XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes,
                              ZPixmap);
    if (!image) return shot;
    shot.width = a.width;
    shot.height = a.height;
    shot.pixels.resize(static_cast<std::size_t>(a.width) * a.height);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            shot.pixels[static_cast<std::size_t>(y) * a.width + x] =
                static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu;
    XDestroyImage(image);
    return shot;
}

// An empty shot gives false: the loop never runs, so front() is not reached.
bool several_colours(const MenuScreenshot& s) {
    for (std::uint32_t p : s.pixels)
        if (p != s.pixels.front()) return true;
    return false;
}

}  // namespace

// Returns whether the window was found, not whether a picture was taken: when none passes in time,
// *shot is left as it was. With 10 seconds and a window found after 4, settling and shooting have
// the remaining 6. A null shot skips straight to closing.
bool menu_window_shoot_and_close(const std::string& display, const char* title, int seconds, int settle_ms,
                                 MenuScreenshot* shot, bool (*accept)(const MenuScreenshot&)) {
    Display* d = x_open_reader(display.c_str());
    if (!d) return false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    Window w = 0;
    while (!w && std::chrono::steady_clock::now() < until) {
        w = find_titled(d, DefaultRootWindow(d), title);
        if (!w) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (w) {
        std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms));
        MenuScreenshot last;
        while (shot && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            XSync(d, False);
            MenuScreenshot now = read_back(d, w);
            // A picture counts once two reads in a row agree and it has more than one colour,
            // which rules out a blank or half-drawn window. The first read is compared with an
            // empty shot, so at least two are needed.
            if (!now.pixels.empty() && several_colours(now) && now == last && (!accept || accept(now))) {
                *shot = now;
                break;
            }
            last = now;
        }
        // The window manager protocol's polite close request, which lets the program shut down by
        // its own path.
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, w, False, NoEventMask, &e);
        XFlush(d);
    }
    x_close_reader(d);
    return w != 0;
}

// Mixes in three bytes per pixel, lowest first, so pixel order matters; width and height do not
// enter.
std::uint64_t menu_screenshot_hash(const MenuScreenshot& s) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint32_t p : s.pixels)
        for (int b = 0; b < 3; ++b) {
            h ^= (p >> (8 * b)) & 0xFF;
            h *= 1099511628211ull;
        }
    return h;
}

// Splits each pixel from the top byte down: 0x102030 becomes 0x10, 0x20, 0x30. Rows are packed,
// hence the stride of width * 3.
void menu_screenshot_write_png(const std::string& path, const MenuScreenshot& s) {
    std::vector<unsigned char> rgb(s.pixels.size() * 3);
    for (std::size_t i = 0; i < s.pixels.size(); ++i) {
        rgb[i * 3] = static_cast<unsigned char>(s.pixels[i] >> 16);
        rgb[i * 3 + 1] = static_cast<unsigned char>(s.pixels[i] >> 8);
        rgb[i * 3 + 2] = static_cast<unsigned char>(s.pixels[i]);
    }
    stbi_write_png(path.c_str(), s.width, s.height, 3, rgb.data(), s.width * 3);
}
