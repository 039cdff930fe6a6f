// The UDP transport's datagrams: the record datagram MP2L, the relay hello and
// acknowledgement, the auxiliary kinds with their one-deep queues, the seal
// every datagram between ends carries, and the dispatch of what arrives.
#include <cstdio>
#include <cstring>

#include "hal/online/comms_seam.h"
#include "hal/online/udp_transport.h"
#include "platform/crypto.h"

namespace {


// Seals and sends a session's datagrams, then checks, sorts and queues the ones that come back.
// Outgoing bodies go through send_raw, which calls seal to append the sender's nonce, a rising
// sequence number and a truncated HMAC; the relay hello skips that step. Incoming bytes enter at
// receive, pass admit and unseal, and dispatch then routes them to the relay handler, the
// auxiliary queues or the record path. Records are checked for version, type, sender and range
// before they reach the parent or child handler. The live mask, the peer table and the aux cells
// are shared state: the receive side fills the cells and aux_recv and voice_recv empty them.
u32 get32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}
// Copies in host byte order, and through memcpy because a seal trailer starts wherever the body
// ends, which need not be a multiple of four.
void put32(u8* p, u32 v) { std::memcpy(p, &v, 4); }

// The auxiliary kind of a tag, or -1.
int aux_kind(const u8* p) {
    // The order here is the queue layout: a cell's index is slot * 4 + kind. Kind 3, SYNV, is the
    // one voice_recv takes and aux_recv skips, so reordering the tags breaks both readers.
    static const char tags[4][5] = {"SYN1", "SYNP", "SYNQ", "SYNV"};
    for (int k = 0; k < 4; ++k)
        if (!std::memcmp(p, tags[k], 4)) return k;
    return -1;
}

const char* role_name(int role) { return role == kUdpParent ? "parent" : "child"; }

}  // namespace

// ---- The seal ----

int UdpTransport::seal(const void* body, int length, u8* out) {
    std::memcpy(out, body, static_cast<std::size_t>(length));
    ++sequence;
    // Zero is skipped on wrap because unseal rejects sequence 0 outright.
    if (sequence == 0) ++sequence;
    u8* trailer = out + length;
    put32(trailer, nonce);
    put32(trailer + 4, sequence);
    // The tag covers the body plus the eight bytes of nonce and sequence, so none of these can
    // change without failing the check.
    const CryptoPart parts[] = {{out, static_cast<std::size_t>(length) + 8}};
    u8 tag[32];
    if (!hmac_sha256(std::span<const u8>(cfg.key, kSessionKeyBytes), parts, tag)) return -1;
    std::memcpy(trailer + 8, tag, kSealTagBytes);
    return length + kSealBytes;
}

// Returns the body length, or -1 if the datagram is too short, fails its tag or repeats a sequence
// number. The tag is checked before the nonce and sequence are read, so forged datagrams never
// touch the seen table.
int UdpTransport::unseal(const u8* data, int length, u32* sender_nonce) {
    const int body = length - kSealBytes;
    // Four bytes is the least that dispatch needs to compare a tag. This exit counts nothing;
    // admit counts it instead.
    if (body < 4) return -1;
    const CryptoPart parts[] = {{data, static_cast<std::size_t>(body) + 8}};
    u8 tag[32];
    if (!hmac_sha256(std::span<const u8>(cfg.key, kSessionKeyBytes), parts, tag) ||
        !tags_equal(tag, data + body + 8, kSealTagBytes)) {
        ++counters.forged;
        ++counters.dropped;
        return -1;
    }
    const u32 n = get32(data + body), q = get32(data + body + 4);
    // Which sequence numbers of this sender were already seen.
    UdpSeenSender* entry = nullptr;
    UdpSeenSender* oldest = &seen[0];
    for (UdpSeenSender& s : seen) {
        if (s.used && s.nonce == n) {
            entry = &s;
            break;
        }
        // Picks the entry to reuse if the nonce is new: an unused one if there is one, otherwise
        // the least recently used. The signed difference keeps the order right when the clock
        // wraps.
        if (!s.used || (oldest->used && static_cast<s32>(s.last_use - oldest->last_use) < 0)) oldest = &s;
    }
    bool repeat = false;
    if (!entry) {
        entry = oldest;
        *entry = UdpSeenSender{n, q, 1, now(), true};
    } else if (static_cast<s32>(q - entry->top) > 0) {
        const u32 shift = q - entry->top;
        // Bit k of the window means that top - k was seen. From top 10 and window 1, q 12 shifts
        // by 2 and gives binary 101; a late 11 then sets bit 1, and a second 11 is a repeat. A
        // jump of 64 or more restarts at 1, since shifting a 64-bit value that far is undefined.
        entry->window = shift >= 64 ? 1 : (entry->window << shift) | 1;
        entry->top = q;
    } else {
        const u32 back = entry->top - q;
        // Anything 64 or more behind the top has left the window, so it can no longer be told from
        // a repeat and is treated as one.
        if (back >= 64 || (entry->window & (u64{1} << back)))
            repeat = true;
        else
            entry->window |= u64{1} << back;
    }
    entry->last_use = now();
    if (repeat || q == 0) {
        ++counters.replayed;
        ++counters.dropped;
        return -1;
    }
    if (sender_nonce) *sender_nonce = n;
    return body;
}

