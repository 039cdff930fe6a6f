// The wireless file system's message layer: the input is a run of messages as
// they would arrive on port 1. Its first byte picks the end (parent or child,
// whether a read is in progress and whether a served file and an entry are in
// the list); then each message is a length byte, the sender's aid byte and
// the message, parsed and followed by the next composed message into a
// buffer of a room the input picks. Nothing may be read or written out of
// bounds, a composed message must fit its room, and the transfer counts must
// stay inside their transfer.
#include <cstdint>
#include <cstring>

#include "platform/fixed_memory.h"
#include "src/wireless/wfs_messages.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr u32 kFileBytes = 1500;
constexpr u32 kReadBytes = 3000;

struct Low {
    WfsContext context;
    WfsServedFile file;
    WfsServedFile entry;
    u8 data[kFileBytes];
    u8 read[kReadBytes];
};

Low& low() {
    static Low* l = static_cast<Low*>(low_map(sizeof(Low)));
    return *l;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    Low& l = low();
    WfsContext& c = l.context;
    std::memset(&c, 0, sizeof c);
    const u8 pick = data[0];
    if (pick & 1)
        wfs_layer_up_child(&c, kWfsHandlerChild);
    else
        wfs_layer_up(&c, 512, 14, kWfsHandlerParent);
    if (pick & 1) {
        c.own_aid = static_cast<s16>(1 + ((pick >> 4) & 7));
        c.parent_payload = 498;
        c.child_payload = 0;
    }
    if (pick & 2) {
        l.file = WfsServedFile{};
        l.file.id = 0x20000;
        l.file.size = kFileBytes;
        l.file.data = l.data;
        l.file.from_memory = 1;
        wfs_serve(&c, &l.file);
        l.entry = WfsServedFile{};
        l.entry.id = 65537;
        l.entry.size = 40;
        wfs_serve(&c, &l.entry);
    }
    if (pick & 4) {
        WfsRequest q{};
        q.type = (pick & 8) ? kWfsReadInto : kWfsRead;
        q.bitmap = (pick & 1) ? 1 : 0x0006;
        q.id = 0x20000;
        q.buffer = l.read;
        q.length = kReadBytes;
        wfs_post_request(&c, q);
    }
    u8 out[600];
    std::size_t at = 1;
    while (at + 2 <= size) {
        const u32 length = data[at];
        const u16 aid = data[at + 1];
        at += 2;
        const u32 n = at + length <= size ? length : static_cast<u32>(size - at);
        wfs_parse_message(&c, aid, data + at, n);
        at += n;
        const u32 room = at < size ? data[at++] * 3u : sizeof out;
        const u32 r = room < sizeof out ? room : sizeof out;
        const u32 made = (pick & 1) ? wfs_compose_child(&c, out, r) : wfs_compose_parent(&c, out, r);
        if (made > r) fuzz_finding("a composed message is longer than its room");
        for (const WfsAidRecord& a : c.aids) {
            if (a.transfer.block_count > kWfsTransferBlocks) fuzz_finding("a transfer holds more blocks than its table");
            if (a.transfer.received > a.transfer.block_count) fuzz_finding("a transfer received more blocks than it has");
        }
    }
    wfs_layer_down(&c);
    return 0;
}
