// The wireless file system's message layer.
#include "src/wireless/wfs_messages.h"

#include <cstring>
#include <initializer_list>

#include "hal/threads/boot2_thread.h"
#include "src/wireless/wire_bytes.h"

namespace {

// Body bytes after the 4-byte header, by type (0: variable or none).
constexpr u8 kBody[12] = {0, 0, 4, 6, 8, 8, 8, 8, 4, 4, 10, 0};

using wire::get16;
using wire::get32;
using wire::put16;
using wire::put32;

// Restores the saved state instead of simply enabling interrupts, so a hold inside another hold,
// such as a request posted from an event handler while wfs_parse_message runs, does not open them
// early. The destructor covers the many early returns.
struct IrqHeld {
    u32 saved = irq_flag_disable();
    ~IrqHeld() { irq_flag_restore(saved); }
};

// Serials run from 1 to 255 and then back to 1. Zero is left out because the empty messages carry
// it.
u8 next_serial(WfsContext* c) {
    if (++c->serial_counter == 0) c->serial_counter = 1;
    return c->serial_counter;
}

void error_event(WfsContext* c, u16 aid, u8 reason) {
    // There is one event record per context, shared by all events; it is cleared first so that
    // nothing of the previous event shows through.
    c->event = WfsEvent{};
    c->event.kind = kWfsEventKind;
    c->event.channel = kWfsErrorChannel;
    c->event.aid_mask = static_cast<u16>(1u << aid);
    c->event.value = reason;
    wfs_event(c);
}

// Block 37 is bit 5 of word 1. Neither helper checks the range, so the block must already be known
// to be below the transfer's block_count.
bool bit(const WfsTransfer& t, u32 block) { return (t.bits[block / 32] >> (block % 32)) & 1u; }
void set_bit(WfsTransfer& t, u32 block) { t.bits[block / 32] |= 1u << (block % 32); }

// Byte 0 is the type, bytes 1 and 2 the bitmap of receiving aids, byte 3 the serial. Callers that
// add fields return their own full length instead of this one.
u32 header(u8* out, u8 type, u16 bitmap, u8 serial) {
    out[0] = type;
    put16(out + 1, bitmap);
    out[3] = serial;
    return kWfsHeaderBytes;
}

// The payload of one block of a transfer (0 when the sizes leave none).
u32 block_bytes(const WfsTransfer& t, u32 block, s32 payload) {
    if (payload <= 0 || block >= t.block_count) return 0;
    // Worked out in 64 bits so a large block number cannot wrap to a small offset. With a total of
    // 1200 and a payload of 500, blocks 0 and 1 hold 500 bytes, block 2 holds 200 and block 3
    // gives 0.
    const u64 at = u64(block) * u32(payload);
    if (at >= t.total) return 0;
    const u64 left = t.total - at;
    return static_cast<u32>(left < u32(payload) ? left : u32(payload));
}

// A data answer (5 or 7) into the aid's transfer buffer.
void take_block(WfsContext* c, WfsAidRecord& r, u16 aid, const u8* body, u32 n, s32 payload) {
    WfsTransfer& t = r.transfer;
    const u32 block = get32(body + 4);
    const u32 want = block_bytes(t, block, payload);
    // The block number comes from the message, so this test is what keeps the copy inside the
    // buffer: the block must exist in the transfer and the data must have exactly the size that
    // block has.
    if (!t.buffer || want == 0 || n != want) {
        error_event(c, aid, kWfsErrBlock);
        return;
    }
    std::memcpy(static_cast<u8*>(t.buffer) + u64(block) * u32(payload), body + 8, n);
    // A block that arrives twice is copied again but counted once, so received reaches block_count
    // only when every block is there.
    if (!bit(t, block)) {
        set_bit(t, block);
        ++t.received;
    }
    t.last_block = block;
}

// A block of a file served through its handler's cache: the handler is told
// the file, the block wanted and the block size (channel 13) and answers a
// block it holds whole, with its address, or none.
const u8* block_from_handler(WfsContext* c, u16 aid, u32 id, s32* block, u32* bytes) {
    const WfsServedFile* f = c->served;
    while (f && f->id != id) f = f->next;
    // A file with its data in memory is not asked for here; wfs_served_block has already dealt
    // with it.
    if (!f || f->data || c->parent_payload <= 0 || c->handler == kWfsHandlerNone) return nullptr;
    c->event = WfsEvent{};
    c->event.kind = kWfsEventKind;
    c->event.channel = kWfsBlockEvent;
    c->event.aid_mask = static_cast<u16>(1u << aid);
    c->event.word = id;
    put32(c->event.payload, u32(*block));
    c->event.half[0] = static_cast<u16>(c->parent_payload);
    wfs_event(c);
    // The handler answers in the same event record. It was cleared before the call, so a handler
    // that leaves value alone reads as having no block.
    if (c->event.value != 1) return nullptr;
    const u32 answered = get32(c->event.payload);
    const u32 n = c->event.half[1];
    const u64 at = u64(answered) * u32(c->parent_payload);
    // The handler may answer a different block than the one asked for, so its answer is checked
    // against the file. For a size of 1200 and a payload of 500, block 2 starts at 1000 and may
    // bring at most 200 bytes.
    if (n == 0 || n > u32(c->parent_payload) || at >= f->size || n > f->size - at) return nullptr;
    const u8* data = p32_widen<const u8>(get32(c->event.payload + 4));
    if (!data) return nullptr;
    *block = s32(answered);
    *bytes = n;
    return data;
}

// The answer a due request gets, when it has one of the kinds asked for.
u32 compose_answer(WfsContext* c, u16 aid, u8 kind, u8* out, u32 room) {
    WfsAidRecord& r = c->aids[aid];
    // Every return of 0 below leaves the reply due, so a message that does not fit, or a block
    // that is not there yet, is tried again at a later call.
    if (r.reply_state != kWfsReplyDue || r.type != kind) return 0;
    const u16 to = static_cast<u16>(1u << aid);
    u32 n = 0;
    switch (kind) {
        case kWfsCommand:
            if (room < 4) return 0;
            n = header(out, kWfsCommandAnswer, to, r.serial);
            break;
        case kWfsInfo: {
            if (room < 10) return 0;
            u16 files = 0;
            // The count goes out in 16 bits, so the walk stops at 0xFFFF instead of wrapping.
            for (const WfsServedFile* f = c->served; f && files < 0xFFFF; f = f->next) ++files;
            n = header(out, kWfsInfoAnswer, to, r.serial);
            put16(out + 4, files);
            // The context holds payloads while the wire carries whole packet sizes, so the
            // overhead is added here and taken off again in wfs_parse_message.
            put16(out + 6, static_cast<u16>(c->parent_payload + kWfsPacketOverhead));
            put16(out + 8, static_cast<u16>(c->child_payload + kWfsPacketOverhead));
            n = 10;
            break;
        }
        case kWfsReadInto:
        case kWfsRead: {
            s32 block = wfs_choose_block(c, r.word0, static_cast<s32>(r.word1));
            u32 bytes = 0;
            const u8* data = block < 0 ? nullptr : wfs_served_block(c, r.word0, u32(block), &bytes);
            // The data in memory is tried first, then the handler's cache, which may change both
            // block and bytes. The number of the block really sent goes into the message, so the
            // receiver can place it.
            if (!data && block >= 0) data = block_from_handler(c, aid, r.word0, &block, &bytes);
            if (!data || c->parent_payload <= 0 || bytes > u32(c->parent_payload) || room < 12 + bytes) return 0;
            n = header(out, kind == kWfsRead ? kWfsReadAnswer : kWfsReadIntoAnswer, to, r.serial);
            put32(out + 4, r.word0);
            put32(out + 8, u32(block));
            std::memcpy(out + 12, data, bytes);
            n = 12 + bytes;
            break;
        }
        case kWfsDone:
            if (room < 8) return 0;
            n = header(out, kWfsDoneAnswer, to, r.serial);
            put32(out + 4, r.word0);
            n = 8;
            break;
        default:
            return 0;
    }
    // Reached only with a complete message; marking the record idle makes each request get one
    // answer.
    r.reply_state = kWfsIdle;
    r.answered_serial = r.serial;
    return n;
}

// The next missing block of an aid's transfer for the read in progress, or
// its end (type 8) once the aid has every block.
u32 compose_transfer(WfsContext* c, u8* out, u32 room) {
    if ((c->request_type != kWfsRead && c->request_type != kWfsReadInto) || room < 12) return 0;
    for (u16 aid = 0; aid < kWfsAids; ++aid) {
        // Only aids that have not yet finished the request are looked at, lowest first, and one
        // call makes at most one message.
        if (!(c->request_pending & (1u << aid))) continue;
        const WfsTransfer& t = c->aids[aid].transfer;
        if (t.block_count == 0) continue;
        const u16 to = static_cast<u16>(1u << aid);
        if (t.received >= t.block_count) {
            header(out, kWfsDone, to, c->request_serial);
            put32(out + 4, c->request_id);
            return 8;
        }
        // Nothing records that a block was asked for, only that it arrived, so a lost request or
        // answer is repeated by itself. With blocks 0, 1 and 3 present the message asks for block
        // 2, again and again until it comes.
        for (u32 b = 0; b < t.block_count; ++b) {
            if (bit(t, b)) continue;
            header(out, c->request_type, to, c->request_serial);
            put32(out + 4, c->request_id);
            put32(out + 8, b);
            return 12;
        }
    }
    return 0;
}

// A read's transfer for every aid it asks, in blocks of the answering side's
// payload (at most kWfsTransferBlocks).
void start_transfers(WfsContext* c, const WfsRequest& q) {
    // Aid 0 is the parent and reads from children, so the child's payload counts there; a child
    // reads with the parent's. A length of 1200 with a payload of 500 rounds up to 3 blocks.
    const s32 payload = c->own_aid == 0 ? c->child_payload : c->parent_payload;
    u32 blocks = payload > 0 ? (q.length + u32(payload) - 1) / u32(payload) : 0;
    // The bitmap of received blocks has a fixed size. A longer read gets 0 blocks and a total of
    // 0, and take_block then refuses data for it.
    if (blocks > kWfsTransferBlocks) blocks = 0;
    for (u16 aid = 0; aid < kWfsAids; ++aid) {
        if (!(q.bitmap & (1u << aid))) continue;
        WfsTransfer& t = c->aids[aid].transfer;
        t = WfsTransfer{};
        t.total = blocks ? q.length : 0;
        t.block_count = blocks;
        // The buffer is the requester's own and is not copied, so it has to stay valid while
        // blocks may still arrive.
        t.buffer = q.buffer;
    }
}

// The request in the slot, sent and made the one in progress.
u32 compose_request(WfsContext* c, u8* out, u32 room) {
    WfsRequest& q = c->slot;
    // The slot and the request in progress are two stages: one request can wait in the slot while
    // another is still being answered.
    if (!q.type || c->request_type) return 0;
    const u8 serial = next_serial(c);
    u32 n = 0;
    switch (q.type) {
        case kWfsInfo:
            if (room < 8) return 0;
            header(out, kWfsInfo, q.bitmap, serial);
            put16(out + 4, static_cast<u16>(c->parent_payload > 0 ? c->parent_payload + kWfsPacketOverhead : 0));
            put16(out + 6, static_cast<u16>(c->child_payload > 0 ? c->child_payload + kWfsPacketOverhead : 0));
            n = 8;
            break;
        case kWfsRead:
        case kWfsReadInto:
            if (room < 12) return 0;
            header(out, q.type, q.bitmap, serial);
            put32(out + 4, q.id);
            put32(out + 8, q.block);
            n = 12;
            break;
        case kWfsCommand:
            if (room < 14) return 0;
            header(out, kWfsCommand, q.bitmap, serial);
            out[4] = q.command_length;
            // All 9 command bytes are always sent, and out[4] tells how many count: 4 of header, 1
            // of length and 9 of command make the 14.
            std::memcpy(out + 5, q.command, 9);
            n = 14;
            break;
        default:
            // An unknown type is dropped, as it would otherwise hold the slot for good.
            q.type = 0;
            return 0;
    }
    if (q.type == kWfsRead || q.type == kWfsReadInto) start_transfers(c, q);
    // Only a message that was really written gets this far; when the room was too small the
    // request is still in the slot for the next call.
    c->request_type = q.type;
    c->request_serial = serial;
    c->request_pending = q.bitmap;
    c->request_id = q.id;
    q.type = 0;
    return n;
}

// Clears the served list, both request stages and the records of all aids, but leaves up, own_aid,
// handler and the payloads to the caller. The served entries are only unlinked, since they belong
// to whoever served them.
void reset_roles(WfsContext* c) {
    c->served = nullptr;
    c->request_type = 0;
    c->request_pending = 0;
    c->serial_counter = 0;
    c->slot = WfsRequest{};
    c->choice_file = 0;
    // No block has the number -1, so the first choices of a new session are not moved.
    c->choice_blocks[0] = c->choice_blocks[1] = -1;
    for (WfsAidRecord& r : c->aids) {
        r = WfsAidRecord{};
        r.reply_state = kWfsIdle;
    }
}

}  // namespace

