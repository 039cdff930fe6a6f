// The editor channel's session thread on its own: a real TCP session, on a
// port of this process's own, against the channel's listener, with the game
// thread's pump run by the test. Nothing runs before "auth <token>", a wrong
// token and an HTTP request are closed with one line and queue nothing, and a
// flood is held at 256 waiting commands and answered 16 a frame. The commands'
// own replies on a live game are checked by tests/mods/editor; this program
// links only the channel, so the threaded build can run it whole. The port
// that VORNAX_EDITOR_PORT names, and a port another listener holds.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mods/editor/editor_channel.h"
#include "platform/env.h"
#include "platform/tcp_socket.h"
#include "tests/support/editor_client.h"
#include "tests/support/fresh_process.h"
#include "tests/support/run_vornax.h"

// The game's side of a command is the editor's own (a ping answers "pong").

namespace {

using editor_client::read_token;

struct Client : editor_client::Client {
    explicit Client(bool pump_while_waiting = true)
        : editor_client::Client([] { editor_channel_pump(); }, pump_while_waiting) {}
};

// The channel this program keeps live for its in-process cases: started once,
// in a runtime folder of its own, and its token file remembered then (other
// cases point XDG_RUNTIME_DIR elsewhere for the copies they start).
const std::string& live_channel_token_path() {
    static const std::string path = [] {
        static TempDir runtime;
        env_set("XDG_RUNTIME_DIR", runtime.path().c_str());
        env_set("VORNAX_EDITOR_CHANNEL", "1");
        EXPECT_NE(editor_client::own_port(), 0);
        StreamCapture err;
        editor_channel_start();
        return editor_token_path(editor_channel_port());
    }();
    return path;
}

TEST(EditorSession, AuthRefusalsAndAFlood) {
    const std::string path = live_channel_token_path();
    testing::internal::CaptureStderr();
    const EditorChannelCounts start = editor_channel_counts();
    const std::string token = read_token(path);
    ASSERT_TRUE(editor_channel_on());
    ASSERT_EQ(token.size(), 64u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
    struct stat st{};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(path.substr(0, path.rfind('/')).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the token's folder";
    const std::string wrong = std::string(63, '0') + (token.back() == '0' ? "1" : "0");

    // Nothing runs before auth.
    {
        Client c(false);
        ASSERT_GE(c.socket, 0);
        c.send("objkill 02001000\nauth " + token + "\nping\n");
        c.read_to_close();
        editor_channel_pump();
        EXPECT_EQ(c.received, "err the first line must be auth <token>; closing\n");
        EXPECT_TRUE(c.closed);
    }
    // A wrong token.
    {
        Client c(false);
        c.send("auth " + wrong + "\nobjkill 02001000\n");
        c.read_to_close();
        EXPECT_EQ(c.received, "err wrong token; closing\n");
        EXPECT_TRUE(c.closed);
    }
    // The auth line is exactly "auth", one blank and the 64 digits.
    for (const std::string& line : {"auth " + token + " extra", "auth  " + token, "auth\t" + token, " auth " + token,
                                    "auth " + token + "0", "auth " + token.substr(1), "auth " + token + "\r\r"}) {
        SCOPED_TRACE(line);
        Client c(false);
        c.send(line + "\nobjkill 02001000\n");
        c.read_to_close();
        EXPECT_EQ(c.received, "err the first line must be auth <token>; closing\n");
        EXPECT_TRUE(c.closed);
    }
    // A web page's POST: its body lines would parse as commands.
    {
        Client c(false);
        c.send("POST /x HTTP/1.1\r\nHost: 127.0.0.1:7355\r\nContent-Type: text/plain\r\n\r\nauth " + token +
               "\nobjkill 02001000\n");
        c.read_to_close();
        EXPECT_EQ(c.received, "err this is the editor channel, not a web server; closing\n");
        EXPECT_TRUE(c.closed);
    }
    editor_channel_pump();
    EXPECT_EQ(editor_channel_counts().commands - start.commands, 0u);
    EXPECT_EQ(editor_channel_counts().queued - start.queued, 0u);
    EXPECT_EQ(editor_channel_counts().refused - start.refused, 10u);

    // A flood: while 256 commands wait, more are dropped without a reply, and
    // the waiting ones are answered 16 a frame.
    {
        Client c;
        c.send("auth " + token + "\n");
        c.read(1);
        ASSERT_EQ(c.received, "ok\n");
        c.received.clear();
        std::string pings;
        for (int i = 0; i < 300; ++i) pings += "ping\n";
        const EditorChannelCounts before = editor_channel_counts();
        c.send(pings);
        auto parsed = [&] {
            const EditorChannelCounts now = editor_channel_counts();
            return (now.queued - before.queued) + (now.dropped - before.dropped);
        };
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (parsed() < 300 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(editor_channel_counts().queued - before.queued, 256u);
        EXPECT_EQ(editor_channel_counts().dropped - before.dropped, 44u);
        editor_channel_pump();
        c.pump = false;
        c.read(16);
        EXPECT_EQ(std::count(c.received.begin(), c.received.end(), '\n'), 16);
        c.pump = true;
        c.read(256);
        EXPECT_EQ(std::count(c.received.begin(), c.received.end(), '\n'), 256);
        EXPECT_EQ(c.received.find_first_not_of("pong\n"), std::string::npos);
    }
    EXPECT_EQ(editor_channel_counts().clients - start.clients, 11u);
    testing::internal::GetCapturedStderr();
}

// A client that connects and never proves itself is closed with one line once
// its time is up, and the next client is served; blank lines and half an auth
// line do not buy more time.
TEST(EditorSession, AClientWithoutAuthIsClosedAfterItsDeadline) {
    const std::string token = read_token(live_channel_token_path());
    ASSERT_TRUE(editor_channel_on());
    ASSERT_EQ(token.size(), 64u);
    for (const std::string& sent : {std::string(), std::string("\n\n"), "auth " + token.substr(0, 20)}) {
        SCOPED_TRACE(sent);
        const auto start = std::chrono::steady_clock::now();
        Client idle(false);
        ASSERT_GE(idle.socket, 0);
        if (!sent.empty()) idle.send(sent);
        idle.read_to_close();
        const auto held = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(idle.received, "err no auth line within the time allowed; closing\n");
        EXPECT_TRUE(idle.closed);
        EXPECT_GE(held, std::chrono::seconds(kEditorAuthSeconds) - std::chrono::milliseconds(100));
    }
    Client next;
    next.send("auth " + token + "\nping\n");
    next.read(2);
    EXPECT_EQ(next.received, "ok\npong\n");
}

// Newcomers wait for their auth line side by side, at most eight: a ninth is
// closed at once with one line, and an editor with the token still gets in
// while they wait.
TEST(EditorSession, ANinthWaitingNewcomerIsClosedAtOnce) {
    const std::string token = read_token(live_channel_token_path());
    ASSERT_TRUE(editor_channel_on());
    ASSERT_EQ(token.size(), 64u);
    // One at a time, each once the channel has taken it (the listen backlog
    // holds one, and a connection past it is taken later).
    std::vector<std::unique_ptr<Client>> waiting;
    auto one_more = [&] {
        const u64 before = editor_channel_counts().clients;
        waiting.push_back(std::make_unique<Client>(false));
        for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
             editor_channel_counts().clients == before && std::chrono::steady_clock::now() < until;)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    for (std::size_t k = 0; k < kEditorNewcomers - 1; ++k) one_more();
    Client editor;
    editor.send("auth " + token + "\nping\n");
    editor.read(2);
    EXPECT_EQ(editor.received, "ok\npong\n");
    one_more();
    const auto start = std::chrono::steady_clock::now();
    Client ninth(false);
    ninth.read_to_close();
    EXPECT_EQ(ninth.received, "err too many clients are waiting to prove themselves; closing\n");
    EXPECT_TRUE(ninth.closed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(kEditorAuthSeconds));
    for (auto& c : waiting) {
        c->read_to_close();
        EXPECT_EQ(c->received, "err no auth line within the time allowed; closing\n");
    }
}

// A second copy of the program whose port is taken by the first leaves the
// first copy's token file as it is, so the live channel's user still gets in.
TEST(EditorSession, ASecondCopyWhosePortIsTakenLeavesTheTokenAlone) {
    static TempDir runtime;
    // The first copy: its port (this process's channel may hold it already),
    // and the token it wrote. The fresh process runs these lines again and
    // finds the port taken.
    TcpListenStep failed = TcpListenStep::None;
    const int held = tcp_listen_loopback(editor_channel_port(), 1, &failed);
    env_set("XDG_RUNTIME_DIR", runtime.path().c_str());
    // The token file of this port, by the program's own rule.
    const std::string own = editor_token_path(editor_channel_port());
    ASSERT_EQ(own.rfind(runtime.path() + "/vornax/editor-channel", 0), 0u) << own;
    runtime.write(own.substr(runtime.path().size() + 1), std::string(64, 'a') + "\n");
    env_set("VORNAX_EDITOR_CHANNEL", "1");
    EXPECT_IN_FRESH_PROCESS([](Checks& checks) {
        StreamCapture err(stderr);
        editor_channel_start();
        const std::string text = err.text();
        checks.expect(!editor_channel_on(), "the second copy's channel is off");
        // The folder as the environment names it.
        std::string token;
        std::FILE* f = std::fopen(editor_token_path(editor_channel_port()).c_str(), "rb");
        for (int ch; f && (ch = std::fgetc(f)) != EOF;) token.push_back(static_cast<char>(ch));
        if (f) std::fclose(f);
        checks.eq(token, std::string(64, 'a') + "\n", "the token file");
        checks.contains(text, "[editor] 127.0.0.1:" + std::to_string(editor_channel_port()) + " unavailable; channel stays off\n",
                        "the refusal line");
        checks.expect(text.find("token is in") == std::string::npos, "no token line: " + text);
    });
    if (held >= 0) tcp_close(held);
}

// The port of a run: VORNAX_EDITOR_PORT when it is a port, else 7355 with one
// line that says why.
TEST(EditorSession, ThePortOfARun) {
    const char* before = env_get("VORNAX_EDITOR_PORT");
    const std::string kept = before ? before : "";
    const struct {
        const char* value;  // nullptr: unset
        u16 port;
        const char* line;   // what stderr says, "" for nothing
    } cases[] = {
        {nullptr, 7355, ""},
        {"", 7355, ""},
        {"7356", 7356, ""},
        {"1", 1, ""},
        {"65535", 65535, ""},
        {"0", 7355, "[editor] VORNAX_EDITOR_PORT=0 is not a port 1..65535; using 7355\n"},
        {"65536", 7355, "[editor] VORNAX_EDITOR_PORT=65536 is not a port 1..65535; using 7355\n"},
        {"-80", 7355, "[editor] VORNAX_EDITOR_PORT=-80 is not a port 1..65535; using 7355\n"},
        {"80x", 7355, "[editor] VORNAX_EDITOR_PORT=80x is not a port 1..65535; using 7355\n"},
        {"port", 7355, "[editor] VORNAX_EDITOR_PORT=port is not a port 1..65535; using 7355\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value)
            env_set("VORNAX_EDITOR_PORT", c.value);
        else
            env_unset("VORNAX_EDITOR_PORT");
        StreamCapture err;
        EXPECT_EQ(editor_channel_port(), c.port);
        EXPECT_EQ(err.text(), c.line);
    }
    if (before)
        env_set("VORNAX_EDITOR_PORT", kept.c_str());
    else
        env_unset("VORNAX_EDITOR_PORT");
}

// A copy of the program whose port another listener holds (a first copy)
// says so in one line and does not listen.
TEST(EditorSession, ACopyWhosePortIsTakenSaysSoInOneLine) {
    static TempDir runtime;
    env_set("XDG_RUNTIME_DIR", runtime.path().c_str());
    env_set("VORNAX_EDITOR_CHANNEL", "1");
    EXPECT_IN_FRESH_PROCESS([](Checks& checks) {
        const u16 port = editor_client::own_port();
        TcpListenStep failed = TcpListenStep::None;
        const int first_copy = tcp_listen_loopback(port, 1, &failed);
        checks.expect(port != 0 && first_copy >= 0, "the first copy listens");
        StreamCapture err(stderr);
        editor_channel_start();
        std::string text;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while ((text = err.text()).find("channel stays off") == std::string::npos &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const std::string line = "[editor] 127.0.0.1:" + std::to_string(port) + " unavailable; channel stays off\n";
        checks.contains(text, line, "the refusal line");
        checks.expect(text.find("listening") == std::string::npos, "no listening line: " + text);
        checks.expect(text.find("[editor] 127.0.0.1:") == text.rfind("[editor] 127.0.0.1:"), "one line: " + text);
        // The first copy's listener still holds its port.
        checks.expect(tcp_connect_loopback(port) >= 0, "the first copy is still reached");
    });
}

}  // namespace
