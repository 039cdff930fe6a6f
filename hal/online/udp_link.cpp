// The UDP transport's link: opening and closing the socket, becoming parent or
// child, the link states, and the poll with its timers and held test queue.
#include <cstdio>
#include <cstring>
#include <string>

#include "hal/online/udp_transport.h"
#include "platform/clock.h"
#include "platform/crypto.h"

namespace {


// The cast keeps the low 32 bits, so the value wraps after about 49.7 days. Time comparisons in
// this code use differences for that reason.
u32 wall_ms() { return static_cast<u32>(monotonic_ns() / 1000000u); }

int bits(u32 v) { return __builtin_popcount(v); }

const char* role_name(int role) { return role == kUdpParent ? "parent" : role == kUdpChild ? "child" : "none"; }

bool since(u32 now, u32 then, u32 ms) { return then == 0 || static_cast<u32>(now - then) >= ms; }

}  // namespace

UdpTransport::UdpTransport(const UdpConfig& config) : cfg(config), join_interval(config.join_ms) {}

// Only releases the socket. Peers are told of a departure by close(), so call that first if they
// should hear of it.
UdpTransport::~UdpTransport() { udp_close(socket); }

// An injected clock replaces the real one when it is set, which lets the timers run on controlled
// time.
u32 UdpTransport::now() const { return udp_tick(clock_ ? clock_() : wall_ms()); }

// Binds a port, which also fixes the slot, and then clears all session state. On failure it only
// logs and leaves is_open false, so callers see an idle transport and not an error code. A second
// open keeps the live socket and its session.
void UdpTransport::open(unsigned mode) {
    if (is_open) {
        std::fprintf(stderr, "[comms:loopback] open(mode=%u) while already open on port %d; keeping the live socket\n", mode, bound_port);
        return;
    }
    handshake_reset();
    const int s = udp_open();
    if (s < 0) {
        std::fprintf(stderr, "[comms:loopback] socket() failed (%d); staying idle\n", udp_last_error());
        return;
    }
    const bool parent = cfg.role == kUdpParent;
    int first = 0, last = 0;
    if (!parent) {
        // The port tried is the base plus the slot, so binding doubles as claiming a slot on this
        // machine. With base 5000, a child of a four-player session tries 5001, 5002 and 5003,
        // while the parent tries only 5000.
        if (cfg.preferred_slot > 0)
            first = last = cfg.preferred_slot;
        else
            first = 1, last = cfg.players > 4 ? 15 : 3;
    }
    // Chooses between every interface and loopback alone. A relay member or a direct child must
    // reach another host, so both bind widely, but a direct parent does so only on request.
    // Loopback-only mode overrides all of these.
    const bool every = !cfg.loopback_only &&
                       (cfg.bind_any || cfg.link == kLinkRelay || (cfg.link == kLinkDirect && !parent));
    int bound = -1;
    for (int s_try = first; s_try <= last && bound < 0; ++s_try)
        if (udp_bind(s, every, static_cast<u16>(cfg.port_base + s_try))) bound = s_try;
    if (bound < 0) {
        std::fprintf(stderr, "[comms:loopback] could not bind %s port%s %d..%d (winsock %d). %s Staying idle, which leaves the ROM's own wait bound to expire and its own solo fallback to run.\n",
            role_name(cfg.role), last > first ? "s" : "", cfg.port_base + first, cfg.port_base + last,
            udp_last_error(),
            parent ? "Another copy of the game is probably already the parent."
                   : "Every child slot is probably already taken.");
        // The socket is still held only by the local variable here, so this path has to close it
        // itself.
        udp_close(s);
        return;
    }
    socket = s;
    slot = bound;
    bound_port = cfg.port_base + bound;
    is_open = true;
    became_parent = false;
    link_state = 0;
    // Masks, rounds, timers and peer tables are cleared together, because a leftover bit from an
    // earlier session would mark a slot live or published with no peer behind it.
    live = pending_mask = published_mask = 0;
    round = 0;
    round_ready = false;
    std::memset(published, 0, sizeof published);
    std::memset(pending, 0, sizeof pending);
    rounds_reset();
    // Emptying the delay queue keeps datagrams held from an earlier session out of this one.
    held_head = held_count = 0;
    join_count = 0;
    join_interval = cfg.join_ms;
    // Zero means never for these timers, so the first check of each one in poll() is due at once.
    last_own_send = last_join = first_join = last_report = last_announce = announce_deadline = last_hello = 0;
    report_count = 0;
    anything_received = false;
    join_silence_said = false;
    std::memset(peers, 0, sizeof peers);
    std::memset(peer_known, 0, sizeof peer_known);
    std::memset(peer_nonce, 0, sizeof peer_nonce);
    std::memset(seen, 0, sizeof seen);
    // A fresh nonce for this opening's seals; the sequence starts again.
    if (!random_fill(&nonce, sizeof nonce)) nonce = static_cast<u32>(monotonic_ns()) ^ 0x5eed5eedu;
    sequence = 0;

    if (cfg.link == kLinkLoopback) {
        // On loopback each address follows from the slot number, so the whole table is filled in
        // without waiting for a JOIN.
        for (int i = 0; i < kUdpSlots; ++i) {
            peers[i] = udp_loopback(static_cast<u16>(cfg.port_base + i));
            peer_known[i] = true;
        }
        std::fprintf(stderr, "[comms:loopback] open(mode=%u) as %s, slot %d, udp 127.0.0.1:%d (parent at :%d)\n", mode, role_name(cfg.role), slot,
            bound_port, cfg.port_base);
    } else if (cfg.link == kLinkRelay) {
        char relay[32];
        format_sockaddr(cfg.relay, relay, sizeof relay);
        std::fprintf(stderr, "[comms:loopback] open(mode=%u) as %s, slot %d, udp *:%d via RELAY %s, code '%.8s'\n", mode, role_name(cfg.role), slot,
            bound_port, relay, reinterpret_cast<const char*>(cfg.code));
    } else {
        // A direct child knows only the parent at this point, and a direct parent knows nobody.
        if (!parent && cfg.direct_parent_known) {
            peers[0] = cfg.direct_parent;
            peer_known[0] = true;
        }
        char peer[32] = "learned from the JOIN";
        if (peer_known[0]) format_sockaddr(peers[0], peer, sizeof peer);
        std::fprintf(stderr, "[comms:loopback] open(mode=%u) as %s, slot %d, udp %s:%d DIRECT (peer %s)\n", mode, role_name(cfg.role), slot,
            every ? "*" : "127.0.0.1", bound_port, peer);
    }
}