void wfs_layer_up(WfsContext* c, u16 parent_packet, u16 child_packet, u8 handler) {
    IrqHeld held;
    reset_roles(c);
    c->up = 1;
    c->own_aid = 0;
    c->handler = handler;
    // The parent knows both packet sizes from the start, so it can cut files into blocks at once;
    // a payload is the packet less its overhead.
    c->parent_payload = s32(parent_packet) - kWfsPacketOverhead;
    c->child_payload = s32(child_packet) - kWfsPacketOverhead;
}

void wfs_layer_up_child(WfsContext* c, u8 handler) {
    IrqHeld held;
    reset_roles(c);
    c->up = 1;
    // The child's own aid is not known yet. While it is -1 wfs_parse_message ignores everything,
    // so it has to be set before messages can be taken.
    c->own_aid = -1;
    c->handler = handler;
    // The payloads stay 0, and no blocks can be served or asked for, until an info message from
    // the parent brings the sizes.
    c->parent_payload = 0;
    c->child_payload = 0;
}

void wfs_layer_down(WfsContext* c) {
    IrqHeld held;
    // A second call, or one before the layer was ever up, changes nothing.
    if (!c->up) return;
    reset_roles(c);
    c->up = 0;
    c->own_aid = -1;
    c->parent_payload = -1;
    c->child_payload = -1;
}

