// What the UDP transport's tests stand on: configurations read from a table of
// session variables (never the process environment), free loopback ports, and
// a sealer that holds a session key as a member of the session would.
#pragma once

#include <unistd.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hal/online/udp_transport.h"

namespace udp_test {

using Vars = std::map<std::string, std::string>;

inline const char* kKey = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
inline const char* kOtherKey = "ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100";

// Reads a configuration from the variables; loopback only unless told.
inline bool read(const Vars& vars, UdpConfig* out, bool settings_rollback = false, bool owner_sync = false) {
    *out = UdpConfig{};
    out->loopback_only = true;
    return udp_config_read(
        [&](const char* name) -> const char* {
            const auto it = vars.find(name);
            return it == vars.end() ? nullptr : it->second.c_str();
        },
        settings_rollback, owner_sync, out);
}

// A configured end (not opened); fails the test when the variables refuse.
inline std::unique_ptr<UdpTransport> end(const Vars& vars) {
    UdpConfig c;
    if (!read(vars, &c)) return nullptr;
    return std::make_unique<UdpTransport>(c);
}

// A port base whose 16 ports all bind on 127.0.0.1 now; differs by process.
inline int free_port_base(int salt = 0) {
    for (int attempt = 0; attempt < 400; ++attempt) {
        const int base = 20000 + static_cast<int>((getpid() * 131 + salt * 977 + attempt * 16) % 40000);
        bool all = true;
        std::vector<int> sockets;
        for (int s = 0; s < 16 && all; ++s) {
            const int fd = udp_open();
            sockets.push_back(fd);
            all = fd >= 0 && udp_bind(fd, false, static_cast<u16>(base + s));
        }
        for (int fd : sockets) udp_close(fd);
        if (all) return base;
    }
    return -1;
}

// A plain socket bound on 127.0.0.1 (a third party, or an end's stand-in).
struct Socket {
    int fd = -1;
    u16 port = 0;
    explicit Socket(int at) {
        fd = udp_open();
        port = static_cast<u16>(at);
        if (fd >= 0 && !udp_bind(fd, false, port)) {
            udp_close(fd);
            fd = -1;
        }
    }
    ~Socket() { udp_close(fd); }
    bool send(const std::vector<u8>& d, int to_port) const {
        return udp_send(fd, d.data(), d.size(), udp_loopback(static_cast<u16>(to_port))) ==
               static_cast<long>(d.size());
    }
};

// A record datagram's body: tag, version, type, slot, masks, round, type word.
inline std::vector<u8> mp2l(int bytes, int version, int type, int slot, u32 live = 0, u32 word = 0, u32 round = 0) {
    std::vector<u8> d(static_cast<std::size_t>(bytes), 0);
    std::memcpy(d.data(), "MP2L", 4);
    d[4] = static_cast<u8>(version);
    d[5] = static_cast<u8>(type);
    d[6] = static_cast<u8>(slot);
    d[7] = static_cast<u8>(live & 0xFF);
    std::memcpy(&d[8], &round, 4);
    std::memcpy(&d[12], &word, 4);
    if (bytes == kMp2lWideBytes) std::memcpy(&d[528], &live, 4);
    return d;
}
inline std::vector<u8> aux_body(const char* tag, int bytes) {
    std::vector<u8> d(static_cast<std::size_t>(bytes), 0x5A);
    std::memcpy(d.data(), tag, 4);
    return d;
}
inline std::vector<u8> relay_ack(int version, int status, const char* code, int ends = 16) {
    std::vector<u8> d(16, 0);
    std::memcpy(d.data(), "VXRA", 4);
    d[4] = static_cast<u8>(version);
    d[5] = static_cast<u8>(status);
    d[6] = static_cast<u8>(ends & 0xFF);
    d[7] = static_cast<u8>(ends >> 8);
    std::strncpy(reinterpret_cast<char*>(&d[8]), code, 8);
    return d;
}

// Seals bodies as a member holding `key` (empty: the keyless loopback) would.
struct Sealer {
    std::unique_ptr<UdpTransport> t;
    explicit Sealer(const char* key = nullptr) {
        UdpConfig c;
        if (key) {
            for (int i = 0; i < kSessionKeyBytes; ++i) c.key[i] = static_cast<u8>(std::stoi(std::string(key + 2 * i, 2), nullptr, 16));
            c.key_set = true;
        }
        t = std::make_unique<UdpTransport>(c);
        t->nonce = 0x1234567u;
    }
    std::vector<u8> operator()(const std::vector<u8>& body) {
        std::vector<u8> out(body.size() + kSealBytes);
        out.resize(static_cast<std::size_t>(t->seal(body.data(), static_cast<int>(body.size()), out.data())));
        return out;
    }
};

}  // namespace udp_test
