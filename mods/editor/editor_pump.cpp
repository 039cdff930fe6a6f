// The editor channel's pump: the game thread runs the queued commands and
// sends their replies, once a frame.
#include "host/frame/frame_loop_services.h"
#include "mods/editor/editor_channel_state.h"
#include "platform/tcp_socket.h"

// Runs the connected client's queued commands on the calling thread, then sends one piece of the
// collected output. The queue, the output and the client are touched under the mutex, which is
// released only around the socket send, with `sending` set meanwhile. Failures set `drop`, which
// stops further sending here.
void editor_channel_pump() {
    EditorChannelState& c = editor_channel_state();
    if (!c.on) return;
    std::unique_lock<std::mutex> lock(c.mutex);
    if (c.client < 0) {
        c.queue.clear();
        c.output.clear();
        return;
    }
    for (std::size_t k = 0; k < kEditorCommandsPerFrame && !c.queue.empty(); ++k) {
        const EditorCommand command = c.queue.front();
        c.queue.pop_front();
        ++c.counts.commands;
        if (!editor_execute(command, c.output, kEditorOutputBytes)) c.drop = true;
    }
    if (c.output.empty() || c.drop) return;
    const std::string chunk = c.output.substr(0, kEditorSendBytes);
    const int socket = c.client;
    c.sending = true;
    lock.unlock();
    const long sent = tcp_send(socket, chunk.data(), chunk.size());
    lock.lock();
    c.sending = false;
    // A send may take fewer bytes than offered; the remainder leads the next call's chunk.
    if (sent > 0) c.output.erase(0, static_cast<std::size_t>(sent));
    if (sent == kTcpFailed || sent == kTcpClosed) c.drop = true;
    lock.unlock();
    c.idle.notify_all();
}