// ---- Sending ----

void UdpTransport::header_init(u8* image, int type) const {
    std::memset(image, 0, kMp2lWideBytes);
    std::memcpy(image, "MP2L", 4);
    image[4] = static_cast<u8>(udp_wire_version(cfg.players));
    image[5] = static_cast<u8>(type);
    image[6] = static_cast<u8>(slot);
    image[7] = static_cast<u8>(live & 0xFF);
    put32(image + 8, round);
    put32(image + 528, live);
}

// On the relay link every slot shares the relay's address. Otherwise a learned peer address wins,
// and an unknown slot falls back to loopback at port_base plus the slot.
UdpAddress UdpTransport::slot_address(int s) const {
    if (cfg.link == kLinkRelay) return cfg.relay;
    if (s >= 0 && s < kUdpSlots && peer_known[s]) return peers[s];
    return udp_loopback(static_cast<u16>(cfg.port_base + (s & 15)));
}

bool UdpTransport::send_raw(const void* body, int length, const UdpAddress& to) {
    // The upper bound leaves room for the trailer, so seal cannot write past the local buffer.
    if (socket < 0 || length <= 0 || length > kUdpReceiveBytes - kSealBytes) return false;
    u8 out[kUdpReceiveBytes];
    const int size = seal(body, length, out);
    if (size < 0) return false;
    if (udp_send(socket, out, static_cast<std::size_t>(size), to) != size) return false;
    ++counters.sent;
    return true;
}

void UdpTransport::send_slot(const u8* image, int s) {
    const UdpAddress to = slot_address(s);
    // Each copy is sealed afresh and gets its own sequence number, so unseal at the far end does
    // not discard the extra copies as repeats.
    for (int copy = 0; copy < cfg.duplicates; ++copy) send_raw(image, wire_bytes(), to);
}

void UdpTransport::send_all(const u8* image) {
    // All slots resolve to the relay here, so one send is enough; looping over the slots would
    // send it the same record several times.
    if (cfg.link == kLinkRelay) {
        send_slot(image, 0);
        return;
    }
    for (int s = 1; s < kUdpSlots; ++s)
        if (live & (1u << s)) send_slot(image, s);
}

void UdpTransport::send_hello() {
    // Byte 4 is the control version, the same 1 that on_relay_ack expects back, and byte 5 is 0
    // for a parent or 1 for a child. The session code follows at byte 8.
    u8 hello[kRelayControlBytes] = {'V', 'X', 'R', 'C', 1, static_cast<u8>(cfg.role == kUdpParent ? 0 : 1), 0, 0};
    std::memcpy(hello + 8, cfg.code, 8);
    // Stamped before the send, so a failed attempt also counts as the latest hello.
    last_hello = now();
    // The relay holds no session key: the hello and its answer go unsealed.
    if (udp_send(socket, hello, sizeof hello, cfg.relay) == static_cast<long>(sizeof hello)) {
        ++counters.sent;
        ++counters.hellos;
    }
}

// ---- Dispatch ----

