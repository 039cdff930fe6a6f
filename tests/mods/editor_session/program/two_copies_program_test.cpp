// Two copies of the program on one machine, each in a folder of its own on the
// demo cartridge, both asked for the editor channel on one port: the first
// listens; the second says in one line that the port is taken and runs on with
// its channel off, and neither run is the worse for it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "hosting/types.h"
#include "platform/tcp_socket.h"
#include "tests/support/build_paths.h"
#include "tests/support/demo_road.h"
#include "tests/support/run_vornax.h"

namespace {

VornaxRunOptions level_run(const TempDir& dir, u16 port, int frames) {
    return demo_run_options(dir, {{"VORNAX_LEVEL", "1"},
                                  {"VORNAX_SCENE_FRAMES", std::to_string(frames)},
                                  {"VORNAX_EDITOR_CHANNEL", "1"},
                                  {"VORNAX_EDITOR_PORT", std::to_string(port)},
                                  {"XDG_DATA_HOME", dir.file("data")},
                                  {"XDG_RUNTIME_DIR", dir.file("runtime")}});
}

TEST(TwoCopies, TheSecondSaysOnceThatTheEditorPortIsTakenAndBothRunOn) {
    const u16 port = static_cast<u16>(20000 + ::getpid() % 20000);
    TempDir first_dir, second_dir;
    place_demo_cartridge(first_dir);
    place_demo_cartridge(second_dir);
    VornaxRun first;
    std::thread runner([&] { first = run_vornax(level_run(first_dir, port, 900)); });
    // The second starts once the first listens.
    bool listening = false;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         !listening && std::chrono::steady_clock::now() < until;) {
        const int s = tcp_connect_loopback(port);
        if (s >= 0) {
            tcp_close(s);
            listening = true;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    const VornaxRun second = listening ? run_vornax(level_run(second_dir, port, 30)) : VornaxRun{};
    runner.join();
    ASSERT_TRUE(listening) << first.err;
    const std::string taken = "[editor] 127.0.0.1:" + std::to_string(port) + " unavailable; channel stays off\n";
    const std::string listens = "[editor] listening on 127.0.0.1:" + std::to_string(port) + "\n";
    EXPECT_EQ(occurrences(second.err, taken), 1) << second.err;
    EXPECT_EQ(occurrences(second.err, listens), 0) << second.err;
    EXPECT_EQ(occurrences(second.err, "[editor] the channel's token is in"), 0) << "the second copy writes no token";
    EXPECT_EQ(second.exit_code, 0) << second.err;
    EXPECT_NE((second.out + second.err).find("player at ("), std::string::npos) << "the second copy's level runs";
    EXPECT_EQ(occurrences(first.err, listens), 1) << first.err;
    EXPECT_EQ(occurrences(first.err, "unavailable; channel stays off"), 0) << first.err;
    EXPECT_EQ(first.exit_code, 0) << first.err;
    EXPECT_FALSE(first.timed_out);
}

}  // namespace