int wfs_post_request(WfsContext* c, const WfsRequest& request) {
    IrqHeld held;
    // There is one slot and no queue: while an earlier request has not been sent the new one is
    // refused with 0, and so is every request while the layer is down.
    if (!c->up || c->slot.type) return 0;
    // Only these four types can be posted; kWfsDone is made by compose_transfer itself when a read
    // has all its blocks.
    if (request.type != kWfsInfo && request.type != kWfsRead && request.type != kWfsReadInto &&
        request.type != kWfsCommand)
        return 0;
    c->slot = request;
    return 1;
}

// Callers fill c->event first. The handler gets the record itself, not a copy, which is how
// block_from_handler receives its answer; with no handler set the event is only counted.
void wfs_event(WfsContext* c) {
    ++c->events_raised;
    if (c->handler == kWfsHandlerParent) wfs_handler_parent(c, c->event);
    else if (c->handler == kWfsHandlerChild) wfs_handler_child(c, c->event);
}

void wfs_complete(WfsContext* c, u16 aid) {
    if (aid >= kWfsAids) return;
    const u8 type = c->request_type;
    // A request to several aids ends with the last of them: pending 0x0006 becomes 0x0004 after
    // aid 1 and 0 after aid 2, and only then is the handler told.
    c->request_pending = static_cast<u16>(c->request_pending & ~(1u << aid));
    if (c->request_pending != 0 || type == 0) return;
    // Cleared before the handler is called, so that a request it posts finds nothing in progress.
    c->request_type = 0;
    wfs_handler_completed(c, type);
}

