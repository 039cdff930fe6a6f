/*
 * Starts Xvfb as a child process, learns its display number through a pipe and redirects this
 * process's environment to it until the object is destroyed. The capture, resize and focus helpers
 * find an SDL window's X id and then act on it over a second connection, as another program would.
 * Those connections sit in a fixed slot table shared with a process-wide error handler, which
 * counts the expected errors per connection and passes on the rest.
 */
#include "tests/support/x_server.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "render/present/present.h"
#include "tests/support/started_processes.h"

// Xvfb picks a free display itself and writes its number and a newline to the descriptor named by
// -displayfd; reading that line also waits until the server is ready.
XServer::XServer(int width, int height) {
    int fds[2];
    if (pipe(fds) != 0) {
        error_ = "no pipe";
        return;
    }
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        if (!started_child_setup(parent)) _exit(127);
        close(fds[0]);
        std::string fd = std::to_string(fds[1]);
        std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Once the parent's copy is closed, an Xvfb that dies early leaves the pipe at end of file, so
    // the read loop ends with an empty number instead of hanging.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        error_ = "no fork";
        return;
    }
    // Stored before the server has answered, so the destructor ends the process group even when no
    // display number arrives.
    pid_ = pid;
    started_group_add(pid);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
        error_ = "Xvfb did not start (is the xvfb package installed?)";
        return;
    }
    display_ = std::atoi(number.c_str());
    std::string name = ":" + number;
    // The old values must be saved before the setenv calls below overwrite them. A flag is kept
    // beside the value because an unset variable and an empty one are restored differently.
    for (Found& f : found_) {
        const char* value = getenv(f.name);
        f.set = value != nullptr;
        f.value = value ? value : "";
    }
    setenv("DISPLAY", name.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "x11", 1);
}

XServer::~XServer() {
    // The windows go with the video subsystem: no update of theirs in flight.
    present_update_wait();
    // SDL's connection has to close while the server still runs: Xlib ends the whole process when
    // a connection breaks under it.
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (pid_ > 0) started_group_end(pid_, true);
    if (display_ < 0) return;  // it never pointed anything at itself
    for (const Found& f : found_) {
        if (f.set)
            setenv(f.name, f.value.c_str(), 1);
        else
            unsetenv(f.name);
    }
}

namespace {
// The readers' connections and their error counts, in fixed slots the error
// handler can look through from any thread.
constexpr int kReaders = 32;
// A null entry marks a free slot; the error count at the same index belongs to that connection.
std::atomic<Display*> g_readers[kReaders];
std::atomic<int> g_reader_errors[kReaders];
std::atomic<XErrorHandler> g_before_readers{nullptr};

int reader_slot(Display* d) {
    for (int i = 0; i < kReaders; ++i)
        if (g_readers[i].load() == d) return i;
    return -1;
}

// Xlib has one error handler for the whole process, so the connection is looked up to tell a
// reader's errors from those of SDL. Returning 0 lets the program go on, where Xlib's default
// handler would exit.
int on_x_error(Display* d, XErrorEvent* e) {
    const int slot = reader_slot(d);
    if (slot >= 0 && (e->error_code == BadWindow || e->error_code == BadDrawable || e->error_code == BadMatch)) {
        g_reader_errors[slot].fetch_add(1);
        return 0;
    }
    XErrorHandler before = g_before_readers.load();
    return before ? before(d, e) : 0;
}

bool window_of(void* sdl_window, Display** sdl_display, Window* window) {
    SDL_SysWMinfo info;
    // SDL requires the version to be filled in before the call, as it tells the library which
    // struct layout the caller was built with.
    SDL_VERSION(&info.version);
    if (!sdl_window || !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdl_window), &info) ||
        info.subsystem != SDL_SYSWM_X11)
        return false;
    *sdl_display = info.info.x11.display;
    *window = info.info.x11.window;
    return true;
}
}  // namespace

Display* x_open_reader(const char* display) {
    // SDL puts its own handler in and back while the test runs: ours goes in
    // again with every connection, over whatever is there now.
    XErrorHandler before = XSetErrorHandler(on_x_error);
    // Storing our own handler as the earlier one would make it call itself without end on the
    // first error it passes on.
    if (before != on_x_error) g_before_readers.store(before);
    Display* d = XOpenDisplay(display);
    if (!d) return nullptr;
    for (int i = 0; i < kReaders; ++i) {
        Display* expected = nullptr;
        // The exchange claims a free slot atomically, so two threads opening readers at once
        // cannot take the same one.
        if (g_readers[i].compare_exchange_strong(expected, d)) {
            g_reader_errors[i].store(0);
            return d;
        }
    }
    XCloseDisplay(d);  // more readers at once than any test needs
    return nullptr;
}

