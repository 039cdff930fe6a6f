// Closing the window of a copy in an online session ends that copy: two copies
// of the real program (each a child in a folder of its own, their windows on a
// private X server) play level 1 as one session over loopback, pipelined
// (input delay 5 over a 20 ms test delay), so the game waits inside its frames
// for the other end's rounds. The parent's window is closed: the parent ends
// with 0 and tells the child, which goes on alone; then the child's window is
// closed and the child ends with 0 too. Neither may hang.
#include <gtest/gtest.h>

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/hal/online/udp/udp_fixture.h"
#include "tests/support/demo_road.h"
#include "tests/support/run_vornax.h"
#include "tests/support/shell_command.h"
#include "tests/support/window_shot.h"
#include "tests/support/x_server.h"

namespace {


constexpr const char* kKey = "3c1f9a7e55d20b6481c4e7f3a9d8b2c6073e5f1a4b9c8d2e6f0a1b3c5d7e9f21";
// How long a closed copy may take to end.
constexpr int kEndSeconds = 25;

// The folder the process that owns `window` runs in ("" when unknown).
std::string window_folder(const std::string& display, unsigned long window) {
    std::string pid;
    if (!run_command(xdotool(display, "getwindowpid " + std::to_string(window)), &pid)) return "";
    char path[4096];
    const std::string link = "/proc/" + std::to_string(std::atoi(pid.c_str())) + "/cwd";
    const ssize_t n = readlink(link.c_str(), path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : "";
}

// The last frame of the state-hash lines ("[dh] f.."), or -1.
int last_frame(const std::string& err) {
    const std::size_t at = err.rfind("[dh] f");
    return at == std::string::npos ? -1 : std::atoi(err.c_str() + at + 6);
}

std::string real_path(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

struct Copy {
    TempDir dir;
    VornaxRun run;
    std::atomic<bool> ended{false};
    std::thread thread;
    unsigned long window = 0;
};

void start(Copy& c, const std::string& display, int port_base, bool parent) {
    place_demo_cartridge(c.dir);
    VornaxRunOptions o = demo_run_options(c.dir, {{"DISPLAY", display},
                                                  {"VORNAX_LEVEL", "1"},
                                                  {"VORNAX_VS_PLAYERS", "2"},
                                                  {"VORNAX_COMMS_PORT", std::to_string(port_base)},
                                                  {"VORNAX_COMMS_KEY", kKey},
                                                  {"VORNAX_NETMODE", "lockstep"},
                                                  {"VORNAX_COMMS_WAIT_MS", "60000"},
                                                  {"VORNAX_COMMS_DELAY_MS", "20"},
                                                  {"VORNAX_COMMS_INPUT_DELAY", "5"},
                                                  {"VORNAX_VS_STATE_HASH", "1"},
                                                  {"VORNAX_COMMS_ROLE", parent ? "parent" : "child"}});
    if (!parent) o.env["VORNAX_COMMS_SLOT"] = "1";
    o.unset = {"VORNAX_SCENE_FRAMES", "WAYLAND_DISPLAY"};
    o.timeout_seconds = 120;
    c.thread = std::thread([&c, o] {
        c.run = run_vornax(o);
        c.ended = true;
    });
}

TEST(WindowCloseRoad, AClosedWindowEndsItsCopyAndTheOtherGoesOnAlone) {
    ASSERT_TRUE(run_command("command -v xdotool")) << "xdotool is not installed (scripts/install-deps installs it)";
    XServer x(1600, 900);
    ASSERT_TRUE(x.ok()) << x.error();
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    const int base = udp_test::free_port_base(11);
    ASSERT_GT(base, 0);

    Copy parent, child;
    start(parent, display, base, true);
    start(child, display, base, false);

    // Both windows show once the session is up; each is told by its folder.
    const bool shown = wait_until([&] {
        std::string ids;
        run_command(xdotool(display, "search --onlyvisible --name '^VORNAX'"), &ids);
        std::stringstream in(ids);
        for (unsigned long id = 0; in >> id;) {
            const std::string folder = window_folder(display, id);
            if (folder == real_path(parent.dir.path())) parent.window = id;
            if (folder == real_path(child.dir.path())) child.window = id;
        }
        return (parent.window && child.window) || parent.ended || child.ended;
    }, 100);
    // The session runs a while, its frames waiting on the other end's rounds.
    if (shown) std::this_thread::sleep_for(std::chrono::seconds(4));
    const bool both_ran = !parent.ended && !child.ended;

    bool parent_ended = false, child_alone = false, child_ended = false;
    if (parent.window && child.window && both_ran) {
        window_close_request(display, parent.window);
        parent_ended = wait_until([&] { return parent.ended.load(); }, kEndSeconds);
        // The child is left alone and goes on until its own window closes.
        std::this_thread::sleep_for(std::chrono::seconds(8));
        child_alone = !child.ended;
        window_close_request(display, child.window);
        child_ended = wait_until([&] { return child.ended.load(); }, kEndSeconds);
    }
    parent.thread.join();
    child.thread.join();

    ASSERT_TRUE(parent.window && child.window) << "a window never showed\n" << parent.run.err << "\n----\n" << child.run.err;
    ASSERT_TRUE(both_ran) << parent.run.err << "\n----\n" << child.run.err;
    EXPECT_NE(parent.run.err.find("session up after"), std::string::npos) << parent.run.err;
    EXPECT_NE(child.run.err.find("session up after"), std::string::npos) << child.run.err;

    EXPECT_TRUE(parent_ended) << "the parent did not end within " << kEndSeconds << " s of its window closing";
    EXPECT_EQ(parent.run.exit_code, 0) << parent.run.err;
    EXPECT_FALSE(parent.run.timed_out);
    // Its exit told the child, which went on as the session's only player.
    EXPECT_NE(parent.run.err.find("[comms:loopback] closed after"), std::string::npos) << parent.run.err;
    EXPECT_NE(child.run.err.find("[comms:loopback] the parent left the session at round"), std::string::npos)
        << child.run.err;
    EXPECT_TRUE(child_alone) << child.run.err;
    EXPECT_GT(last_frame(child.run.err), last_frame(parent.run.err)) << "the child's frames stopped with the parent";

    EXPECT_TRUE(child_ended) << "the child did not end within " << kEndSeconds << " s of its window closing";
    EXPECT_EQ(child.run.exit_code, 0) << child.run.err;
    EXPECT_FALSE(child.run.timed_out);
}

}  // namespace