// Says goodbye, then returns the transport to idle. The LEAVE must go out before the socket
// closes: a child tells only the parent, and the parent tells each live child. The counters are
// not cleared here.
void UdpTransport::close() {
    if (!is_open) return;
    u8 image[kMp2lWideBytes];
    header_init(image, kMp2lLeave);
    if (cfg.role == kUdpChild)
        send_slot(image, 0);
    else
        for (int s = 1; s < kUdpSlots; ++s)
            if (live & (1u << s)) send_slot(image, s);
    udp_close(socket);
    socket = -1;
    is_open = false;
    link_state = 0;
    live = 0;
    slot = 0;
    became_parent = false;
    published_mask = pending_mask = 0;
    std::memset(aux, 0, sizeof aux);
    using ull = unsigned long long;
    std::fprintf(stderr, "[comms:loopback] closed after %u rounds; indelay=%d starved=%llu sent=%llu recvd=%llu resends=%llu frames=%llu dropped=%llu forged=%llu replayed=%llu%s\n",
        round_reach(), cfg.input_delay, ull(counters.starved), ull(counters.sent), ull(counters.received),
        ull(counters.resends), ull(counters.frames), ull(counters.dropped), ull(counters.forged), ull(counters.replayed),
        starved_suffix().c_str());
    if (cfg.rollback) print_rollback_summary();
}

void UdpTransport::become_parent() {
    if (!is_open) {
        std::fprintf(stderr, "[comms:loopback] become_parent() before open(); refused, state stays idle\n");
        return;
    }
    // The role was fixed by configuration and decided which port was bound, so the game's request
    // can only agree with it.
    if (cfg.role != kUdpParent) {
        std::fprintf(stderr, "[comms:loopback] the game asked to be PARENT but VORNAX_COMMS_ROLE=child bound a child port; refused, state stays idle\n");
        return;
    }
    slot = 0;
    live |= 1u;
    became_parent = true;
    // Children may have joined before the game asked for this role. State 3 is reported if one is
    // already live, otherwise 2.
    link_state = (live & ~1u) ? 3 : 2;
}

