// The program on level 1 of the demo cartridge with the editor channel on, and
// the channel's seat and token as editors and other local processes meet them:
// two copies on two ports, sharing one runtime folder, each keep a token of
// their own; a client without the token is answered at once while an editor
// holds the seat and never takes it; a seated editor that stays silent past
// its idle deadline is closed with one line and the seat is free again; and a
// client that connects while the star select runs gets its greeting.
// (Each child is found by its folder to read its log while it runs.)
#include <gtest/gtest.h>

#include <dirent.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "hosting/types.h"
#include "mods/editor/editor_channel.h"
#include "platform/env.h"
#include "platform/tcp_socket.h"
#include "tests/support/demo_road.h"
#include "tests/support/editor_client.h"
#include "tests/support/run_vornax.h"

namespace {

using Clock = std::chrono::steady_clock;

// A client of a child's channel: reads until `lines` lines came, the channel
// hung up or `seconds` passed.
struct Peer {
    int socket = -1;
    std::string received;
    bool closed = false;
    explicit Peer(u16 port) { socket = tcp_connect_loopback(port); }
    ~Peer() { tcp_close(socket); }
    bool send(const std::string& text) const {
        return socket >= 0 && tcp_send(socket, text.data(), text.size()) == long(text.size());
    }
    void read(std::size_t lines, int seconds = 5) {
        auto count = [&] { return std::size_t(std::count(received.begin(), received.end(), '\n')); };
        for (auto until = Clock::now() + std::chrono::seconds(seconds); socket >= 0 && !closed && count() < lines && Clock::now() < until;) {
            if (!tcp_wait_readable(socket, 10)) continue;
            char buffer[1024];
            const long n = tcp_receive(socket, buffer, sizeof buffer);
            if (n > 0)
                received.append(buffer, std::size_t(n));
            else if (n == kTcpClosed || n == kTcpFailed)
                closed = true;
        }
    }
    // What the next `lines` lines are (taken from what was received).
    std::string take(std::size_t lines, int seconds = 5) {
        read(lines, seconds);
        std::size_t at = 0;
        for (std::size_t k = 0; k < lines && at != std::string::npos; ++k) {
            at = received.find('\n', at);
            if (at != std::string::npos) ++at;
        }
        if (at == std::string::npos) at = received.size();
        std::string out = received.substr(0, at);
        received.erase(0, at);
        return out;
    }
};

u16 port_of_test(int k) { return static_cast<u16>(20000 + (::getpid() * 13 + 7 * k) % 20000); }

VornaxRunOptions channel_run(const TempDir& dir, const TempDir& runtime, u16 port, int frames,
                             std::map<std::string, std::string> more = {}) {
    std::map<std::string, std::string> env = {{"VORNAX_LEVEL", "1"},
                                              {"VORNAX_SCENE_FRAMES", std::to_string(frames)},
                                              {"VORNAX_EDITOR_CHANNEL", "1"},
                                              {"VORNAX_EDITOR_PORT", std::to_string(port)},
                                              {"XDG_DATA_HOME", dir.file("data")},
                                              {"XDG_RUNTIME_DIR", runtime.path()}};
    for (const auto& [name, value] : more) env[name] = value;
    VornaxRunOptions o = demo_run_options(dir, env);
    o.timeout_seconds = 120;
    return o;
}

// Waits until a listener answers on `port` (a probe that connects and leaves).
bool wait_listening(u16 port) {
    for (auto until = Clock::now() + std::chrono::seconds(60); Clock::now() < until;) {
        const int s = tcp_connect_loopback(port);
        if (s >= 0) {
            tcp_close(s);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The token in the file of a child on `port` whose runtime folder is
// `runtime`, by the program's own rule (the child writes it just after it
// begins to listen).
std::string token_of(const TempDir& runtime, u16 port) {
    env_set("XDG_RUNTIME_DIR", runtime.path().c_str());
    std::string token;
    for (auto until = Clock::now() + std::chrono::seconds(10); token.size() != 64 && Clock::now() < until;) {
        token = editor_client::read_token(editor_token_path(port));
        if (token.size() != 64) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return token;
}

std::string auth(const std::string& token) { return "auth " + token + "\n"; }

TEST(EditorSeat, TwoCopiesOnTwoPortsKeepTheirOwnTokens) {
    const u16 first_port = port_of_test(0), second_port = port_of_test(1);
    TempDir first_dir, second_dir, runtime;
    place_demo_cartridge(first_dir);
    place_demo_cartridge(second_dir);
    VornaxRun first, second;
    std::thread a([&] { first = run_vornax(channel_run(first_dir, runtime, first_port, 900)); });
    std::thread b([&] { second = run_vornax(channel_run(second_dir, runtime, second_port, 900)); });
    const bool both = wait_listening(first_port) && wait_listening(second_port);
    std::string first_token, second_token, first_reply, second_reply, crossed;
    if (both) {
        // Both have written theirs once they listen.
        first_token = token_of(runtime, first_port);
        second_token = token_of(runtime, second_port);
        Peer one(first_port), two(second_port);
        one.send(auth(first_token) + "ping\n");
        two.send(auth(second_token) + "ping\n");
        first_reply = one.take(2);
        second_reply = two.take(2);
        Peer wrong(second_port);
        wrong.send(auth(first_token));
        crossed = wrong.take(1);
    }
    a.join();
    b.join();
    ASSERT_TRUE(both) << first.err << second.err;
    EXPECT_EQ(first_token.size(), 64u);
    EXPECT_EQ(second_token.size(), 64u);
    EXPECT_NE(first_token, second_token);
    EXPECT_EQ(first_reply, "ok\npong\n") << first.err;
    EXPECT_EQ(second_reply, "ok\npong\n") << second.err;
    EXPECT_EQ(crossed, "err wrong token; closing\n") << "a token is its own port's";
    EXPECT_EQ(occurrences(first.err, "[editor] the channel's token is in " + editor_token_path(first_port) + "\n"), 1)
        << first.err;
    EXPECT_EQ(occurrences(second.err, "[editor] the channel's token is in " + editor_token_path(second_port) + "\n"), 1)
        << second.err;
    EXPECT_EQ(first.exit_code, 0) << first.err;
    EXPECT_EQ(second.exit_code, 0) << second.err;
}

TEST(EditorSeat, OthersAreAnsweredAtOnceAndASilentEditorGivesTheSeatBack) {
    const u16 port = port_of_test(2);
    TempDir dir, runtime;
    place_demo_cartridge(dir);
    VornaxRun run;
    std::thread runner([&] { run = run_vornax(channel_run(dir, runtime, port, 900, {{"VORNAX_EDITOR_IDLE_SECONDS", "2"}})); });
    const bool listening = wait_listening(port);
    std::string seated, stranger, rival, still, idle_line, next;
    bool idle_closed = false;
    Clock::duration stranger_wait{}, silent_for{};
    if (listening) {
        const std::string token = token_of(runtime, port);
        Peer editor(port);
        editor.send(auth(token));
        seated = editor.take(1);
        // While the editor holds the seat: a client without the token gets its
        // answer at once, and one with it is told the seat is taken.
        const auto asked = Clock::now();
        Peer other(port);
        other.send(auth(std::string(64, '0')));
        stranger = other.take(1);
        stranger_wait = Clock::now() - asked;
        Peer second(port);
        second.send(auth(token));
        rival = second.take(1);
        // A level whose overlay this cartridge's tables do not carry is
        // refused, and the program runs on.
        editor.send("warp 9 145\nping\n");
        still = editor.take(2);
        // Then the editor stays silent.
        const auto quiet = Clock::now();
        idle_line = editor.take(1, 10);
        editor.read(1, 2);
        idle_closed = editor.closed;
        silent_for = Clock::now() - quiet;
        Peer after(port);
        after.send(auth(token) + "ping\n");
        next = after.take(2);
    }
    runner.join();
    ASSERT_TRUE(listening) << run.err;
    EXPECT_EQ(seated, "ok\n") << run.err;
    EXPECT_EQ(stranger, "err wrong token; closing\n") << run.err;
    EXPECT_LT(stranger_wait, std::chrono::seconds(2)) << "the stranger waited for the seat";
    EXPECT_EQ(rival, "err another editor holds the channel; closing\n") << run.err;
    EXPECT_EQ(still, "err level not mounted in this build\npong\n") << "the seated editor keeps the seat";
    EXPECT_EQ(idle_line, "err no line for 2 seconds; closing\n") << run.err;
    EXPECT_TRUE(idle_closed);
    EXPECT_GE(silent_for, std::chrono::milliseconds(1500));
    EXPECT_EQ(next, "ok\npong\n") << "the seat is free again";
    EXPECT_EQ(run.exit_code, 0) << run.err;
}

// What a running child in `folder` has written to its standard error so far
// (the child is found by its current folder); empty before it runs.
std::string error_so_far(const std::string& folder) {
    char want[PATH_MAX];
    if (!realpath(folder.c_str(), want)) return {};
    DIR* proc = opendir("/proc");
    if (!proc) return {};
    std::string text;
    while (dirent* e = readdir(proc)) {
        const int pid = std::atoi(e->d_name);
        if (pid <= 0) continue;
        char cwd[PATH_MAX];
        const std::string link = "/proc/" + std::to_string(pid) + "/cwd";
        const ssize_t n = readlink(link.c_str(), cwd, sizeof cwd - 1);
        if (n <= 0 || std::string(cwd, std::size_t(n)) != want) continue;
        std::ifstream in("/proc/" + std::to_string(pid) + "/fd/2");
        std::stringstream all;
        all << in.rdbuf();
        text = all.str();
        break;
    }
    closedir(proc);
    return text;
}

bool wait_in_log(const std::string& folder, const std::string& text, int seconds) {
    for (auto until = Clock::now() + std::chrono::seconds(seconds); Clock::now() < until;) {
        if (error_so_far(folder).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The demo's castle (level 2): the left key walks the Player into the pit, and
// the return to the course goes through the star select, held here for 1800
// frames. An editor that connects while it runs is seated and answered.
TEST(EditorSeat, AClientConnectingDuringTheStarSelectGetsItsGreeting) {
    const u16 port = port_of_test(3);
    TempDir dir, runtime;
    place_demo_cartridge(dir);
    VornaxRunOptions o = channel_run(dir, runtime, port, 600,
                                     {{"VORNAX_LEVEL", "2"},
                                      {"VORNAX_STARSEL_FRAMES", "1800"},
                                      {"VORNAX_HOST_KEY", "41@20-120"}});
    VornaxRun run;
    std::thread runner([&] { run = run_vornax(o); });
    const bool in_star_select = wait_listening(port) && wait_in_log(dir.path(), "[starsel] at the seam", 90);
    std::string greeting, answer, log_then;
    if (in_star_select) {
        Peer during(port);
        during.send(auth(token_of(runtime, port)) + "ping\n");
        greeting = during.take(1);
        answer = during.take(1);
        log_then = error_so_far(dir.path());
    }
    runner.join();
    ASSERT_TRUE(in_star_select) << run.err;
    EXPECT_EQ(greeting, "ok\n") << run.err;
    EXPECT_EQ(answer, "pong\n") << run.err;
    EXPECT_EQ(log_then.find("[starsel] the star select did not finish inside 1800 frames"), std::string::npos)
        << "the answers came while the star select ran";
    EXPECT_NE(run.err.find("[starsel] the star select did not finish inside 1800 frames"), std::string::npos) << run.err;
    EXPECT_FALSE(run.timed_out);
}

}  // namespace