void UdpTransport::receive(const u8* data, int length, const UdpAddress& source) {
    u32 sender = 0;
    bool control = false;
    // A change in the forged count tells a failed tag apart from a short or repeated datagram, for
    // which admit also returns -1 but no key mismatch is reported.
    const u64 forged = counters.forged;
    const int body = admit(data, length, &sender, &control);
    if (counters.forged != forged) on_unauthentic(source);
    if (body >= 0) dispatch(data, body, source, sender, control);
}

void UdpTransport::on_unauthentic(const UdpAddress& source) {
    const bool parent = cfg.role == kUdpParent;
    // A child hears only its parent (on the relay link, the relay).
    if (!parent && !(source == slot_address(0))) return;
    if (!unauthentic_said && link_state != 4) {
        unauthentic_said = true;
        char where[32];
        format_sockaddr(source, where, sizeof where);
        std::fprintf(stderr, "[comms:loopback] the peer's records do not authenticate: datagrams from %s fail the seal under this end's session key, so the two ends were given different VORNAX_COMMS_KEY values (or the sender is not in this session); they are dropped and no session forms with it\n",
            where);
    }
    if (!parent) return;
    // The parent answers, at most once a second, with a sealed datagram that
    // carries nothing (an end holding the key drops it), so that a child on
    // another key learns it too. A seated child's address is never answered.
    for (int k = 1; k < kUdpSlots; ++k)
        if ((live & (1u << k)) && cfg.link != kLinkRelay && slot_address(k) == source) return;
    const u32 t = now();
    // A stored time of zero means that no answer has been sent yet, so the first one goes out at
    // once.
    if (last_unauthentic_answer && t - last_unauthentic_answer < 1000) return;
    last_unauthentic_answer = t;
    // Four bytes is the shortest body unseal accepts. It matches no auxiliary tag and neither
    // record size, so an end with the right key drops it at the end of dispatch.
    static const u8 kNothing[4] = {'M', 'P', '2', 'L'};
    send_raw(kNothing, sizeof kNothing, source);
}

// Returns the usable body length or -1, and sets control for the unsealed acknowledgement. In that
// case sender is left as the caller set it.
int UdpTransport::admit(const u8* data, int length, u32* sender, bool* control) {
    *control = false;
    if (!data || length <= 0) return -1;
    // The relay's acknowledgement comes from the relay, which holds no key.
    if (length == kRelayControlBytes && !std::memcmp(data, "VXRA", 4)) {
        *control = true;
        return length;
    }
    // Everything between ends is sealed.
    const int body = unseal(data, length, sender);
    // Only the too-short exit of unseal leaves the drop uncounted, and this length test matches
    // exactly that case, so no datagram is counted twice.
    if (body < 0 && length < kSealBytes + 4) ++counters.dropped;
    return body;
}

void UdpTransport::dispatch(const u8* data, int body, const UdpAddress& source, u32 sender, bool control) {
    // 1. The relay's acknowledgement.
    if (control) {
        on_relay_ack(data, source);
        return;
    }
    // Reached only after the seal has verified; the acknowledgement path sets the flag itself once
    // its source is checked.
    anything_received = true;
    // 2. Auxiliary datagrams.
    if (aux_kind(data) >= 0) {
        on_aux(data, body, source);
        return;
    }
    // 3. Record datagrams.
    if ((body == kMp2lNarrowBytes || body == kMp2lWideBytes) && !std::memcmp(data, "MP2L", 4)) {
        on_record(data, body, source, sender);
        return;
    }
    // 4. Anything else.
    ++counters.dropped;
}