void UdpTransport::become_child() {
    if (!is_open) {
        std::fprintf(stderr, "[comms:loopback] become_child() before open(); refused, state stays idle\n");
        return;
    }
    if (cfg.role != kUdpChild) {
        std::fprintf(stderr, "[comms:loopback] the game asked to be CHILD but VORNAX_COMMS_ROLE=parent bound the parent port; refused, state stays idle\n");
        return;
    }
    link_state = 2;
    // Moves the last JOIN one interval into the past, so the poll() below sends one immediately;
    // an unpaired relay link still holds it back. With an interval of 200 and the time at 1000,
    // the stored value is 800.
    last_join = udp_tick(now() - static_cast<u32>(join_interval));
    first_join = 0;
    // Clears any depth agreed earlier, and must come before the poll() so that a reply handled
    // there is not wiped.
    handshake_reset();
    poll();
}

int UdpTransport::state() {
    // The queries poll first, so a game that only keeps asking for the state still drives the
    // timers and receives datagrams.
    poll();
    return link_state;
}

int UdpTransport::own_slot() {
    poll();
    // The slot is claimed at bind time but reported only once connected, in state 3 or 4; before
    // that the answer is 0.
    return link_state == 3 || link_state == 4 ? slot : 0;
}

int UdpTransport::player_count() {
    poll();
    const int n = bits(live & 0xFFFFu);
    // Never less than 1, so an idle or unconnected transport counts as the local player alone.
    return n < 1 ? 1 : n;
}

const u8* UdpTransport::peer_record(int s) const {
    // Returns null for a slot outside the table or one without a record in the published round, so
    // callers must test it. The pointer refers to this object's own storage, not to a copy.
    if (s < 0 || s >= kUdpSlots || !(published_mask & (1u << s))) return nullptr;
    return published[s];
}

void UdpTransport::abandon_round() {
    if (!published_mask && !pending_mask) return;
    std::fprintf(stderr, "[comms:loopback] the game abandoned round %lu (the ROM's wait bound expired and src/func_0203ea5c:487 dropped it to solo); clearing the open round, keeping the session\n",
        static_cast<unsigned long>(round));
    // Clears only the masks: the record bytes stay but no longer count, and the round number does
    // not move.
    published_mask = pending_mask = 0;
    ++counters.abandoned;
}

void UdpTransport::deliver_due() {
    const u32 t = now();
    while (held_count > 0) {
        UdpHeldCell& cell = held[held_head];
        // The signed difference keeps the test correct across the wrap. Only the head is examined,
        // so arrival order is preserved: if the head is due at 100 and the next at 90, both leave
        // at 100.
        if (static_cast<s32>(t - cell.due) < 0) break;
        // The cell is taken off the queue before it is dispatched, so the indexes are already
        // settled if handling it closes the transport.
        held_head = (held_head + 1) % kHeldCells;
        --held_count;
        dispatch(cell.data, static_cast<int>(cell.length), cell.source, cell.sender, cell.control);
        if (!is_open) return;
    }
}

