// IPv4 UDP sockets: non-blocking datagram sockets bound to one port, sends and
// receives with the peer's address, and host-name lookups.
#pragma once

#include <cstddef>
#include <cstdint>

// An IPv4 socket address: the four address bytes in network order, the port
// in host order.
struct UdpAddress {
    std::uint8_t ip[4];
    std::uint16_t port;
    bool operator==(const UdpAddress&) const = default;
};
inline constexpr UdpAddress udp_loopback(std::uint16_t port) { return UdpAddress{{127, 0, 0, 1}, port}; }

// A non-blocking UDP socket, or -1 (the error in udp_last_error).
int udp_open();
// Binds the socket to `port` on 127.0.0.1, or on every interface.
bool udp_bind(int socket, bool every_interface, std::uint16_t port);
// One datagram out: the bytes that went, or -1.
long udp_send(int socket, const void* data, std::size_t size, const UdpAddress& to);
// The next waiting datagram: its full length (which may exceed `capacity`:
// then only `capacity` bytes were kept), 0 when none waits, -1 on an error.
long udp_receive(int socket, void* data, std::size_t capacity, UdpAddress* from);
void udp_close(int socket);
// The error number of the last failed call of this thread.
int udp_last_error();
// A dotted IPv4 address ("a.b.c.d").
bool udp_parse_dotted(const char* text, std::uint8_t ip[4]);
// The first IPv4 address of a host name.
bool udp_lookup_host(const char* name, std::uint8_t ip[4]);