void UdpTransport::on_relay_ack(const u8* data, const UdpAddress& source) {
    if (cfg.link != kLinkRelay || !(source == cfg.relay)) {
        ++counters.dropped;
        return;
    }
    anything_received = true;
    ++counters.relay_acks;
    const char* code = reinterpret_cast<const char*>(cfg.code);
    if (data[4] != 1) {
        std::fprintf(stderr, "[comms:relay] ACK version %u, expected %u; the relay and this build disagree. Staying unpaired.\n",
                  static_cast<unsigned>(data[4]), 1u);
        return;
    }
    if (std::memcmp(data + 8, cfg.code, 8) != 0) {
        std::fprintf(stderr, "[comms:relay] ACK echoed a different session code; ignored\n");
        return;
    }
    switch (data[5]) {
    case 0: {
        // The first accepting answer settles the matter. Later ones are counted above but change
        // nothing, so repeated hellos do not repeat the log line.
        if (relay_paired || relay_refused) return;
        // Bytes 6 and 7: how many ends the relay seats per code (an older
        // relay leaves them 0 and only pairs two).
        const int served = data[6] | (data[7] << 8);
        const int ends = served ? served : kPairingRelayEnds;
        if (cfg.players > ends) {
            relay_refused = true;
            std::fprintf(stderr, "[comms:relay] the relay seats only %d ends per session code and this session has %d players; refusing it "
                      "rather than playing with players cut off, so this game plays solo\n",
                      ends, cfg.players);
            return;
        }
        relay_paired = true;
        // The precision of 8 bounds the print to the code's eight bytes, so it needs no
        // terminator.
        std::fprintf(stderr, "[comms:relay] paired as %s on code '%.8s'; the relay will forward from here\n", role_name(cfg.role), code);
        return;
    }
    case 1:
        std::fprintf(stderr, "[comms:relay] session '%.8s' is FULL; staying unpaired so the ROM's own bound drops this to solo\n", code);
        return;
    case 2: std::fprintf(stderr, "[comms:relay] the relay refused the HELLO as a bad request (code '%.8s')\n", code); return;
    default:
        std::fprintf(stderr, "[comms:relay] ACK status %u is not one this build knows; ignored\n", static_cast<unsigned>(data[5]));
        return;
    }
}

// Works out which slot sent the datagram, then stores it in that slot's cell for its kind.
void UdpTransport::on_aux(const u8* body, int length, const UdpAddress& source) {
    const bool parent = cfg.role == kUdpParent;
    int from = -1;
    if (cfg.link == kLinkRelay) {
        if (!(source == cfg.relay)) {
            ++counters.dropped;
            return;
        }
        if (!parent) {
            from = 0;
        } else {
            // Through the relay the source address does not name the child, so the parent assumes
            // the lowest live one. With slots 2 and 3 live it picks 2 and counts the guess as
            // ambiguous. With no live child, from stays -1 and the datagram is dropped below.
            int lowest = -1, children = 0;
            for (int s = 1; s < kUdpSlots; ++s)
                if (live & (1u << s)) {
                    if (lowest < 0) lowest = s;
                    ++children;
                }
            from = lowest;
            if (children > 1) ++counters.aux_ambiguous;
        }
        // A state-sync datagram that names its origin slot.
        if (length == 56 && !std::memcmp(body, "SYN1", 4) && body[4] == 4 && !body[5] && !body[6] && !body[7] &&
            body[12] == 1) {
            const int origin = body[16];
            // The range test comes first because it guards the shift that follows. A parent also
            // rejects origin 0, its own slot.
            const bool ok = origin < kUdpSlots && (cfg.players == 0 || origin < cfg.players) &&
                            (live & (1u << origin)) && !(parent && origin == 0);
            if (!ok) {
                ++counters.dropped;
                return;
            }
            from = origin;
            // The parent sends the datagram back to the relay, sealed anew under its own nonce.
            if (parent && relay_paired) send_raw(body, 56, cfg.relay);
        }
    } else if (cfg.link == kLinkDirect) {
        for (int s = 0; s < kUdpSlots && from < 0; ++s)
            if (peer_known[s] && peers[s] == source) from = s;
    } else {
        from = static_cast<int>(source.port) - cfg.port_base;
    }
    // Also stops an end from queueing its own datagram, such as one whose named origin is this
    // slot.
    if (from < 0 || from >= kUdpSlots || from == slot) {
        ++counters.dropped;
        return;
    }
    UdpAuxCell& cell = aux[from * 4 + aux_kind(body)];
    // A nonzero length marks a full cell. The newest datagram replaces an unread one, and the loss
    // is only counted.
    if (cell.length) ++counters.aux_overwritten;
    cell.length = length < kAuxMaxBytes ? length : kAuxMaxBytes;
    std::memcpy(cell.data, body, static_cast<std::size_t>(cell.length));
}

