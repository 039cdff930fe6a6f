// The real program's front end: with a screen it opens its window on the
// menu and waits for the player (closing the window quits with 0), with or
// without game data; without a screen it goes on as before.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stb_image_write.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "frontend/first_run/first_run.h"
#include "platform/env.h"
#include "tests/support/run_vornax.h"
#include "tests/support/x_server.h"

namespace {

// The program makes and drops windows while the tests walk its window tree: a
// window that is gone by the time it is asked about is not an error of the
// test, the reader's connection only counts it.
Display* open_for_walking(const std::string& display) { return x_open_reader(display.c_str()); }

Window find_titled(Display* d, Window w, const char* title) {
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        bool same = std::strcmp(name, title) == 0;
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

// Waits for the program's window to show, lets it draw for a while, then
// closes it as a window manager would.
void close_when_shown(const std::string& display, std::atomic<bool>* seen) {
    Display* d = open_for_walking(display);
    if (!d) return;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    Window w = 0;
    while (!w && std::chrono::steady_clock::now() < until) {
        w = find_titled(d, DefaultRootWindow(d), "Vornax Co-op");
        if (!w) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (w) {
        *seen = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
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
}

// What the screen shows inside the window: its client area read back from
// the X server, 0x00RRGGBB row after row.
struct Screenshot {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    bool operator==(const Screenshot& o) const { return width == o.width && height == o.height && pixels == o.pixels; }
};

Screenshot read_back(Display* d, Window w) {
    Screenshot shot;
    XWindowAttributes a{};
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

bool blank(const Screenshot& s) {
    for (std::uint32_t p : s.pixels)
        if (p != s.pixels.front()) return false;
    return true;
}

// FNV-1a over the pixels' three colour bytes.
std::uint64_t screenshot_hash(const Screenshot& s) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint32_t p : s.pixels)
        for (int b = 0; b < 3; ++b) {
            h ^= (p >> (8 * b)) & 0xFF;
            h *= 1099511628211ull;
        }
    return h;
}

void write_png(const std::string& path, const Screenshot& s) {
    std::vector<unsigned char> rgb(s.pixels.size() * 3);
    for (std::size_t i = 0; i < s.pixels.size(); ++i) {
        rgb[i * 3] = static_cast<unsigned char>(s.pixels[i] >> 16);
        rgb[i * 3 + 1] = static_cast<unsigned char>(s.pixels[i] >> 8);
        rgb[i * 3 + 2] = static_cast<unsigned char>(s.pixels[i]);
    }
    stbi_write_png(path.c_str(), s.width, s.height, 3, rgb.data(), s.width * 3);
}

// Waits for the program's window, reads back what it shows once two reads a
// little apart agree and show more than one colour, then closes the window as
// a window manager would.
void screenshot_and_close(const std::string& display, Screenshot* out) {
    Display* d = open_for_walking(display);
    if (!d) return;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    Window w = 0;
    while (!w && std::chrono::steady_clock::now() < until) {
        w = find_titled(d, DefaultRootWindow(d), "Vornax Co-op");
        if (!w) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (w) {
        Screenshot last;
        while (std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            XSync(d, False);
            Screenshot now = read_back(d, w);
            if (!now.pixels.empty() && !blank(now) && now == last) {
                *out = now;
                break;
            }
            last = now;
        }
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
}

std::string play_log(const TempDir& folder, const VornaxRun& run) {
    for (const std::string& f : run.files)
        if (f.find("playlog/play_") != std::string::npos && f.size() > 4 && f.compare(f.size() - 4, 4, ".log") == 0)
            return folder.read(f);
    return run.err;
}

class FrontEndProgram : public ::testing::TestWithParam<bool> {};

TEST_P(FrontEndProgram, OpensItsWindowOnTheMenuAndQuitsWhenItIsClosed) {
    const bool game_data = GetParam();
    XServer x(1600, 1200);
    ASSERT_TRUE(x.ok()) << x.error();
    const std::string display = env_get("DISPLAY");
    TempDir folder;
    folder.write("assets/.keep", "");
    if (game_data)
        for (const char* relative : kFirstRunAssets) folder.write(std::string("assets/") + relative, "x");
    VornaxRunOptions o;
    o.folder = folder.path();
    o.env["DISPLAY"] = display;
    o.env["SDL_VIDEODRIVER"] = "x11";
    o.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/nonexistent";
    o.env["VORNAX_ASSET_ROOT"] = folder.file("assets");
    o.timeout_seconds = 60;
    std::atomic<bool> seen{false};
    std::thread closer(close_when_shown, display, &seen);
    VornaxRun run = run_vornax(o);
    closer.join();
    const std::string log = play_log(folder, run);
    EXPECT_TRUE(seen) << "the window \"Vornax Co-op\" never showed\n" << log;
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 0) << log;
    EXPECT_EQ(log.find("[coop-menu] start action"), std::string::npos) << "nothing was chosen, nothing boots";
    EXPECT_EQ(log.find("[first-run]") != std::string::npos, !game_data) << log;
}

INSTANTIATE_TEST_SUITE_P(GameData, FrontEndProgram, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WithGameData" : "WithoutGameData"; });

// The front end started on the X server of `display` in a folder of its own
// (with the game data's files when `game_data`), drawn in software with the
// nearest-pixel filter so that its picture does not depend on a graphics
// driver; its window read back once steady, then closed.
struct ShownRun {
    VornaxRun run;
    Screenshot shot;
    std::string log;
};
ShownRun run_and_read_back(const std::string& display, bool game_data) {
    TempDir folder;
    folder.write("assets/.keep", "");
    folder.write("settings.json", "{\n  \"PresentBackend\": 0,\n  \"PresentFilter\": 0\n}\n");
    if (game_data)
        for (const char* relative : kFirstRunAssets) folder.write(std::string("assets/") + relative, "x");
    VornaxRunOptions o;
    o.folder = folder.path();
    o.env["DISPLAY"] = display;
    o.env["SDL_VIDEODRIVER"] = "x11";
    o.env["SDL_AUDIODRIVER"] = "dummy";
    o.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/nonexistent";
    o.env["VORNAX_ASSET_ROOT"] = folder.file("assets");
    o.env["XDG_DATA_HOME"] = folder.file("data");
    o.timeout_seconds = 60;
    ShownRun r;
    std::thread reader(screenshot_and_close, display, &r.shot);
    r.run = run_vornax(o);
    reader.join();
    r.log = play_log(folder, r.run);
    return r;
}

// What the player sees first, read back from the screen: the first-run page
// with its message when the game data is missing, the main menu when it is
// there. The expected pictures are checksums; a mismatch writes the picture
// out beside the test.
struct ShownCase {
    const char* name;
    bool game_data;
    std::uint64_t expected;
};

class FrontEndProgramShows : public ::testing::TestWithParam<ShownCase> {};

TEST_P(FrontEndProgramShows, TheWindowShowsTheExpectedPicture) {
    const ShownCase c = GetParam();
    XServer x(1600, 1200);
    ASSERT_TRUE(x.ok()) << x.error();
    const ShownRun r = run_and_read_back(env_get("DISPLAY"), c.game_data);
    const Screenshot& shot = r.shot;
    EXPECT_EQ(r.run.exit_code, 0) << r.log;
    ASSERT_FALSE(shot.pixels.empty()) << "the window never showed a steady picture\n" << r.log;
    const std::uint64_t h = screenshot_hash(shot);
    if (h != c.expected) {
        const std::string path = std::string("screen-") + c.name + "-actual.png";
        write_png(path, shot);
        ADD_FAILURE() << c.name << ": the window shows another picture (" << shot.width << " x " << shot.height
                      << ", hash 0x" << std::hex << h << "); it is written to " << path;
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, FrontEndProgramShows,
                         ::testing::Values(ShownCase{"first-run", false, 0x3daf686498ce4989ull},
                                           ShownCase{"main-menu", true, 0x6e37e19f197fca87ull}),
                         [](const auto& info) { return std::string(info.param.game_data ? "MainMenu" : "FirstRun"); });

// On a display smaller than the window's first size the window shrinks to fit
// it, keeping the picture's aspect, so the status line at its bottom is seen.
TEST(FrontEndProgramSmallDisplay, TheWindowFitsTheScreenKeepingItsAspect) {
    struct Case {
        int width, height;
    } const kCases[] = {{1368, 900}, {1000, 1200}};
    for (const Case& c : kCases) {
        XServer x(c.width, c.height);
        ASSERT_TRUE(x.ok()) << x.error();
        const ShownRun r = run_and_read_back(env_get("DISPLAY"), false);
        const Screenshot& shot = r.shot;
        const std::string& log = r.log;
        ASSERT_FALSE(shot.pixels.empty()) << "the window never showed\n" << log;
        EXPECT_LE(shot.width, c.width) << log;
        EXPECT_LE(shot.height, c.height) << log;
        EXPECT_NEAR(shot.width * 3.0 / (shot.height * 4.0), 1.0, 0.01) << shot.width << " x " << shot.height;
        EXPECT_NE(log.find("[win] a 1536x1152 window does not fit the work area"), std::string::npos) << log;
    }
}

TEST(FrontEndProgramHeadless, WithoutAScreenMissingGameDataStopsWithCode2) {
    TempDir folder;
    folder.write("assets/.keep", "");
    VornaxRunOptions o;
    o.folder = folder.path();
    o.env["VORNAX_ASSET_ROOT"] = folder.file("assets");
    o.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
    VornaxRun run = run_vornax(o);
    std::string log = play_log(folder, run);
    EXPECT_EQ(run.exit_code, 2) << log;
    const std::string status = std::string("[coop-menu] ") + kNoTablesStatus + "\n";
    EXPECT_NE(log.find(status), std::string::npos) << log;
    // The terminal is shown the same line, and the told refusal leaves no
    // crash or exit report.
    EXPECT_NE(run.err.find(status), std::string::npos) << run.err;
    for (const std::string& file : run.files)
        EXPECT_TRUE(file.rfind("exit.txt", 0) != 0 && file.rfind("crash", 0) != 0 &&
                    file.rfind("vornax-crashes/", 0) != 0)
            << file;
}

}  // namespace
