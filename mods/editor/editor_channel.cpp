// The editor channel's start and its thread: the listener, one client at a
// time, the token check of the first line and the command queue.
#include "mods/editor/editor_channel_state.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "host/startup/startup_services.h"
#include "mods/editor_sky/editor_sky.h"
#include "platform/env.h"
#include "platform/tcp_socket.h"

namespace {

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Appends a reply unless the output would pass its bound; then drops the client.
void append_locked(EditorChannelState& c, std::string_view text) {
    if (c.output.size() + text.size() > kEditorOutputBytes) {
        c.drop = true;
        return;
    }
    c.output.append(text);
}

// The one line a refused client gets, sent at once, before the hang-up.
void refuse_client(int socket, const char* line) {
    tcp_send(socket, line, std::char_traits<char>::length(line));
    EditorChannelState& c = editor_channel_state();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.drop = true;
    ++c.counts.refused;
}

// The first line of a client decides whether it may send commands.
bool authorise(int socket, std::string_view line) {
    if (editor_line_looks_like_http(line)) {
        refuse_client(socket, "err this is the editor channel, not a web server; closing\n");
        return false;
    }
    if (!editor_auth_line_well_formed(line)) {
        refuse_client(socket, "err the first line must be auth <token>; closing\n");
        return false;
    }
    const std::string_view given = line.substr(5, 2 * kEditorTokenBytes);
    if (!editor_token_matches(given, editor_channel_state().token)) {
        refuse_client(socket, "err wrong token; closing\n");
        return false;
    }
    EditorChannelState& c = editor_channel_state();
    std::lock_guard<std::mutex> lock(c.mutex);
    append_locked(c, "ok\n");
    return true;
}

void parse_line(std::string_view line) {
    EditorCommand command;
    if (!editor_parse_command(line, &command)) return;
    EditorChannelState& c = editor_channel_state();
    std::lock_guard<std::mutex> lock(c.mutex);
    if (c.queue.size() >= kEditorQueueCommands) {  // a flood: dropped without a reply
        ++c.counts.dropped;
        return;
    }
    c.queue.push_back(command);
    ++c.counts.queued;
}

bool blank(std::string_view line) {
    for (char ch : line)
        if (ch != ' ' && ch != '\t' && ch != '\r') return false;
    return true;
}

void serve_client(int socket) {
    EditorChannelState& c = editor_channel_state();
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        c.output.clear();
        c.drop = false;
        c.client = socket;
        c.queue.clear();
        ++c.counts.clients;
    }
    std::string pending;
    bool discarding = false;  // inside a line that ran past 512 bytes
    bool authorised = false;
    // A client that has not proven itself in time gives the channel back.
    const auto auth_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kEditorAuthSeconds);
    char buffer[1024];
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(c.mutex);
            if (c.drop) break;
        }
        if (!authorised && std::chrono::steady_clock::now() >= auth_deadline) {
            refuse_client(socket, "err no auth line within the time allowed; closing\n");
            break;
        }
        const long n = tcp_receive(socket, buffer, sizeof buffer);
        if (n == kTcpWouldBlock) {
            sleep_ms(10);
            continue;
        }
        if (n <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(n));
        std::size_t start = 0, end;
        bool stop = false;
        while (!stop && (end = pending.find('\n', start)) != std::string::npos) {
            const std::string_view line(pending.data() + start, end - start);
            start = end + 1;
            if (discarding) {  // the end of an over-long line
                discarding = false;
                continue;
            }
            if (line.size() > kEditorLineBytes) continue;
            if (!authorised) {
                if (blank(line)) continue;
                if (!(authorised = authorise(socket, line))) stop = true;
                continue;
            }
            parse_line(line);
        }
        pending.erase(0, start);
        if (stop) break;
        if (pending.size() > kEditorLineBytes) {
            pending.clear();
            discarding = true;
        }
    }
    {
        std::unique_lock<std::mutex> lock(c.mutex);
        c.output.clear();
        c.client = -1;
        c.queue.clear();
        c.drop = false;
        c.idle.wait(lock, [&] { return !c.sending; });
    }
    tcp_close(socket);
}

void listener_main(int listener) {
    for (;;) {
        const int client = tcp_accept(listener);
        if (client < 0) {
            sleep_ms(10);
            continue;
        }
        serve_client(client);
    }
}

}  // namespace

void editor_channel_start() {
    static bool started = false;
    if (started) return;
    started = true;
    const char* v = env_get("VORNAX_EDITOR_CHANNEL");
    if (!v || std::strtol(v, nullptr, 10) == 0) return;
    // The port first: a second copy of the program, whose port is taken,
    // must not replace the token of the copy that listens.
    const u16 port = editor_channel_port();
    TcpListenStep failed = TcpListenStep::None;
    const int listener = tcp_listen_loopback(port, 1, &failed);
    if (listener < 0) {
        if (failed == TcpListenStep::Socket)
            std::fputs("[editor] socket() failed; channel stays off\n", stderr);
        else
            std::fprintf(stderr, "[editor] 127.0.0.1:%u unavailable; channel stays off\n", port);
        return;
    }
    std::string why;
    if (!editor_token_write(port, &editor_channel_state().token, &why)) {
        tcp_close(listener);
        std::fprintf(stderr, "[editor] %s; channel stays off\n", why.c_str());
        return;
    }
    std::fprintf(stderr, "[editor] the channel's token is in %s\n", editor_token_path(port).c_str());
    std::fprintf(stderr, "[editor] listening on 127.0.0.1:%u\n", port);
    editor_channel_state().on = true;
    editor_sky_arm();
    std::thread(listener_main, listener).detach();
}