// Does all the periodic work: it reads the socket, then runs the timers that fit the role, link
// and mode. Handling a datagram can close the transport, which is why is_open is tested again
// after each dispatch.
void UdpTransport::poll() {
    if (!is_open) return;
    // 1. The socket: due held datagrams, then what is waiting, up to the bound.
    if (socket >= 0) {
        deliver_due();
        u8 buffer[kUdpReceiveBytes];
        // The fixed bound on reads lets one call return to the game even if datagrams keep
        // arriving.
        for (int reads = 0; reads < kUdpPollDatagrams && is_open && socket >= 0; ++reads) {
            UdpAddress from{};
            const long n = udp_receive(socket, buffer, sizeof buffer, &from);
            if (n <= 0) break;
            if (n > kUdpReceiveBytes) {
                ++counters.dropped;  // longer than any datagram of the wire
                continue;
            }
            u32 sender = 0;
            bool control = false;
            // Comparing this snapshot with the counter after admit() shows whether this very
            // datagram was counted as forged, as opposed to being turned down for another reason.
            const u64 forged = counters.forged;
            const int body = admit(buffer, static_cast<int>(n), &sender, &control);
            if (counters.forged != forged) on_unauthentic(from);
            if (body < 0 || !is_open) continue;
            if (cfg.test_delay_ms > 0 || cfg.test_jitter_ms > 0) {
                // A full queue drops the newest datagram and counts it, so those already held keep
                // their place and timing.
                if (held_count >= kHeldCells) {
                    ++counters.held_overflows;
                    continue;
                }
                int hold = cfg.test_delay_ms;
                if (cfg.test_jitter_ms > 0) {
                    jitter_x = jitter_x * 1664525u + 1013904223u;
                    const int span = 2 * cfg.test_jitter_ms + 1;
                    // Spreads the hold evenly around the delay: 100 ms with 20 ms of jitter has a
                    // span of 41, so a remainder of 0..40 gives 80..120 ms. The high bits are used
                    // because the low bits of such a generator repeat quickly. If jitter exceeds
                    // the delay the result can be negative and is raised to 0.
                    hold = static_cast<int>((jitter_x >> 16) % static_cast<u32>(span)) - cfg.test_jitter_ms +
                           cfg.test_delay_ms;
                    if (hold < 0) hold = 0;
                }
                UdpHeldCell& cell = held[(held_head + held_count) % kHeldCells];
                cell.due = now() + static_cast<u32>(hold);
                cell.length = static_cast<u32>(body);
                cell.source = from;
                cell.sender = sender;
                cell.control = control;
                std::memcpy(cell.data, buffer, static_cast<std::size_t>(body));
                ++held_count;
            } else {
                dispatch(buffer, body, from, sender, control);
            }
        }
        if (!is_open) return;
        deliver_due();
        if (!is_open) return;
    }
    const u32 t = now();
    const bool parent = cfg.role == kUdpParent;

    // 2. The relay hello; nothing else while unpaired.
    if (cfg.link == kLinkRelay) {
        if (relay_refused) return;
        // A hello goes out each second until paired, then every 20 seconds.
        if (since(t, last_hello, relay_paired ? 20000u : 1000u)) send_hello();
        if (!relay_paired) return;
    }

    // 3. The child's round-trip REPORTs until its delay is confirmed.
    const u32 resend = static_cast<u32>(cfg.resend_ms > 50 ? cfg.resend_ms : 50);
    // Stops after 12 reports if no confirmation comes; adopting a new depth starts the count
    // again.
    if (!parent && link_state == 4 && !delay_acked && report_count < 12 && since(t, last_report, resend))
        send_report();

    // 4. The child's JOINs.
    if (!parent && link_state == 2 && since(t, last_join, static_cast<u32>(join_interval))) send_join();

    // 5. The parent's announce burst after a join.
    if (parent && announce_deadline) {
        // A deadline of 0 means no burst is running, so passing the deadline simply switches the
        // timer off.
        if (static_cast<s32>(t - announce_deadline) >= 0)
            announce_deadline = 0;
        else if (since(t, last_announce, resend))
            roster_announce();
    }

    // 6. Pipelined or rollback: the parent distributes, the child resends.
    if (cfg.input_delay > 0 || cfg.rollback) {
        // In these modes the parent's work ends here, and the stop-and-wait resend at the bottom
        // is never reached.
        if (parent) {
            distribute();
            return;
        }
        if (link_state == 4 && since(t, last_own_send, static_cast<u32>(cfg.resend_ms))) {
            last_own_send = t;
            // The ring holds the last 64 rounds; nothing older is resent.
            const u32 reach = round_reach();
            // Starts at the confirmed floor unless that lies outside the ring: with reach 100 and
            // floor 30 it starts at 36, and with floor 90 at 90.
            u32 r = static_cast<s32>(reach - confirm_floor) > 64 ? reach - 64 : confirm_floor;
            for (; static_cast<s32>(r - reach) < 0; ++r) {
                const UdpRingEntry& e = ring[r % 64];
                // A ring cell is shared by rounds 64 apart, so the stored round must match as
                // well. Rounds for which this end has no record of its own are passed over.
                if (!e.valid || e.round != r || !(e.mask & (1u << slot))) continue;
                u8 image[kMp2lWideBytes];
                header_init(image, kMp2lRecords);
                std::memcpy(image + 8, &r, 4);
                const u32 own = 1u << slot;
                std::memcpy(image + 12, &own, 4);
                // Each slot has a fixed 32-byte place after the 16-byte head, so slot 2 occupies
                // bytes 80 to 111. The mask written above marks only this slot as filled.
                std::memcpy(image + 16 + 32 * slot, e.records[slot], 32);
                send_slot(image, 0);
                ++counters.resends;
                // Only the oldest eligible round is resent in each interval, which limits the
                // extra traffic after a loss.
                break;
            }
        }
        return;
    }

    // 7. Stop-and-wait: the child re-sends its pending own record.
    if (!parent && link_state == 4 && !round_ready && (pending_mask & (1u << slot)) &&
        since(t, last_own_send, static_cast<u32>(cfg.resend_ms))) {
        u8 image[kMp2lWideBytes];
        header_init(image, kMp2lRecords);
        const u32 own = 1u << slot;
        std::memcpy(image + 12, &own, 4);
        std::memcpy(image + 16 + 32 * slot, pending[slot], 32);
        send_slot(image, 0);
        last_own_send = t;
        ++counters.resends;
    }
}

