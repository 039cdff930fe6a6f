// The UDP transport's session membership: a child's JOIN seats it at the
// parent, the parent's ACCEPT seats the child, the roster announce tells every
// child who is in, and a leave datagram takes an end out.
#include <cstdio>
#include <cstring>

#include "hal/online/udp_transport.h"

namespace {


u32 get32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}
void put32(u8* p, u32 v) { std::memcpy(p, &v, 4); }

int live_count(u32 live) {
    const int n = __builtin_popcount(live & 0xFFFFu);
    return n < 1 ? 1 : n;
}

}  // namespace

void UdpTransport::roster_announce() {
    if (cfg.role != kUdpParent || !(live & ~1u)) return;
    u8 image[kMp2lWideBytes];
    header_init(image, kMp2lAccept);
    put32(image + 12, (static_cast<u32>(cfg.input_delay & 0xFF) << 8) | (cfg.rollback ? 1u << 17 : 0u));
    send_all(image);
    last_announce = now();
    for (int k = 1; k < kUdpSlots; ++k)
        if (live & (1u << k)) slot_told[k] = cfg.input_delay;
}

void UdpTransport::on_join(int k, const u8* image) {
    const u32 bit = 1u << k;
    const u32 word = get32(image + 12);
    const bool report = word & (1u << 30);
    const u32 t = now();
    // A slot that left and joins again is a newcomer: what it left is done.
    if (departing & bit) child_left_now(k);
    // 1. A late joiner that a frozen depth past every build's clamp cannot serve.
    if (!(live & bit) && frozen && cfg.input_delay > 8) {
        if (!last_late_refusal_line || t - last_late_refusal_line >= 3000) {
            last_late_refusal_line = t;
            std::fprintf(stderr, "[comms:loopback] REFUSED a late join from slot %d: this session is frozen at input delay %d, past the %d that every shipped build can adopt, so a peer that silently kept its own number would simulate a different match. The depth cannot be lowered now -- rounds have been consumed at it.\n",
                k, cfg.input_delay, 8);
        }
        ++counters.dropped;
        return;
    }
    // 2. Seated. Once rounds run at a depth, the rounds already under way
    // go on without a newcomer: it is needed from the round it is told.
    // The parent is in its own roster from the first JOIN it answers, though
    // the game may ask for the parent's role only after that JOIN came in.
    const bool fresh = !(live & bit);
    live |= bit | 1u;
    if (fresh) silent_since[k] = 0;
    if (fresh && frozen && cfg.input_delay > 0 && !cfg.rollback && !cfg.owner_sync) {
        seated_late |= bit;
        seat_open |= bit;
    }
    // 3. A child's round trip and the depth it runs.
    if (report) {
        const int rtt = static_cast<int>(word & 0xFFFF);
        const int delay = static_cast<int>((word >> 16) & 0xFF);
        const int seen = slot_last_accept[k] ? static_cast<int>(t - slot_last_accept[k]) : -1;
        if (rtt != slot_rtt[k])
            std::fprintf(stderr, "[comms:loopback] slot %d reports handshake rtt %d ms (this end saw %d ms since its last accept to that slot, a cross check "
                "and not the sample) and runs input delay %d\n",
                k, rtt, seen, delay);
        slot_rtt[k] = rtt;
        if (delay == slot_told[k])
            slot_acked[k] = delay;
        else
            std::fprintf(stderr, "[comms:loopback] ignoring slot %d's report of delay %d as an acknowledgement: that slot was last told %d, so this is a stale "
                "report that overtook a newer one. Its round trip is kept.\n",
                k, delay, slot_told[k]);
    }
    // 4. The first child links the parent.
    if (became_parent && link_state != 3) link_state = 3;
    // 5. The depth follows the round trips.
    if (report || fresh) size_delay(report ? "report" : "join");
    // 6. Everyone hears of a new child.
    if (fresh) {
        std::fprintf(stderr, "[comms:loopback] slot %d joined at round %u; live mask 0x%x, players %d\n", k, round, live, live_count(live));
        announce_deadline = udp_tick(t + 2000u);
        last_announce = t;
        roster_announce();
    }
    // 7. The child's ACCEPT.
    u8 accept[kMp2lWideBytes];
    header_init(accept, kMp2lAccept);
    put32(accept + 12, (1u << 31) | (static_cast<u32>(cfg.input_delay & 0xFF) << 8) | (slot_rtt[k] >= 0 ? 1u << 16 : 0u) |
                           (cfg.rollback ? 1u << 17 : 0u) | static_cast<u32>(k));
    send_slot(accept, k);
    if (seat_open & bit) seat_round[k] = round;
    slot_told[k] = cfg.input_delay;
    slot_last_accept[k] = udp_tick(t);
}

void UdpTransport::on_child_datagram(int k, const u8* image) {
    const u32 bit = 1u << k;
    switch (image[5]) {
    case kMp2lJoin: on_join(k, image); return;
    case kMp2lRecords: on_child_records(k, image); return;
    case kMp2lLeave:
        if (!(live & bit)) return;
        if (cfg.rollback) {
            retire_slot(k, "Bye");
            return;
        }
        if (!defer_departure(k, image)) child_left_now(k);
        return;
    default: return;  // an ACCEPT is no child's to send
    }
}

