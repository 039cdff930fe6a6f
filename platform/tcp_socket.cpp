/*
 * Wraps loopback TCP sockets so that callers see descriptors and a few result codes instead of
 * errno. The listener and the connections it accepts never block, so their users wait with the
 * poll call and then receive until told it would block. The connecting side stays blocking unless
 * the caller switches it.
 */
#include "platform/tcp_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

}  // namespace

bool tcp_set_nonblocking(int socket, bool on) {
    // The current flags are read first so that only O_NONBLOCK changes and the others stay as they
    // were.
    const int flags = fcntl(socket, F_GETFL, 0);
    if (flags < 0) return false;
    return fcntl(socket, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) == 0;
}

int tcp_listen_loopback(std::uint16_t port, int backlog, TcpListenStep* failed) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        if (failed) *failed = TcpListenStep::Socket;
        return -1;
    }
    const int yes = 1;
    // Lets a restarted program bind the port while old connections on it are still in TIME_WAIT.
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    const sockaddr_in a = loopback(port);
    // A failure of listen or of the non-blocking switch is reported as the Bind step too.
    if (bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 || listen(s, backlog) != 0 ||
        !tcp_set_nonblocking(s, true)) {
        ::close(s);
        if (failed) *failed = TcpListenStep::Bind;
        return -1;
    }
    if (failed) *failed = TcpListenStep::None;
    return s;
}

int tcp_accept(int listener) {
    // On Linux an accepted socket does not inherit O_NONBLOCK from its listener, so it is asked
    // for here.
    const int c = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    return c < 0 ? -1 : c;
}

int tcp_connect_loopback(std::uint16_t port) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return -1;
    const sockaddr_in a = loopback(port);
    int r;
    do r = connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    while (r != 0 && errno == EINTR);
    if (r != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

bool tcp_wait_readable(int socket, int timeout_ms) {
    pollfd p{socket, POLLIN, 0};
    int r;
    do r = poll(&p, 1, timeout_ms);
    while (r < 0 && errno == EINTR);
    // A hang-up or a socket error also counts as ready; the next receive tells which it was.
    return r > 0;
}

long tcp_receive(int socket, void* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = recv(socket, buffer, size, 0);
        // A count of 0 passes through as kTcpClosed: the peer has finished sending.
        if (n >= 0) return static_cast<long>(n);
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? kTcpWouldBlock : kTcpFailed;
    }
}

long tcp_send(int socket, const void* data, std::size_t size) {
    for (;;) {
        const ssize_t n = send(socket, data, size, MSG_NOSIGNAL);
        // The count may be smaller than size when the send buffer is nearly full, so the caller
        // has to send the rest itself.
        if (n >= 0) return static_cast<long>(n);
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? kTcpWouldBlock : kTcpFailed;
    }
}

void tcp_close(int socket) {
    if (socket >= 0) ::close(socket);
}