// Makes one message per call, the first that has something to say: short answers and entry blocks,
// then the parent's own read in progress, then a new request, and file data last.
u32 wfs_compose_parent(WfsContext* c, u8* out, u32 room) {
    if (!out || room < kWfsHeaderBytes) return 0;
    IrqHeld held;
    if (c->up) {
        for (u8 kind : {kWfsCommand, kWfsInfo, kWfsReadInto, kWfsDone})
            for (u16 aid = 1; aid < kWfsAids; ++aid)
                if (const u32 n = compose_answer(c, aid, kind, out, room)) return n;
        if (const u32 n = compose_transfer(c, out, room)) return n;
        if (const u32 n = compose_request(c, out, room)) return n;
        for (u16 k = 1; k < kWfsAids; ++k) {
            const u16 aid = static_cast<u16>((c->last_served_aid + k) % kWfsAids);
            if (aid == 0) continue;
            if (const u32 n = compose_answer(c, aid, kWfsRead, out, room)) {
                c->last_served_aid = static_cast<u8>(aid);
                return n;
            }
        }
    }
    // With nothing to send an empty message still goes out, to every aid but 0, which is the
    // parent itself.
    return header(out, kWfsEmpty, 0xFFFE, 0);
}

// The child answers only aid 0, the parent. Here file reads are answered along with the other
// kinds, before the child's own transfer and its new requests.
u32 wfs_compose_child(WfsContext* c, u8* out, u32 room) {
    if (!out || room < kWfsHeaderBytes) return 0;
    IrqHeld held;
    if (c->up) {
        for (u8 kind : {kWfsCommand, kWfsInfo, kWfsReadInto, kWfsDone, kWfsRead})
            if (const u32 n = compose_answer(c, 0, kind, out, room)) return n;
        if (const u32 n = compose_transfer(c, out, room)) return n;
        if (const u32 n = compose_request(c, out, room)) return n;
    }
    return header(out, kWfsEmpty, 0xFFFF, 0);
}

