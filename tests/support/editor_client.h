// A client of the editor channel on 127.0.0.1:7355 for the channel's tests:
// it connects (waiting for the listener to be free), sends, and reads until a
// number of lines arrived or the channel hung up, running the game thread's
// pump between reads when asked to. Every wait stops after five seconds.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "mods/editor/editor_channel.h"
#include "platform/tcp_socket.h"

namespace editor_client {

struct Client {
    int socket = -1;
    std::string received;
    bool closed = false;
    bool pump;
    std::function<void()> pump_once;
    explicit Client(std::function<void()> pump_body, bool pump_while_waiting = true)
        : pump(pump_while_waiting), pump_once(std::move(pump_body)) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while ((socket = tcp_connect_loopback(kEditorPort)) < 0 && std::chrono::steady_clock::now() < until)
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
