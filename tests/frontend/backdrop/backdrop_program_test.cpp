// The real program's menu under a private X server, with its backdrop child in
// the test pattern: the window shows the child's picture behind the menu's
// page (an expected picture), and the child is gone when the menu has closed.
#include <gtest/gtest.h>

#include <string>

#include "frontend/first_run/first_run.h"
#include "platform/env.h"
#include "tests/support/menu_window.h"
#include "tests/support/run_vornax.h"
#include "tests/support/x_server.h"

#include <thread>

namespace {

std::string play_log(const TempDir& folder, const VornaxRun& run) {
    for (const std::string& f : run.files)
        if (f.find("playlog/play_") != std::string::npos && f.size() > 4 && f.compare(f.size() - 4, 4, ".log") == 0)
            return folder.read(f);
    return run.err;
}

// The pattern's top-left pixel (0x000030) where the menu draws no page: the
// child's picture has arrived.
bool shows_the_pattern(const MenuScreenshot& s) { return !s.pixels.empty() && s.pixels[0] == 0x000030u; }

TEST(BackdropProgram, TheMenuShowsTheChildsPictureBehindItsPage) {
    XServer x(1600, 1200);
    ASSERT_TRUE(x.ok()) << x.error();
    const std::string display = env_get("DISPLAY");
    TempDir folder;
    folder.write("assets/.keep", "");
    for (const char* relative : kFirstRunAssets) folder.write(std::string("assets/") + relative, "x");
    folder.write("settings.json", "{\n  \"PresentBackend\": 0,\n  \"PresentFilter\": 0,\n  \"MenuBackground\": 3\n}\n");
    VornaxRunOptions o;
    o.folder = folder.path();
    o.env["DISPLAY"] = display;
    o.env["SDL_VIDEODRIVER"] = "x11";
    o.env["SDL_AUDIODRIVER"] = "dummy";
    o.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/nonexistent";
    o.env["VORNAX_ASSET_ROOT"] = folder.file("assets");
    o.env["XDG_DATA_HOME"] = folder.file("data");
    o.env["VORNAX_MENU_BACKDROP_PATTERN"] = "1";
    o.env["VORNAX_MENU_BACKDROP_TRACE"] = folder.file("backdrop-trace.txt");
    o.timeout_seconds = 90;
    MenuScreenshot shot;
    bool shown = false;
    std::thread reader([&] {
        shown = menu_window_shoot_and_close(display, "Vornax Co-op", 60, 500, &shot, shows_the_pattern);
    });
    const VornaxRun run = run_vornax(o);
    reader.join();
    const std::string log = play_log(folder, run);
    ASSERT_TRUE(shown) << log;
    EXPECT_EQ(run.exit_code, 0) << log;
    ASSERT_FALSE(shot.pixels.empty()) << "the window never showed the child's picture\n" << log;
    EXPECT_EQ(log.find("[coop-menu] backdrop could not start"), std::string::npos) << log;
    const std::uint64_t expected = 0x43048da16c8b8a88ull;
    const std::uint64_t h = menu_screenshot_hash(shot);
    if (h != expected) {
        const std::string path = "screen-backdrop-pattern-actual.png";
        menu_screenshot_write_png(path, shot);
        ADD_FAILURE() << "the window shows another picture (" << shot.width << " x " << shot.height << ", hash 0x"
                      << std::hex << h << "); it is written to " << path;
    }
    // The child's save files went with it.
    for (const std::string& f : run.files) EXPECT_EQ(f.find("menu-backdrop-"), std::string::npos) << f;
}

}  // namespace