void wfs_parse_message(WfsContext* c, u16 aid, const u8* data, u32 length) {
    // own_aid is tested here because it is used below as a shift count; a child without an aid
    // drops everything silently.
    if (!c->up || aid >= kWfsAids || c->own_aid < 0 || c->own_aid >= kWfsAids) return;
    IrqHeld held;
    if (!data || length < kWfsHeaderBytes) {
        error_event(c, aid, kWfsErrHeader);
        return;
    }
    const u8 type = data[0];
    const u16 bitmap = get16(data + 1);
    const u8 serial = data[3];
    // A message for other aids is dropped without an error, before its type or length is judged.
    if (!(bitmap & (1u << c->own_aid))) return;
    // The type comes from the wire and indexes kBody just below, so its range has to be settled
    // first.
    if (type < kWfsEmpty || type > kWfsCommandAnswer) {
        error_event(c, aid, kWfsErrType);
        return;
    }
    const u8* body = data + kWfsHeaderBytes;
    const u32 n = length - kWfsHeaderBytes;
    // This one test covers the fixed fields read from the body below. A command needs 10 bytes,
    // its length byte and the 9 copied; a read answer has at least 8, so n - 8 cannot go below
    // zero.
    if (n < kBody[type]) {
        error_event(c, aid, kWfsErrBody);
        return;
    }
    WfsAidRecord& r = c->aids[aid];
    const bool child = c->own_aid != 0;
    switch (type) {
        case kWfsEmpty:
            return;
        case kWfsInfo:
        case kWfsInfoAnswer: {
            // An info answer starts with the file count, which puts both sizes 2 bytes further on
            // than in an info request.
            const u16 parent = get16(body + (type == kWfsInfo ? 0 : 2));
            const u16 child_size = get16(body + (type == kWfsInfo ? 2 : 4));
            r.parent_size = parent;
            r.child_size = child_size;
            if (type == kWfsInfoAnswer) r.file_count = get16(body);
            // Only a child takes over the sizes; the parent just notes them in the aid's record.
            // The parent's packet must leave at least one byte of payload, while the child's may
            // leave none.
            if (child && parent > kWfsPacketOverhead && child_size >= kWfsPacketOverhead) {
                c->parent_payload = parent - kWfsPacketOverhead;
                c->child_payload = child_size - kWfsPacketOverhead;
            }
            break;
        }
        default:
            break;
    }
    const bool request = type == kWfsInfo || type == kWfsRead || type == kWfsReadInto || type == kWfsDone ||
                         type == kWfsCommand;
    if (request) {
        // There is one record per aid, so a new request replaces one whose reply is still due. The
        // answer is not written here but by a later compose call.
        r.reply_state = kWfsReplyDue;
        r.type = type;
        r.serial = serial;
        r.bitmap = bitmap;
        // For a read word0 is the id and word1 the block wanted; for a command word0 is merely the
        // first four body bytes.
        r.word0 = type == kWfsInfo ? 0 : get32(body);
        r.word1 = (type == kWfsRead || type == kWfsReadInto) ? get32(body + 4) : 0;
        c->event = WfsEvent{};
        c->event.kind = kWfsEventKind;
        c->event.channel = type;
        c->event.aid_mask = static_cast<u16>(1u << aid);
        c->event.serial = serial;
        c->event.word = r.word0;
        if (type == kWfsCommand) {
            // The length comes from the sender and is cut to 9, the size of the command copied
            // here.
            const u8 len = body[0] < 9 ? body[0] : 9;
            std::memcpy(r.command, body + 1, 9);
            r.command_length = len;
            std::memcpy(c->event.payload, body + 1, 9);
            c->event.payload_length = len;
        }
        wfs_event(c);
        return;
    }
    // An answer completes the request in progress for that aid.
    const u8 asked = static_cast<u8>(type - 1);
    if (c->request_type != asked || serial != c->request_serial || !(c->request_pending & (1u << aid))) {
        if (type != kWfsReadAnswer && type != kWfsReadIntoAnswer) return;
    }
    if (type == kWfsReadAnswer || type == kWfsReadIntoAnswer) {
        const s32 payload = child ? c->parent_payload : c->child_payload;
        // The serial and the id must both match, so a late answer to an earlier read cannot land
        // in the buffer of the present one.
        if (c->request_type == asked && serial == c->request_serial && get32(body) == c->request_id)
            take_block(c, r, aid, body, n - 8, payload);
        return;
    }
    wfs_complete(c, aid);
}

