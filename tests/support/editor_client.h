// A client of the editor channel for the channel's tests, on the port of this
// run: it connects (waiting for the listener to be free), sends, and reads
// until a number of lines arrived or the channel hung up, running the game
// thread's pump between reads when asked to. Every wait stops after five
// seconds. A test gives its process a port of its own first (own_port), so
// that no other listener (another test program, a running copy of the game)
// answers its client.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "mods/editor/editor_channel.h"
#include "platform/env.h"
#include "platform/tcp_socket.h"

namespace editor_client {

// Sets VORNAX_EDITOR_PORT to a port that no listener holds now, one that
// differs by process (below the system's range of outgoing ports); 0 when none
// was found.
inline u16 own_port() {
    for (int attempt = 0; attempt < 400; ++attempt) {
        const u16 port = static_cast<u16>(10000 + (getpid() * 131 + attempt * 17) % 22000);
        TcpListenStep failed = TcpListenStep::None;
        const int probe = tcp_listen_loopback(port, 1, &failed);
        if (probe < 0) continue;
        tcp_close(probe);
        env_set("VORNAX_EDITOR_PORT", std::to_string(port).c_str());
        return port;
    }
    return 0;
}

struct Client {
    int socket = -1;
    std::string received;
    bool closed = false;
    bool pump;
    std::function<void()> pump_once;
    explicit Client(std::function<void()> pump_body, bool pump_while_waiting = true)
        : pump(pump_while_waiting), pump_once(std::move(pump_body)) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while ((socket = tcp_connect_loopback(editor_channel_port())) < 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~Client() { tcp_close(socket); }
    void send(const std::string& text) const { ASSERT_EQ(tcp_send(socket, text.data(), text.size()), long(text.size())); }
    void read(std::size_t lines) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        auto count = [&] { return std::size_t(std::count(received.begin(), received.end(), '\n')); };
        while (!closed && count() < lines && std::chrono::steady_clock::now() < until) {
            if (pump) pump_once();
            if (!tcp_wait_readable(socket, 5)) continue;
            char buffer[4096];
            const long n = tcp_receive(socket, buffer, sizeof buffer);
            if (n > 0) received.append(buffer, std::size_t(n));
            else if (n == kTcpClosed || n == kTcpFailed) closed = true;
        }
    }
    void read_to_close() { read(~std::size_t{0}); }
};

// The token file's one line, without its line end; empty when unreadable.
inline std::string read_token(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return {};
    char text[128] = {};
    const bool ok = std::fgets(text, sizeof text, f) != nullptr;
    std::fclose(f);
    std::string token = ok ? text : "";
    if (!token.empty() && token.back() == '\n') token.pop_back();
    return token;
}

}  // namespace editor_client