// Sends one JOIN and sets the wait for the next. Starting from 200 ms on a direct or relay link,
// the waits run 200, 400, 800 and then stay at 1000; loopback keeps its interval unchanged.
void UdpTransport::send_join() {
    const u32 t = now();
    u8 image[kMp2lWideBytes];
    header_init(image, kMp2lJoin);
    // On a direct link the parent hands out the slots: a child given none
    // asks for any (its own port's number means nothing at the parent).
    if (cfg.link == kLinkDirect && cfg.preferred_slot <= 0) image[6] = 0;
    send_slot(image, 0);
    last_join = t;
    if (!first_join) first_join = t;
    ++join_count;
    ++counters.resends;
    // Tests for exactly the sixth JOIN, and only if nothing at all has arrived, so a slow but
    // answering peer does not trigger the message.
    if (join_count == 6 && !anything_received && !join_silence_said) {
        join_silence_said = true;
        std::fprintf(stderr, "[comms:loopback] %d JOINs sent and NOT ONE datagram back from the other player. Either nothing is listening on that session code, or the other copy of the game is a DIFFERENT BUILD -- this one speaks wire version %u and refuses anything else, which is deliberate: two builds that disagree would run different input delays and silently simulate different matches. Check the code, then check both are on the same build.\n",
            6, static_cast<unsigned>(udp_wire_version(cfg.players)));
    }
    // The wait after the first JOIN is the join interval; each later one doubles it.
    if (cfg.link != kLinkLoopback && join_count > 1)
        join_interval = join_interval * 2 > 1000 ? 1000 : join_interval * 2;
}

// Fills a local snapshot and copies it out whole. It does not poll, so the figures are those left
// by the last call that did.
void UdpTransport::status(LoopbackStatus* out) const {
    LoopbackStatus s{};
    s.installed = 1;
    s.role = cfg.role;
    s.own_slot = slot;
    s.bound_port = bound_port;
    s.live_mask = live;
    s.round = round;
    s.sent = counters.sent;
    s.received = counters.received;
    s.dropped = counters.dropped;
    s.resends = counters.resends;
    s.stale = counters.stale;
    s.link_kind = cfg.link;
    s.relay_paired = relay_paired ? 1 : 0;
    s.handshake_rtt_ms = handshake_rtt;
    s.resend_ms = cfg.resend_ms;
    s.test_delay_ms = cfg.test_delay_ms;
    s.test_jitter_ms = cfg.test_jitter_ms;
    s.held_overflows = counters.held_overflows;
    s.input_delay = cfg.input_delay;
    s.starved_rounds = counters.starved;
    // Combines forged and replayed datagrams into one figure; print_status and the closing line
    // show them apart.
    s.unauthentic = counters.forged + counters.replayed;
    *out = s;
}

void UdpTransport::print_status(const char* tag) const {
    static const char* const kinds[] = {"loopback", "direct", "relay"};
    // The names are indexed by the link value, so their order must follow the numbering of the
    // link constants. A value outside the table prints as loopback.
    const char* kind = cfg.link >= 0 && cfg.link <= 2 ? kinds[cfg.link] : "loopback";
    using ull = unsigned long long;
    std::fprintf(stderr,
                 "[loopback:%s] role=%s slot=%d port=%d live=0x%x round=%lu sent=%llu recvd=%llu dropped=%llu resends=%llu stale=%llu testdrop=%llu mode=%s paired=%d hsrtt=%d resendms=%d delayms=%d jitterms=%d delayovf=%llu dup=%d auxambig=%llu indelay=%d starved=%llu\n",
                 tag ? tag : "-", role_name(cfg.role), slot, bound_port, live, static_cast<unsigned long>(round),
                 ull(counters.sent), ull(counters.received), ull(counters.dropped), ull(counters.resends),
                 ull(counters.stale), ull(counters.test_dropped), kind, relay_paired ? 1 : 0, handshake_rtt,
                 cfg.resend_ms, cfg.test_delay_ms, cfg.test_jitter_ms, ull(counters.held_overflows), cfg.duplicates,
                 ull(counters.aux_ambiguous), cfg.input_delay, ull(counters.starved));
    // The extra line appears only when something was rejected, so a normal status stays on one
    // line.
    if (counters.forged || counters.replayed)
        std::fprintf(stderr,
                     "[loopback:%s] unauthentic=%llu (forged %llu, replayed %llu): dropped because their seal did not "
                     "hold under the session key\n",
                     tag ? tag : "-", ull(counters.forged + counters.replayed), ull(counters.forged),
                     ull(counters.replayed));
}
