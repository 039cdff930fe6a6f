// The session relay's datagrams: the input is a run of datagrams, each a
// sender byte (one of 64 addresses on two loopback hosts), a length byte and
// that many bytes, handed to the relay as they would arrive. What the relay
// sends is held here, not sent: every acknowledgement goes to the sender of
// a hello, 16 bytes tagged VXRA with the code echoed; every forward carries the
// datagram unchanged to an end seated under the sender's own code; no code
// seats more than one parent and 15 children, nor the relay more than 4096
// codes.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_support.h"
#include "tools/relay/relay_core.h"

namespace {

UdpAddress address_of(std::uint8_t sender) {
    UdpAddress a{};
    a.ip[0] = 127, a.ip[3] = static_cast<std::uint8_t>(1 + (sender >> 5 & 1));
    a.port = static_cast<std::uint16_t>(41000 + (sender & 31));
    return a;
}

struct Sent {
    std::vector<unsigned char> bytes;
    UdpAddress to;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Relay r;
    r.pair_only = size > 0 && (data[0] & 0x80);
    std::vector<Sent> sent;
    r.send = [&](const unsigned char* bytes, std::size_t length, const UdpAddress& to) {
        sent.push_back({std::vector<unsigned char>(bytes, bytes + length), to});
        return true;
    };
    for (std::size_t at = size > 0 ? 1 : 0; at + 2 <= size;) {
        const UdpAddress from = address_of(data[at]);
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        const unsigned char* body = data + at + 2;
        at += 2 + length;
        // The code the sender was seated under before this datagram, if any.
        std::string code;
        for (const auto& [key, name] : r.code_of) {
            UdpAddress seated{};
            std::memcpy(seated.ip, &key.first, 4);
            seated.port = key.second;
            if (seated == from) code = name;
        }
        sent.clear();
        relay_receive(r, body, length, from);
        const bool hello = length == 16 && !std::memcmp(body, "VXRC", 4);
        for (const Sent& s : sent) {
            if (hello) {
                if (s.bytes.size() != 16 || std::memcmp(s.bytes.data(), "VXRA", 4) != 0 || !(s.to == from) ||
                    std::memcmp(s.bytes.data() + 8, body + 8, 8) != 0)
                    fuzz_finding("a hello answered with anything but its acknowledgement to its sender");
                continue;
            }
            if (code.empty()) fuzz_finding("a datagram of an unseated sender forwarded");
            if (s.bytes.size() != length || (length && std::memcmp(s.bytes.data(), body, length) != 0))
                fuzz_finding("a forward that changed the datagram");
            if (s.to == from) fuzz_finding("a datagram forwarded to its own sender");
            const RelaySession& session = r.sessions[code];
            bool seated = session.has_parent && session.parent == s.to;
            for (const UdpAddress& child : session.children) seated = seated || child == s.to;
            if (!seated) fuzz_finding("a forward to an end outside the sender's code");
        }
    }
    if (r.sessions.size() > kRelayMaxCodes) fuzz_finding("more than 4096 codes");
    std::size_t seated = 0;
    for (const auto& [name, session] : r.sessions) {
        if (session.children.size() > static_cast<std::size_t>(kRelayChildren)) fuzz_finding("more than 15 children");
        if (r.pair_only && session.children.size() + (session.has_parent ? 1 : 0) > 2)
            fuzz_finding("a pairing relay seating more than two");
        seated += session.children.size() + (session.has_parent ? 1 : 0);
    }
    if (seated != r.code_of.size()) fuzz_finding("seats and seated addresses disagree");
    return 0;
}