void x_close_reader(Display* d) {
    if (!d) return;
    const int slot = reader_slot(d);
    // The slot is released after the close, so errors that arrive while Xlib finishes the
    // connection are still recognised as a reader's.
    XCloseDisplay(d);
    if (slot >= 0) g_readers[slot].store(nullptr);
}

int x_reader_errors(Display* d) {
    const int slot = reader_slot(d);
    return slot >= 0 ? g_reader_errors[slot].load() : 0;
}

std::vector<std::uint32_t> x_window_capture(void* sdl_window, int w, int h) {
    present_update_wait();  // the last handed picture reaches the server first
    Display* own = nullptr;
    Window window = 0;
    if (!window_of(sdl_window, &own, &window)) return {};
    // The server keeps no order between requests of different connections; SDL's own must be
    // processed before the second connection reads the window.
    XSync(own, False);
    Display* d = x_open_reader(nullptr);
    if (!d) return {};
    std::vector<std::uint32_t> out;
    // A busy server may not have shown the window yet (BadMatch): ask again a
    // few times. A window that has gone answers no attributes.
    for (int attempt = 0; attempt < 40 && out.empty(); ++attempt) {
        // Forty attempts with 39 pauses of 25 ms give a hidden window about one second to appear.
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        XSync(d, False);
        XWindowAttributes a{};
        if (!XGetWindowAttributes(d, window, &a)) break;
        if (a.map_state != IsViewable) continue;
        const int before = x_reader_errors(d);
        XImage* image =
            XGetImage(d, window, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
        if (!image) continue;
        // An unchanged error count shows that the image was fetched without an X error. If a
        // BadMatch raises it from 0 to 1, nothing is stored and the loop tries again.
        if (x_reader_errors(d) == before) {
            out.resize(static_cast<std::size_t>(w) * h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    out[static_cast<std::size_t>(y) * w + x] =
                        static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu;
        }
        XDestroyImage(image);
    }
    x_close_reader(d);
    return out;
}

void x_window_resize_from_outside(void* sdl_window, int w, int h) {
    Display* own = nullptr;
    Window window = 0;
    if (!window_of(sdl_window, &own, &window)) return;
    Display* d = x_open_reader(nullptr);
    if (!d) return;
    XResizeWindow(d, window, static_cast<unsigned>(w), static_cast<unsigned>(h));
    XSync(d, False);
    x_close_reader(d);
}

bool x_window_focus_from_outside(void* sdl_window, bool onto_window) {
    Display* own = nullptr;
    Window window = 0;
    if (!window_of(sdl_window, &own, &window)) return false;
    Display* d = x_open_reader(nullptr);
    if (!d) return false;
    // Focusing a window that is not viewable raises BadMatch, which the handler counts; the wait
    // below then runs out and the result is false.
    XSetInputFocus(d, onto_window ? window : None, RevertToNone, CurrentTime);
    XSync(d, False);
    x_close_reader(d);
    auto* w = static_cast<SDL_Window*>(sdl_window);
    // SDL changes its focus flag only when it processes the X event, so events are pumped for up
    // to 400 rounds of 5 ms, about two seconds.
    for (int i = 0; i < 400; ++i) {
        SDL_PumpEvents();
        if (((SDL_GetWindowFlags(w) & SDL_WINDOW_INPUT_FOCUS) != 0) == onto_window) return true;
        usleep(5000);
    }
    return false;
}

bool write_ppm(const std::string& path, const std::vector<std::uint32_t>& pixels, int w, int h) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h && i < pixels.size(); ++i) {
        // PPM wants the bytes as red, green, blue: 0x123456 is written as 12 34 56.
        unsigned char rgb[3] = {static_cast<unsigned char>(pixels[i] >> 16), static_cast<unsigned char>(pixels[i] >> 8),
                                static_cast<unsigned char>(pixels[i])};
        std::fwrite(rgb, 1, 3, f);
    }
    // Buffered bytes may reach the disk only at the close, so a failure there has to count as a
    // failed write.
    return std::fclose(f) == 0;
}