void UdpTransport::on_record(const u8* body, int length, const UdpAddress& source, u32 sender_nonce) {
    const int version = body[4];
    const int ours = udp_wire_version(cfg.players);
    const bool shape = (length == kMp2lNarrowBytes && version == 2) || (length == kMp2lWideBytes && version == 3);
    // 1. The wire version.
    if (!shape || version != ours) {
        if (!version_refusal_said_) {
            version_refusal_said_ = true;
            std::fprintf(stderr, "[comms:loopback] REFUSING a peer speaking wire version %u; this session speaks %u. The two are not compatible and MUST NOT play together. Version 1 has no input-delay field, so the ends would run different delays; version 2 carries four player slots and version 3 carries sixteen, so the ends would not even agree who is in the match. Either way it is a DESYNC that reads healthy in both logs. Make both copies of the game the same build, and make the room the same size. No session will form until you do.\n",
                static_cast<unsigned>(version), static_cast<unsigned>(ours));
        }
        // Answers an older narrow JOIN with a narrow LEAVE, a size that peer can take, carrying
        // this session's version in byte 4. The peer's own version check then fails and reports
        // the mismatch at its end.
        if (cfg.role == kUdpParent && length == kMp2lNarrowBytes && body[5] == kMp2lJoin && version < ours) {
            u8 refusal[kMp2lNarrowBytes] = {'M', 'P', '2', 'L', static_cast<u8>(ours), kMp2lLeave, 0};
            send_raw(refusal, sizeof refusal, source);
            ++counters.refusals;
            std::fprintf(stderr, "[comms:loopback] refused a four-player peer on port %u: it spoke wire version %u into a %d-player session\n",
                static_cast<unsigned>(source.port), static_cast<unsigned>(version), cfg.players);
        }
        ++counters.dropped;
        return;
    }
    // 2. Test drop.
    if (cfg.test_drop > 0) {
        // The generator advances once per record that gets this far, and its upper bits give 0 to
        // 99. A test_drop of 25 drops the results 0 to 24. Auxiliary and relay datagrams do not
        // pass through here.
        drop_x = drop_x * 1664525u + 1013904223u;
        if (static_cast<int>((drop_x >> 16) % 100u) < cfg.test_drop) {
            ++counters.test_dropped;
            return;
        }
    }
    // The zeroed 532-byte image; a 144-byte datagram's full mask is byte 7.
    // Only the wire's slots can be live, whatever the mask says.
    u8 image[kMp2lWideBytes] = {};
    std::memcpy(image, body, static_cast<std::size_t>(length));
    // With four wire slots the mask is 0x0F, so a received 0x1F becomes 0x0F. Later code can read
    // the mask at 528 for either datagram size.
    const u32 slots_mask = (1u << wire_slots()) - 1;
    put32(image + 528, (length == kMp2lNarrowBytes ? body[7] : get32(body + 528)) & slots_mask);
    // 3. The sender; a type the wire does not have is not counted as received.
    if (body[5] < kMp2lJoin || body[5] > kMp2lLeave) {
        ++counters.dropped;
        return;
    }
    const int from = resolve_sender(image, length, source);
    // A parent hears only children; a child only its parent.
    if (from < 0 || (cfg.role == kUdpParent) == (from == 0)) {
        ++counters.dropped;
        return;
    }
    // Keeps the nonce of the first record from this slot; zero means none has been stored, and
    // later records do not replace it.
    if (cfg.link == kLinkDirect && cfg.role == kUdpParent && !peer_nonce[from]) peer_nonce[from] = sender_nonce;
    // Rounds, slots and depths outside what this end holds are never indexed.
    if (!admissible(from, image)) return;
    // 4. Counted, then handed on.
    ++counters.received;
    ++counters.rx_events;
    comms_count_rx_event();
    if (cfg.role == kUdpParent)
        on_child_datagram(from, image);
    else
        on_parent_datagram(image);
}