void wfs_serve(WfsContext* c, WfsServedFile* file) {
    IrqHeld held;
    // The entry is linked in place at the head of the list, so it has to stay where it is while
    // the layer serves it, and the file served last becomes entry 0.
    file->next = c->served;
    c->served = file;
}

const u8* wfs_served_block(const WfsContext* c, u32 id, u32 block, u32* bytes) {
    if (bytes) *bytes = 0;
    const s32 payload = c->parent_payload;
    if (payload <= 0) return nullptr;
    // Ids below the limit are not file ids but positions in the served list: id 0 reads the record
    // of the file served last, id 1 that of the one before.
    if (id < kWfsEntryIdLimit) {
        // The entry record itself, cut into blocks.
        const WfsServedFile* f = c->served;
        for (u32 i = 0; f && i < id; ++i) f = f->next;
        if (!f) return nullptr;
        const u64 at = u64(block) * u32(payload);
        if (at >= sizeof(WfsServedFile)) return nullptr;
        const u64 left = sizeof(WfsServedFile) - at;
        if (bytes) *bytes = static_cast<u32>(left < u32(payload) ? left : u32(payload));
        return reinterpret_cast<const u8*>(f) + at;
    }
    for (const WfsServedFile* f = c->served; f; f = f->next) {
        if (f->id != id) continue;
        // The file is known but not held in memory; compose_answer then turns to the handler's
        // cache.
        if (!f->data) return nullptr;
        const u64 at = u64(block) * u32(payload);
        if (at >= f->size) return nullptr;
        const u64 left = f->size - at;
        if (bytes) *bytes = static_cast<u32>(left < u32(payload) ? left : u32(payload));
        return static_cast<const u8*>(f->data) + at;
    }
    return nullptr;
}

s32 wfs_choose_block(WfsContext* c, u32 id, s32 block) {
    // Entry records are sent exactly as asked; only file blocks may be exchanged for others.
    if (id < kWfsEntryIdLimit) return block;
    const WfsServedFile* f = c->served;
    while (f && f->id != id) f = f->next;
    if (!f || c->parent_payload <= 0) return -1;
    const u32 blocks = (f->size + u32(c->parent_payload) - 1) / u32(c->parent_payload);
    if (blocks == 0) return -1;
    // A block number outside the file starts over at 0 instead of failing.
    if (block < 0 || u32(block) >= blocks) block = 0;
    // Steps past the two blocks chosen last for the same file, so repeated requests for one block
    // bring out others too. With 5 blocks and 4 and 0 chosen last, a request for 4 moves to 0 and
    // then to 1. The limit of three moves ends the loop for files of one or two blocks, where
    // every block may be a recent one.
    if (c->choice_file == id)
        for (int moves = 0; moves < 3 && (block == c->choice_blocks[0] || block == c->choice_blocks[1]); ++moves)
            block = u32(block) + 1 >= blocks ? 0 : block + 1;
    c->choice_file = id;
    c->choice_blocks[1] = c->choice_blocks[0];
    c->choice_blocks[0] = block;
    return block;
}

// Returns the shared record itself, so what it shows changes with the next event; copy it to keep
// it.
const WfsEvent& wfs_last_event(const WfsContext* c) { return c->event; }
