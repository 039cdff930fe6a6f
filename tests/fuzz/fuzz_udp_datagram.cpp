// The UDP transport's receive dispatch: the input is one datagram as it
// arrives at an end. Its first byte picks the end (link kind, parent or child,
// four-player or wide wire; the rounds' form: stop-and-wait, input delay 3,
// rollback or owner sync), its second the source address, its third whether
// the body is sealed under the session key (so that it reaches the dispatch
// behind the seal), delivered twice, read back from the queues, and whether
// the end then asks for a round (and, in rollback, for a contradicted one). Nothing
// may be read or written out of bounds, and the end's state must stay inside
// its ranges.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hal/online/udp_transport.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr int kBase = 47100;
constexpr u8 kKey[kSessionKeyBytes] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                       17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

UdpConfig config_for(int pick) {
    UdpConfig c;
    c.loopback_only = true;
    c.port_base = kBase;
    c.link = (pick & 3) == 3 ? kLinkLoopback : pick & 3;
    c.role = pick & 4 ? kUdpChild : kUdpParent;
    c.players = pick & 8 ? 7 : 3;
    c.relay = udp_loopback(kBase + 40);
    std::memcpy(c.code, "FUZZCODE", 8);
    c.direct_parent = udp_loopback(kBase);
    c.direct_parent_known = c.role == kUdpChild && c.link == kLinkDirect;
    std::memcpy(c.key, kKey, sizeof kKey);
    c.key_set = true;
    c.resend_ms = 1000;
    switch ((pick >> 4) & 3) {
    case 1: c.input_delay = 3; break;
    case 2: c.rollback = true; break;
    case 3: c.owner_sync = true; break;
    default: break;
    }
    return c;
}

// One end per configuration, kept across inputs (their sockets bind once).
UdpTransport& end_for(int pick) {
    static std::unique_ptr<UdpTransport> ends[64];
    std::unique_ptr<UdpTransport>& t = ends[pick & 63];
    if (!t) {
        t = std::make_unique<UdpTransport>(config_for(pick & 63));
        t->open(0);
        if (t->cfg.role == kUdpParent)
            t->become_parent();
        else
            t->become_child();
    }
    return *t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    UdpTransport& t = end_for(data[0]);
    const u8 src = data[1], flags = data[2];
    UdpAddress from = udp_loopback(static_cast<u16>(kBase + (src & 31)));
    if (src & 0x20) from = t.cfg.relay;
    if (src & 0x40) from.ip[3] = 2;
    const u8* body = data + 3;
    const int length = static_cast<int>(size - 3 > 2048 ? 2048 : size - 3);
    std::vector<u8> datagram(body, body + length);
    if ((flags & 1) && length <= kUdpReceiveBytes - kSealBytes) {
        datagram.resize(static_cast<std::size_t>(length) + kSealBytes);
        // Sealed as a member of the session would: the end's own seal under
        // a nonce of the input's.
        const u32 nonce = t.nonce, sequence = t.sequence;
        t.nonce = 0xF0000000u | src;
        static u32 fuzz_sequence = 0;
        t.sequence = fuzz_sequence++;
        const int sealed = t.seal(body, length, datagram.data());
        t.nonce = nonce;
        t.sequence = sequence;
        if (sealed < 0) return 0;
        datagram.resize(static_cast<std::size_t>(sealed));
    }
    const int times = flags & 2 ? 2 : 1;
    for (int i = 0; i < times; ++i) t.receive(datagram.data(), static_cast<int>(datagram.size()), from);
    if (flags & 4) {
        u8 out[kAuxMaxBytes];
        int slot = -1;
        while (t.aux_recv(out, static_cast<int>(1 + (flags >> 3) * 12)) > 0) {
        }
        while (t.voice_recv(out, sizeof out, &slot) > 0)
            if (slot < 0 || slot >= kUdpSlots) fuzz_finding("a voice datagram from no slot");
    }
    if (flags & 0x80) {
        u8 record[kUdpRecordBytes];
        for (int b = 0; b < kUdpRecordBytes; ++b) record[b] = static_cast<u8>(b * 7 + src);
        t.exchange_round(record, nullptr);
        const long long r = t.find_mispredicted();
        if (r >= 0 && (flags & 0x40)) t.rewind_to(static_cast<u32>(r));
        while (t.replaying && t.exchange_round(record, nullptr)) {
        }
    }
    if (t.live > 0xFFFFu) fuzz_finding("a live bit past slot 15");
    if (t.published_mask > 0xFFFFu) fuzz_finding("a published slot past 15");
    if (t.cfg.input_delay < 0 || t.cfg.input_delay > 15) fuzz_finding("an input delay outside 0..15");
    if (t.slot < 0 || t.slot >= kUdpSlots) fuzz_finding("an own slot out of range");
    if (t.link_state != 0 && t.link_state != 2 && t.link_state != 3 && t.link_state != 4)
        fuzz_finding("a link state the transport never has");
    for (const UdpAuxCell& c : t.aux)
        if (c.length < 0 || c.length > kAuxMaxBytes) fuzz_finding("an auxiliary cell past its size");
    return 0;
}
