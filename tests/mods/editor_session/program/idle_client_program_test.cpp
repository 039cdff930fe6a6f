// The program on level 1 of the demo cartridge with the editor channel on: a
// client that connects and never sends its auth line is closed with one line
// after the channel's deadline, the next client gets in, and the run ends as
// asked.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "hosting/types.h"
#include "mods/editor/editor_channel.h"
#include "platform/tcp_socket.h"
#include "tests/support/demo_road.h"
#include "tests/support/run_vornax.h"

namespace {

// What a client reads until the channel hangs up or `seconds` pass.
std::string read_to_close(int socket, int seconds, bool* closed) {
    std::string received;
    *closed = false;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
         !*closed && std::chrono::steady_clock::now() < until;) {
        if (!tcp_wait_readable(socket, 10)) continue;
        char buffer[512];
        const long n = tcp_receive(socket, buffer, sizeof buffer);
        if (n > 0)
            received.append(buffer, static_cast<std::size_t>(n));
        else if (n == kTcpClosed || n == kTcpFailed)
            *closed = true;
    }
    return received;
}

TEST(EditorProgram, AClientThatNeverAuthenticatesIsClosedAfterItsDeadline) {
    const u16 port = static_cast<u16>(20000 + (::getpid() * 7 + 11) % 20000);
    TempDir dir;
    place_demo_cartridge(dir);
    VornaxRun run;
    std::thread runner([&] {
        run = run_vornax(demo_run_options(dir, {{"VORNAX_LEVEL", "1"},
                                                {"VORNAX_SCENE_FRAMES", "480"},
                                                {"VORNAX_EDITOR_CHANNEL", "1"},
                                                {"VORNAX_EDITOR_PORT", std::to_string(port)},
                                                {"XDG_DATA_HOME", dir.file("data")},
                                                {"XDG_RUNTIME_DIR", dir.file("runtime")}}));
    });
    int idle = -1;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         idle < 0 && std::chrono::steady_clock::now() < until;) {
        idle = tcp_connect_loopback(port);
        if (idle < 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::string received;
    bool closed = false;
    std::chrono::steady_clock::duration held{};
    bool next_served = false;
    if (idle >= 0) {
        const auto start = std::chrono::steady_clock::now();
        received = read_to_close(idle, 3 * kEditorAuthSeconds, &closed);
        held = std::chrono::steady_clock::now() - start;
        tcp_close(idle);
        // The next client is served: its wrong token gets its own answer.
        const int next = tcp_connect_loopback(port);
        if (next >= 0) {
            const std::string line = "auth " + std::string(64, '0') + "\n";
            tcp_send(next, line.data(), line.size());
            bool next_closed = false;
            next_served = read_to_close(next, 5, &next_closed) == "err wrong token; closing\n";
            tcp_close(next);
        }
    }
    runner.join();
    ASSERT_GE(idle, 0) << "the channel never listened\n" << run.err;
    EXPECT_EQ(received, "err no auth line within the time allowed; closing\n") << run.err;
    EXPECT_TRUE(closed);
    EXPECT_GE(held, std::chrono::seconds(kEditorAuthSeconds) - std::chrono::milliseconds(500));
    EXPECT_TRUE(next_served) << run.err;
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_FALSE(run.timed_out);
}

}  // namespace
