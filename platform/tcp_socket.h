// TCP sockets on the loopback address (POSIX sockets): a listening socket
// that never blocks, its accepted connections, and a connecting client.
// Every call is safe from any thread on its own socket; a socket is a plain
// descriptor number, -1 for none.
#pragma once

#include <cstddef>
#include <cstdint>

// Which step of making a listener failed.
enum class TcpListenStep { None, Socket, Bind };

// A socket listening on 127.0.0.1:`port` with the given backlog, made
// non-blocking; -1 when a step fails (named in *failed; the socket is closed).
int tcp_listen_loopback(std::uint16_t port, int backlog, TcpListenStep* failed);
// The next waiting connection, made non-blocking, or -1 when none waits.
int tcp_accept(int listener);
// A blocking connection to 127.0.0.1:`port`, or -1.
int tcp_connect_loopback(std::uint16_t port);
bool tcp_set_nonblocking(int socket, bool on);
// Waits up to `timeout_ms` for bytes to read (or the peer's close); true when
// there are.
bool tcp_wait_readable(int socket, int timeout_ms);

// What a receive or a send did: a count of bytes (> 0), or one of these.
inline constexpr long kTcpClosed = 0, kTcpWouldBlock = -1, kTcpFailed = -2;
long tcp_receive(int socket, void* buffer, std::size_t size);
// Never raises SIGPIPE: a send to a peer that left fails.
long tcp_send(int socket, const void* data, std::size_t size);
void tcp_close(int socket);