// Returns the sender's slot or -1. On the direct link it can also change state: a JOIN from an
// unknown address makes the parent record that address in the peer table.
int UdpTransport::resolve_sender(const u8* image, int length, const UdpAddress& source) {
    (void)length;
    const int claimed = image[6];
    const int count = wire_slots();
    if (cfg.link == kLinkRelay) return source == cfg.relay && claimed < count ? claimed : -1;
    // On loopback the port has to agree with the claim: with port_base 5000, slot 2 must send from
    // 5002.
    if (cfg.link == kLinkLoopback)
        return claimed < count && source.ip[0] == 127 && source.port == cfg.port_base + claimed ? claimed : -1;
    // A known address decides the slot by itself, whatever slot the datagram claims.
    for (int s = 0; s < kUdpSlots; ++s)
        if (peer_known[s] && peers[s] == source) return s;
    if (cfg.role != kUdpParent || image[5] != kMp2lJoin) return -1;
    // A slot another address holds is not handed over (0 asks for any slot).
    if (claimed >= 1 && claimed < count && peer_known[claimed]) {
        const u32 t = now();
        if (!last_claim_refusal_line || t - last_claim_refusal_line >= 3000) {
            last_claim_refusal_line = t;
            char where[32], holder[32];
            format_sockaddr(source, where, sizeof where);
            format_sockaddr(peers[claimed], holder, sizeof holder);
            std::fprintf(stderr, "[comms:loopback] direct: refused a JOIN from %s claiming slot %d, which %s holds\n", where, claimed, holder);
        }
        ++counters.refused;
        return -1;
    }
    // A claim of 0 or beyond the wire's slots starts at slot 1 and moves to the first free one.
    // With 1 and 2 held, it gets 3 if the wire has that slot; with none free the JOIN yields -1.
    int s = claimed >= 1 && claimed < count ? claimed : 1;
    if (peer_known[s]) {
        s = -1;
        for (int i = 1; i < count && s < 0; ++i)
            if (!peer_known[i]) s = i;
        if (s < 0) return -1;
    }
    peers[s] = source;
    peer_known[s] = true;
    char where[32];
    format_sockaddr(source, where, sizeof where);
    std::fprintf(stderr, "[comms:loopback] direct: learned slot %d at %s\n", s, where);
    return s;
}

// ---- Auxiliary entries ----

int UdpTransport::aux_send(const void* buffer, int length) {
    if (!buffer || length < 1 || length > kAuxMaxBytes || !is_open || socket < 0) return 0;
    if (cfg.link == kLinkRelay) {
        if (!relay_paired) return 0;
        return send_raw(buffer, length, cfg.relay) ? length : 0;
    }
    bool any = false;
    for (int s = 0; s < kUdpSlots; ++s)
        if (s != slot && (live & (1u << s)) && send_raw(buffer, length, slot_address(s))) any = true;
    return any ? length : 0;
}

int UdpTransport::aux_recv(void* buffer, int capacity) {
    if (!buffer || capacity <= 0) return 0;
    // Polling comes before the scan, so a datagram that it queues can be returned by this same
    // call.
    poll();
    for (int i = 0; i < kUdpSlots * 4; ++i) {
        const int c = (aux_cursor + i) % (kUdpSlots * 4);
        if (c % 4 == 3 || !aux[c].length) continue;
        // A buffer smaller than the datagram gets only its start; the cell is emptied regardless,
        // so the rest is gone.
        const int n = aux[c].length < capacity ? aux[c].length : capacity;
        std::memcpy(buffer, aux[c].data, static_cast<std::size_t>(n));
        aux[c].length = 0;
        // The next scan starts just after the cell taken: after cell 5 (slot 1, kind 1) it starts
        // at 6. That way one busy slot cannot starve the others.
        aux_cursor = (c + 1) % (kUdpSlots * 4);
        return n;
    }
    return 0;
}

// The same rotation as aux_recv, but over slots and only their kind 3 cells, with its own cursor.
// from is optional and is written only when a datagram is returned.
int UdpTransport::voice_recv(void* buffer, int capacity, int* from) {
    if (!buffer || capacity <= 0) return 0;
    poll();
    for (int i = 0; i < kUdpSlots; ++i) {
        const int s = (voice_cursor + i) % kUdpSlots;
        UdpAuxCell& cell = aux[s * 4 + 3];
        if (!cell.length) continue;
        const int n = cell.length < capacity ? cell.length : capacity;
        std::memcpy(buffer, cell.data, static_cast<std::size_t>(n));
        cell.length = 0;
        voice_cursor = (s + 1) % kUdpSlots;
        if (from) *from = s;
        return n;
    }
    return 0;
}
