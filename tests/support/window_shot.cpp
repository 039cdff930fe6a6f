/*
 * Reads and closes windows through a short-lived X connection of its own, opened for each call and
 * closed before returning. A capture becomes a plain pixel array, which the two counting functions
 * then work on without any X server.
 */
#include "tests/support/window_shot.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unordered_set>

#include "render/present/present.h"
#include "tests/support/x_server.h"

WindowShot window_shot(const std::string& display, unsigned long window) {
    WindowShot shot;
    // A picture this process handed to the window's update is on the server
    // before it is read back.
    present_update_wait();
    Display* d = x_open_reader(display.c_str());
    if (!d) return shot;
    const Window w = static_cast<Window>(window);
    // A round trip makes the server answer on this connection before the window is queried.
    XSync(d, False);
    XWindowAttributes a{};
    // XGetImage fails with BadMatch on a window that is not viewable, so the map state is checked
    // first. The shot keeps its 0 x 0 size unless an image was really fetched.
    if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable && a.width > 0 && a.height > 0) {
        if (XImage* image = XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                                      AllPlanes, ZPixmap)) {
            shot.width = a.width;
            shot.height = a.height;
            shot.pixels.resize(static_cast<std::size_t>(a.width) * a.height);
            for (int y = 0; y < a.height; ++y)
                for (int x = 0; x < a.width; ++x)
                    shot.pixels[static_cast<std::size_t>(y) * a.width + x] =
                        static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu;
            XDestroyImage(image);
        }
    }
    x_close_reader(d);
    return shot;
}

long window_shots_apart(const WindowShot& a, const WindowShot& b) {
    // Two unreadable shots are both 0 x 0 and so compare as 0 pixels apart; a test should check
    // that a shot has pixels first.
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) return -1;
    long n = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) n += a.pixels[i] != b.pixels[i];
    return n;
}

std::size_t window_shot_colours(const WindowShot& shot) {
    return std::unordered_set<std::uint32_t>(shot.pixels.begin(), shot.pixels.end()).size();
}

// This only asks: the window's program receives a client message and decides itself whether to
// close.
void window_close_request(const std::string& display, unsigned long window) {
    Display* d = x_open_reader(display.c_str());
    if (!d) return;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = static_cast<Window>(window);
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    XSendEvent(d, static_cast<Window>(window), False, NoEventMask, &e);
    XFlush(d);
    x_close_reader(d);
}