void UdpTransport::child_left_now(int k) {
    const u32 bit = 1u << k;
    live &= ~bit;
    seated_late &= ~bit;
    seat_open &= ~bit;
    departing &= ~bit;
    if (became_parent && !(live & ~1u)) link_state = 2;
    std::fprintf(stderr, "[comms:loopback] slot %d left at round %u; live mask 0x%x, players %d\n", k, round, live, live_count(live));
}

void UdpTransport::parent_left_now() {
    std::fprintf(stderr, "[comms:loopback] the parent left the session at round %u; this end is idle\n", round);
    link_state = 0;
    live = 0;
    departing = 0;
    published_mask = pending_mask = 0;
}

bool UdpTransport::defer_departure(int k, const u8* image) {
    if (cfg.input_delay <= 0 || cfg.owner_sync || cfg.rollback) return false;
    departing |= 1u << k;
    depart_round[k] = get32(image + 8);
    return true;
}

void UdpTransport::finish_departures(u32 s, const UdpRingEntry* served) {
    for (int k = 0; k < kUdpSlots && departing; ++k) {
        const u32 bit = 1u << k;
        if (!(departing & bit)) continue;
        // The leaver's last block was for the round before the one it named.
        const bool beyond = static_cast<s32>(s - depart_round[k]) >= 0;
        const bool lost = !served || !(served->mask & bit);
        if (!beyond && !lost) continue;
        if (k == 0 && cfg.role == kUdpChild) parent_left_now();
        else child_left_now(k);
    }
}

void UdpTransport::on_parent_datagram(const u8* image) {
    parent_heard = now();
    switch (image[5]) {
    case kMp2lAccept: break;
    case kMp2lRecords:
        if (link_state == 4) on_parent_records(image);
        return;
    case kMp2lLeave:
        if (link_state == 0) return;
        if (!defer_departure(0, image)) {
            const bool seated = link_state == 4;
            parent_left_now();
            if (seated && !(got_record & 1u)) fail_start("the parent left before it sent a round");
        }
        return;
    default: return;  // a JOIN is no parent's to send
    }
    if (link_state != 2 && link_state != 4) return;
    const u32 word = get32(image + 12);
    const int named = static_cast<int>(word & 0xFF);
    // 1. On a direct link the parent hands out the slots.
    if (cfg.link == kLinkDirect && (word & (1u << 31)) && named >= 1 && named < wire_slots() && named != slot) {
        std::fprintf(stderr, "[comms:loopback] the parent assigned slot %d (proposed %d)\n", named, slot);
        slot = named;
    }
    // 2. A roster without this end is not for it (it was counted as received).
    const u32 mask = get32(image + 528);
    if (!(mask & (1u << slot))) return;
    live = mask;
    const int delay = static_cast<int>((word >> 8) & 0xFF);
    // 3. Already seated: a confirmation, or a re-sized depth.
    if (link_state == 4) {
        if ((word & (1u << 31)) && (word & (1u << 16)) && named == slot) delay_acked = true;
        adopt_delay(delay, false);
        return;
    }
    // 4. The first ACCEPT. It answers the JOIN sent last before it came
    // (the parent answers every JOIN it hears, and a round trip is shorter
    // than the JOIN period): timed from the first JOIN, a lost JOIN or a
    // parent that started later would count the wait for it as the trip.
    if (first_join) {
        const s32 rtt = static_cast<s32>(now() - last_join);
        handshake_rtt = rtt < 0 ? 0 : rtt;
        if (cfg.link != kLinkLoopback && !cfg.resend_set) {
            cfg.resend_ms = handshake_rtt < 20 ? 20 : handshake_rtt > 250 ? 250 : handshake_rtt;
            std::fprintf(stderr, "[comms:loopback] republish interval set to %d ms from the handshake round trip\n", cfg.resend_ms);
        }
    }
    // 5. The parent's depth.
    adopt_delay(delay, true);
    // 6. The parent's NetMode.
    const bool parent_rollback = word & (1u << 17);
    if (parent_rollback != cfg.rollback) {
        std::fprintf(stderr, "[comms:loopback] the parent runs NetMode %s and this end had %s; ADOPTING the parent's\n",
            parent_rollback ? "rollback" : "lockstep", cfg.rollback ? "rollback" : "lockstep");
        cfg.rollback = parent_rollback;
        if (cfg.rollback) cfg.input_delay = 0;
    }
    // 7. The parent's round.
    round = first_round = get32(image + 8);
    confirm_floor = round;
    if (cfg.rollback) mispredict_cursor = round;
    pending_mask = 0;
    round_ready = false;
    link_state = 4;
    // 8. Seated.
    std::fprintf(stderr, "[comms:loopback] accepted as slot %d at round %u; live mask 0x%x, players %d, input delay %d (handshake rtt %d ms)\n", slot,
        round, live, live_count(live), cfg.input_delay, handshake_rtt);
    delay_acked = false;
    report_count = 0;
    send_report();
}
