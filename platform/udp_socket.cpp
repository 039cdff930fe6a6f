/*
 * Wraps non-blocking IPv4 datagram sockets and turns addresses between the program's form and the
 * system's. Opening, binding, sending and receiving leave their error number in a per-thread
 * variable when they fail. Parsing and host lookup work without a socket, report only true or
 * false, and write the address only on success.
 */
#include "platform/udp_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Success does not clear it, so it means something only right after a call that failed.
thread_local int t_error = 0;

sockaddr_in to_native(const UdpAddress& a) {
    sockaddr_in s{};
    s.sin_family = AF_INET;
    s.sin_port = htons(a.port);
    // The address bytes are already in network order and are copied as they are; only the port is
    // converted.
    std::memcpy(&s.sin_addr.s_addr, a.ip, 4);
    return s;
}

}  // namespace

int udp_open() {
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0) t_error = errno;
    return s;
}

bool udp_bind(int socket, bool every_interface, std::uint16_t port) {
    UdpAddress at = udp_loopback(port);
    // Four zero bytes are INADDR_ANY, which takes datagrams arriving on every interface.
    if (every_interface) std::memset(at.ip, 0, 4);
    const sockaddr_in s = to_native(at);
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&s), sizeof s) == 0) return true;
    t_error = errno;
    return false;
}

long udp_send(int socket, const void* data, std::size_t size, const UdpAddress& to) {
    const sockaddr_in s = to_native(to);
    const ssize_t n = ::sendto(socket, data, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&s), sizeof s);
    if (n < 0) t_error = errno;
    return n;
}

long udp_receive(int socket, void* data, std::size_t capacity, UdpAddress* from) {
    for (;;) {
        sockaddr_in s{};
        socklen_t length = sizeof s;
        // MSG_TRUNC makes the result the datagram's real length: 1500 bytes read into a 512-byte
        // buffer return 1500. Callers must compare it with capacity before using it as a count of
        // valid bytes.
        const ssize_t n =
            ::recvfrom(socket, data, capacity, MSG_TRUNC, reinterpret_cast<sockaddr*>(&s), &length);
        if (n < 0) {
            if (errno == EINTR) continue;
            // A refused earlier send is reported here on some systems; it says
            // nothing about the next datagram.
            if (errno == ECONNREFUSED) continue;
            // Zero can stand for "none waits" because empty datagrams are skipped below and never
            // returned.
            if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
            t_error = errno;
            return -1;
        }
        // This is filled in before the check for an empty datagram, so *from may have changed even
        // when the call returns 0.
        if (from) {
            std::memcpy(from->ip, &s.sin_addr.s_addr, 4);
            from->port = ntohs(s.sin_port);
        }
        // An empty datagram is read and passed over.
        if (n == 0) continue;
        return n;
    }
}

void udp_close(int socket) {
    if (socket >= 0) ::close(socket);
}

int udp_last_error() { return t_error; }

bool udp_parse_dotted(const char* text, std::uint8_t ip[4]) {
    in_addr a{};
    // inet_pton takes only the full four-part decimal form, so a short form such as "127.1" is
    // refused.
    if (!text || ::inet_pton(AF_INET, text, &a) != 1) return false;
    std::memcpy(ip, &a.s_addr, 4);
    return true;
}

bool udp_lookup_host(const char* name, std::uint8_t ip[4]) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (!name || ::getaddrinfo(name, nullptr, &hints, &found) != 0 || !found) return false;
    bool ok = false;
    // The resolver's order is kept: the first IPv4 entry wins and ends the loop.
    for (addrinfo* a = found; a && !ok; a = a->ai_next) {
        if (a->ai_family != AF_INET || !a->ai_addr) continue;
        std::memcpy(ip, &reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr, 4);
        ok = true;
    }
    ::freeaddrinfo(found);
    return ok;
}
