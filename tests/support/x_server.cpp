#include "tests/support/x_server.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

XServer::XServer(int width, int height) {
    int fds[2];
    if (pipe(fds) != 0) {
        error_ = "no pipe";
        return;
    }
    pid_t pid = fork();
    if (pid == 0) {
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
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        error_ = "no fork";
        return;
    }
    pid_ = pid;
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
    setenv("DISPLAY", name.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "x11", 1);
}

XServer::~XServer() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status;
        waitpid(pid_, &status, 0);
    }
}

namespace {
bool window_of(void* sdl_window, Display** sdl_display, Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!sdl_window || !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdl_window), &info) ||
        info.subsystem != SDL_SYSWM_X11)
        return false;
    *sdl_display = info.info.x11.display;
    *window = info.info.x11.window;
    return true;
}
}  // namespace

std::vector<std::uint32_t> x_window_capture(void* sdl_window, int w, int h) {
    Display* own = nullptr;
    Window window = 0;
    if (!window_of(sdl_window, &own, &window)) return {};
    XSync(own, False);
    Display* d = XOpenDisplay(nullptr);
    if (!d) return {};
    XSync(d, False);
    std::vector<std::uint32_t> out;
    XImage* image = XGetImage(d, window, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (image) {
        out.resize(static_cast<std::size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu;
        XDestroyImage(image);
    }
    XCloseDisplay(d);
    return out;
}

void x_window_resize_from_outside(void* sdl_window, int w, int h) {
    Display* own = nullptr;
    Window window = 0;
    if (!window_of(sdl_window, &own, &window)) return;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return;
    XResizeWindow(d, window, static_cast<unsigned>(w), static_cast<unsigned>(h));
    XSync(d, False);
    XCloseDisplay(d);
}

bool write_ppm(const std::string& path, const std::vector<std::uint32_t>& pixels, int w, int h) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h && i < pixels.size(); ++i) {
        unsigned char rgb[3] = {static_cast<unsigned char>(pixels[i] >> 16), static_cast<unsigned char>(pixels[i] >> 8),
                                static_cast<unsigned char>(pixels[i])};
        std::fwrite(rgb, 1, 3, f);
    }
    return std::fclose(f) == 0;
}
