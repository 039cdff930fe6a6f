// The real program's front end: with a screen it opens its window on the
// menu and waits for the player (closing the window quits with 0), with or
// without game data; without a screen it goes on as before.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "frontend/first_run/first_run.h"
#include "platform/env.h"
#include "tests/support/run_vornax.h"
#include "tests/support/x_server.h"

namespace {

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
    Display* d = XOpenDisplay(display.c_str());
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
    XCloseDisplay(d);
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
    EXPECT_NE(log.find("[coop-menu] Put your .qvr beside the game; retry. See extraction.log.\n"), std::string::npos)
        << log;
}

}  // namespace
