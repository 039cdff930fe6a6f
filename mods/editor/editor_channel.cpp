// The editor channel's start and its thread: the listener, the newcomers'
// token check of their first line, the one seated editor with its idle
// deadline, and the command queue.
#include "mods/editor/editor_channel_state.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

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

using Clock = std::chrono::steady_clock;

// One connection: a newcomer until its first line proves it (it never holds
// the seat before that), then the seated editor.
struct Connection {
    int socket = -1;
    std::string pending;
    bool discarding = false;  // inside a line that ran past 512 bytes
    bool seated = false;
    Clock::time_point deadline;  // a newcomer's: its auth line; the seat's: its next line
};

// The one line a refused newcomer gets, sent at once, before the hang-up.
// The refusal is counted first, so that whoever sees the hang-up also sees
// the count.
void refuse(Connection& k, const char* line) {
    {
        EditorChannelState& c = editor_channel_state();
        std::lock_guard<std::mutex> lock(c.mutex);
        ++c.counts.refused;
    }
    tcp_send(k.socket, line, std::char_traits<char>::length(line));
    tcp_close(k.socket);
    k.socket = -1;
}

// The first line of a newcomer decides whether it may take the seat: only a
// client with the token does, and only while no editor holds it.
bool authorise(Connection& k, std::string_view line, bool seat_taken) {
    if (editor_line_looks_like_http(line)) {
        refuse(k, "err this is the editor channel, not a web server; closing\n");
        return false;
    }
    if (!editor_auth_line_well_formed(line)) {
        refuse(k, "err the first line must be auth <token>; closing\n");
        return false;
    }
    const std::string_view given = line.substr(5, 2 * kEditorTokenBytes);
    if (!editor_token_matches(given, editor_channel_state().token)) {
        refuse(k, "err wrong token; closing\n");
        return false;
    }
    if (seat_taken) {
        refuse(k, "err another editor holds the channel; closing\n");
        return false;
    }
    EditorChannelState& c = editor_channel_state();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.output.clear();
    c.queue.clear();
    c.drop = false;
    c.client = k.socket;
    append_locked(c, "ok\n");
    k.seated = true;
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

// The seat given back: no reply of this editor reaches the next.
void unseat(Connection& k) {
    EditorChannelState& c = editor_channel_state();
    {
        std::unique_lock<std::mutex> lock(c.mutex);
        c.output.clear();
        c.client = -1;
        c.queue.clear();
        c.drop = false;
        c.idle.wait(lock, [&] { return !c.sending; });
    }
    tcp_close(k.socket);
    k.socket = -1;
    k.seated = false;
}

// Reads what the connection sent and takes its whole lines; a newcomer's first
// one is its auth line. False when nothing came.
bool serve(Connection& k, bool seat_taken, int idle_seconds) {
    EditorChannelState& c = editor_channel_state();
    if (k.seated) {
        bool drop;
        {
            std::lock_guard<std::mutex> lock(c.mutex);
            drop = c.drop;
        }
        if (drop) {
            unseat(k);
            return true;
        }
    }
    if (Clock::now() >= k.deadline) {
        if (!k.seated) {
            refuse(k, "err no auth line within the time allowed; closing\n");
            return true;
        }
        // An editor that has gone quiet gives the seat back.
        char line[96];
        std::snprintf(line, sizeof line, "err no line for %d seconds; closing\n", idle_seconds);
        tcp_send(k.socket, line, std::strlen(line));
        unseat(k);
        return true;
    }
    char buffer[1024];
    const long n = tcp_receive(k.socket, buffer, sizeof buffer);
    if (n == kTcpWouldBlock) return false;
    if (n <= 0) {
        if (k.seated) {
            unseat(k);
        } else {
            tcp_close(k.socket);
            k.socket = -1;
        }
        return true;
    }
    if (k.seated) k.deadline = Clock::now() + std::chrono::seconds(idle_seconds);
    k.pending.append(buffer, static_cast<std::size_t>(n));
    std::size_t start = 0, end;
    while (k.socket >= 0 && (end = k.pending.find('\n', start)) != std::string::npos) {
        const std::string_view line(k.pending.data() + start, end - start);
        start = end + 1;
        if (k.discarding) {  // the end of an over-long line
            k.discarding = false;
            continue;
        }
        if (line.size() > kEditorLineBytes) continue;
        if (!k.seated) {
            if (blank(line)) continue;
            if (authorise(k, line, seat_taken)) k.deadline = Clock::now() + std::chrono::seconds(idle_seconds);
            continue;
        }
        parse_line(line);
    }
    if (k.socket < 0) return true;
    k.pending.erase(0, start);
    if (k.pending.size() > kEditorLineBytes) {
        k.pending.clear();
        k.discarding = true;
    }
    return true;
}

void listener_main(int listener, int idle_seconds) {
    Connection seat;
    std::vector<Connection> newcomers;
    for (;;) {
        bool busy = false;
        // Newcomers are taken while an editor is seated, so that each gets its
        // answer at once instead of waiting in the backlog for the seat.
        for (int taken = 0, client; taken < 16 && (client = tcp_accept(listener)) >= 0; ++taken) {
            busy = true;
            Connection k;
            k.socket = client;
            k.deadline = Clock::now() + std::chrono::seconds(kEditorAuthSeconds);
            {
                EditorChannelState& c = editor_channel_state();
                std::lock_guard<std::mutex> lock(c.mutex);
                ++c.counts.clients;
            }
            if (newcomers.size() >= kEditorNewcomers)
                refuse(k, "err too many clients are waiting to prove themselves; closing\n");
            else
                newcomers.push_back(std::move(k));
        }
        if (seat.socket >= 0) busy = serve(seat, true, idle_seconds) || busy;
        for (Connection& k : newcomers) {
            busy = serve(k, seat.socket >= 0, idle_seconds) || busy;
            if (k.seated) {
                seat = std::move(k);
                k = Connection{};
            }
        }
        newcomers.erase(std::remove_if(newcomers.begin(), newcomers.end(), [](const Connection& k) { return k.socket < 0; }),
                        newcomers.end());
        if (!busy) sleep_ms(10);
    }
}

// This run's idle deadline of a seated editor: VORNAX_EDITOR_IDLE_SECONDS
// (1 to 86400), else the default; a value that is no such number is said in
// one line.
int idle_seconds() {
    return static_cast<int>(
        editor_switch_number("VORNAX_EDITOR_IDLE_SECONDS", 1, 86400, kEditorIdleSeconds, "a number of seconds"));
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
    std::thread(listener_main, listener, idle_seconds()).detach();
}

// The editor channel's shared record and what it tells of itself.
EditorChannelState& editor_channel_state() {
    static EditorChannelState* const state = new EditorChannelState;
    return *state;
}

EditorChannelCounts editor_channel_counts() {
    EditorChannelState& c = editor_channel_state();
    std::lock_guard<std::mutex> lock(c.mutex);
    return c.counts;
}

bool editor_channel_on() { return editor_channel_state().on; }
