// The UDP transport's exchange rounds in lockstep: stop-and-wait (the parent
// gathers every record of a round, then hands the complete round back),
// pipelined with an input delay N (round R hands the game round R - N out of
// the 64-entry ring) and owner sync (never waits). The parent gathers the
// children's records and publishes complete rounds; a child sends only its own.
// Round numbers wrap: they are compared by signed difference only.
#include <cstdio>
#include <cstring>
#include <string>

#include "hal/online/udp_transport.h"

namespace {

u32 get32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}
void put32(u8* p, u32 v) { std::memcpy(p, &v, 4); }

// a is before b.
bool before(u32 a, u32 b) { return static_cast<s32>(a - b) < 0; }

bool since(u32 now, u32 then, u32 ms) { return then == 0 || static_cast<u32>(now - then) >= ms; }

// How far ahead of the round in hand a block may be taken into the ring, and
// how far behind a parent's round a child still stores one.
constexpr s32 kAheadWindow = 32;
constexpr s32 kBehindWindow = 62;

}  // namespace

// ---- The ring ----

UdpRingEntry& UdpTransport::ring_get(u32 r) {
    UdpRingEntry& e = ring[r % 64];
    if (!e.valid || e.round != r) {
        std::memset(&e, 0, sizeof e);
        e.round = r;
        e.valid = 1;
    }
    return e;
}

UdpRingEntry* UdpTransport::ring_find(u32 r) {
    UdpRingEntry& e = ring[r % 64];
    return e.valid && e.round == r ? &e : nullptr;
}

const UdpRingEntry* UdpTransport::ring_find(u32 r) const {
    const UdpRingEntry& e = ring[r % 64];
    return e.valid && e.round == r ? &e : nullptr;
}

void UdpTransport::rounds_reset() {
    std::memset(ring, 0, sizeof ring);
    std::memset(resend_history, 0, sizeof resend_history);
    std::memset(owner_taken, 0, sizeof owner_taken);
    std::memset(owner_have, 0, sizeof owner_have);
    std::memset(last_confirmed, 0, sizeof last_confirmed);
    confirm_floor = 0;
    departing = 0;
    first_round = 0;
    std::memset(seat_round, 0, sizeof seat_round);
    seated_late = seat_open = 0;
    replaying = false;
    replay_end = 0;
    mispredict_cursor = 0;
    latest_seen = 0;
    latest_seen_any = false;
    guessing_suspended = false;
    determinism_replay = false;
    stall_start = 0;
    stall_mask = 0;
    dropped_mask = dropped_reported = 0;
    last_served_any = false;
    std::memset(silent_since, 0, sizeof silent_since);
    silent_checked = 0;
    got_record = 0;
    parent_heard = parent_wait_since = parent_checked = 0;
}

// ---- Sending ----

void UdpTransport::send_records(const UdpRingEntry& e, u32 slots, u32 live_word) {
    u8 image[kMp2lWideBytes];
    header_init(image, kMp2lRecords);
    put32(image + 8, e.round);
    image[7] = static_cast<u8>(live_word & 0xFF);
    put32(image + 528, live_word);
    slots &= (1u << wire_slots()) - 1;
    put32(image + 12, slots);
    for (int s = 0; s < wire_slots(); ++s)
        if (slots & (1u << s)) std::memcpy(image + 16 + 32 * s, e.records[s], kUdpRecordBytes);
    send_all(image);
}

u32 UdpTransport::needed(u32 r) const {
    u32 mask = live;
    for (int k = 1; k < kUdpSlots; ++k)
        if ((seated_late & (1u << k)) && before(r, seat_round[k])) mask &= ~(1u << k);
    return mask;
}

// ---- What a peer's record datagram may name ----

bool UdpTransport::admissible(int from, const u8* image) {
    const bool parent = cfg.role == kUdpParent;
    const int type = image[5];
    const u32 word = get32(image + 12);
    bool ok = true;
    if (parent && (dropped_mask & (1u << from)) && type != kMp2lLeave) {
        if (!(dropped_reported & (1u << from))) {
            dropped_reported |= 1u << from;
            if (cfg.rollback)
                std::fprintf(stderr,
                             "[comms:loopback] ROLLBACK: slot %d was dropped; its later datagrams are ignored this session\n",
                             from);
            else
                std::fprintf(stderr, "[comms:loopback] slot %d was dropped; its later datagrams are ignored this session\n",
                             from);
        }
        ++counters.dropped;
        return false;
    }
    if (type == kMp2lJoin && (word & (1u << 30)) && ((word >> 16) & 0xFF) > 15) ok = false;
    if (type == kMp2lAccept && ((word >> 8) & 0xFF) > 15) ok = false;
    if (type == kMp2lRecords && !cfg.owner_sync && (cfg.input_delay > 0 || cfg.rollback)) {
        const u32 q = get32(image + 8);
        const u32 reach = round_reach();
        // A round the ring no longer holds never takes the place of a newer one.
        const UdpRingEntry& held = ring[q % 64];
        if (held.valid && held.round != q && before(q, held.round)) ok = false;
        if (parent) {
            // A child's block: for a round the ring holds, or a new one from
            // the confirm floor up to a window ahead.
            if (!ring_find(q) && (before(q, confirm_floor) || static_cast<s32>(q - reach) >= kAheadWindow)) ok = false;
        } else if (static_cast<s32>(q - reach) >= kAheadWindow ||
                   (before(q, confirm_floor) && static_cast<s32>(reach - q) > kBehindWindow)) {
            ok = false;
        }
    }
    // Records come only from a seated child.
    if (type == kMp2lRecords && parent && !(live & (1u << from))) ok = false;
    if (ok) return true;
    ++counters.refused;
    ++counters.dropped;
    return false;
}

// ---- The exchange ----

int UdpTransport::exchange_round(const u8* record, u16* out) {
    if (out) *out = 0;
    poll();
    const bool rollback_call = cfg.rollback;
    const bool during_replay = replaying;
    if (rollback_call) {
        rb.peak_live |= live;
        ++(during_replay ? rb.replay_calls : rb.calls);
    }
    int answer = 0;
    const u32 own = 1u << slot;
    const bool parent = cfg.role == kUdpParent;
    const u32 t = now();
    if ((link_state == 3 || link_state == 4) && record) {
        if (cfg.owner_sync) {
            // Owner sync: the own record is taken at once, the others are
            // whatever arrived last.
            std::memcpy(published[slot], record, kUdpRecordBytes);
            published_mask = (live & published_mask) | own;
            UdpRingEntry e{};
            e.round = round;
            std::memcpy(e.records, published, sizeof published);
            if (parent) send_records(e, published_mask, live);
            else {
                u8 image[kMp2lWideBytes];
                header_init(image, kMp2lRecords);
                put32(image + 12, own);
                std::memcpy(image + 16 + 32 * slot, record, kUdpRecordBytes);
                send_slot(image, 0);
            }
            ++round;
            last_own_send = t;
            handed_round = true;
            answer = 1;
        } else if (parent && !freeze_delay()) {
            answer = 0;
        } else if (cfg.rollback) {
            answer = serve_rollback_round(record);
        } else if (cfg.input_delay > 0) {
            const int n = cfg.input_delay;
            UdpRingEntry& e = ring_get(round);
            // A round the parent already sent whole stays as it sent it.
            const bool had = (e.mask & own) || e.sent_complete;
            if (!e.sent_complete) {
                std::memcpy(e.records[slot], record, kUdpRecordBytes);
                e.mask |= own;
            }
            if (!parent && !had) {
                u8 image[kMp2lWideBytes];
                header_init(image, kMp2lRecords);
                put32(image + 12, own);
                std::memcpy(image + 16 + 32 * slot, record, kUdpRecordBytes);
                send_slot(image, 0);
                last_own_send = t;
            } else if (parent) {
                distribute();
            }
            poll();
            const u32 s = static_cast<s32>(round - first_round) < n ? first_round : round - static_cast<u32>(n);
            const UdpRingEntry* served = ring_find(s);
            // The parent's round is whole when every slot it needs is in; a
            // child's when the parent sent it (the parent sends only whole ones).
            const u32 need = parent ? needed(s) : live;
            const bool whole = served && (parent ? (served->mask & need) == need : served->sent_complete != 0);
            if (whole && (link_state == 3 || link_state == 4)) {
                std::memcpy(published, served->records, sizeof published);
                published_mask = served->mask & need;
                ++round;
                handed_round = true;
                answer = 1;
            } else {
                // A leaver that cannot complete this round has ended its
                // part; the others still wait (and a silent one is retired).
                if (departing) finish_departures(s, served);
                if (link_state != 3 && link_state != 4) return answer;
                if (parent) retire_silent(need & live & ~(served ? served->mask : own), t);
                else watch_parent();
                if (link_state != 3 && link_state != 4) return answer;
                ++counters.starved;
                last_starved_round = s;
                starved_seen = true;
                const u32 missing = live & ~(served ? served->mask : own);
                std::string list;
                for (int k = 0; k < kUdpSlots; ++k) {
                    if (!(missing & (1u << k))) continue;
                    ++slot_starved[k];
                    char item[8];
                    std::snprintf(item, sizeof item, "%s%d", list.empty() ? "" : ",", k);
                    if (list.size() + std::strlen(item) <= 120) list += item;
                }
                if (since(t, last_starve_line, 1000)) {
                    last_starve_line = t;
                    std::fprintf(stderr, "[comms:loopback] starved at round %u (indelay=%d): no record yet from slot(s) %s\n", s, n,
                        list.empty() ? "-" : list.c_str());
                }
            }
        } else {
            // Stop-and-wait.
            std::memcpy(pending[slot], record, kUdpRecordBytes);
            const bool had = pending_mask & own;
            pending_mask |= own;
            bool complete = false;
            if (!parent) {
                if (!had) {
                    u8 image[kMp2lWideBytes];
                    header_init(image, kMp2lRecords);
                    put32(image + 12, own);
                    std::memcpy(image + 16 + 32 * slot, record, kUdpRecordBytes);
                    send_slot(image, 0);
                    last_own_send = t;
                }
                poll();
                complete = round_ready && link_state == 4;
            } else if ((pending_mask & live) == live) {
                u8 image[kMp2lWideBytes];
                header_init(image, kMp2lRecords);
                const u32 slots = pending_mask & live & ((1u << wire_slots()) - 1);
                put32(image + 12, slots);
                for (int k = 0; k < wire_slots(); ++k)
                    if (slots & (1u << k)) std::memcpy(image + 16 + 32 * k, pending[k], kUdpRecordBytes);
                send_all(image);
                UdpResendCell& cell = resend_history[round % 4];
                cell.valid = true;
                cell.round = round;
                std::memcpy(cell.image, image, sizeof image);
                complete = true;
            }
            if (parent && !complete) retire_silent(live & ~pending_mask & ~own, t);
            if (!parent && !complete) watch_parent();
            if (complete) {
                published_mask = pending_mask & live;
                std::memcpy(published, pending, sizeof published);
                ++round;
                pending_mask = 0;
                round_ready = false;
                handed_round = true;
                answer = 1;
            }
        }
    }
    if (rollback_call && !answer) ++(during_replay ? rb.replay_zero : rb.zero);
    return answer;
}

// ---- What arrives ----

void UdpTransport::on_child_records(int k, const u8* image) {
    const u32 bit = 1u << k;
    silent_since[k] = 0;
    got_record |= bit;
    const u32 q = get32(image + 8);
    const u32 slots = get32(image + 12);
    const u8* block = image + 16 + 32 * k;
    if (cfg.owner_sync) {
        if ((slots & bit) && (!owner_have[k] || before(owner_taken[k], q))) {
            std::memcpy(published[k], block, kUdpRecordBytes);
            owner_taken[k] = q;
            owner_have[k] = true;
            published_mask |= bit;
        }
        return;
    }
    if (cfg.input_delay > 0 || cfg.rollback) {
        if (!cfg.rollback && (seat_open & bit)) {
            // The child's first block: it is needed from its seat on.
            seat_open &= ~bit;
        }
        const bool before_seat = !cfg.rollback && (seated_late & bit) && before(q, seat_round[k]);
        if ((slots & bit) && !before_seat) {
            UdpRingEntry* found = ring_find(q);
            UdpRingEntry& e = found ? *found : ring_get(q);
            // A lockstep round that went out whole stays as it went.
            if (cfg.rollback || !e.sent_complete) {
                std::memcpy(e.records[k], block, kUdpRecordBytes);
                e.mask |= bit;
            }
            note_confirmed(k, q, block);
            if (e.sent_complete) {
                // A child still sending a round that went out complete missed it.
                if (cfg.rollback)
                    send_records(e, e.mask & e.expected_mask, e.expected_mask);
                else
                    send_records(e, e.mask & needed(q), live);
                ++counters.stale;
            }
        }
        distribute();
        return;
    }
    // Stop-and-wait.
    if (q == round) {
        if (slots & bit) {
            std::memcpy(pending[k], block, kUdpRecordBytes);
            pending_mask |= bit;
        }
    } else if (before(q, round)) {
        const UdpResendCell& cell = resend_history[q % 4];
        if (cell.valid && cell.round == q) {
            send_slot(cell.image, k);
            ++counters.stale;
        }
    } else {
        ++counters.dropped;
    }
}

void UdpTransport::on_parent_records(const u8* image) {
    got_record |= 1u;
    const u32 q = get32(image + 8);
    const u32 their_live = get32(image + 528);
    // Only the slots the parent has seated carry records.
    const u32 slots = get32(image + 12) & their_live & ((1u << wire_slots()) - 1);
    if (cfg.owner_sync) {
        if (!owner_have[0] || before(owner_taken[0], q)) {
            live = their_live;
            for (int k = 0; k < wire_slots(); ++k)
                if ((slots & (1u << k)) && k != slot) std::memcpy(published[k], image + 16 + 32 * k, kUdpRecordBytes);
            published_mask = slots & live;
            owner_taken[0] = q;
            owner_have[0] = true;
        }
        return;
    }
    if (cfg.rollback) {
        if (!latest_seen_any || !before(q, latest_seen)) {
            live = their_live;
            latest_seen = q;
            latest_seen_any = true;
        }
        UdpRingEntry& e = ring_get(q);
        e.expected_mask = their_live;
        e.expected_known = 1;
        for (int k = 0; k < wire_slots(); ++k) {
            if (!(slots & (1u << k))) continue;
            std::memcpy(e.records[k], image + 16 + 32 * k, kUdpRecordBytes);
            e.mask |= 1u << k;
            if (k != slot) note_confirmed(k, q, image + 16 + 32 * k);
        }
        // A round is confirmed when the parent sent it whole: one this end
        // completed from a partial send and its own block may still lack
        // that block at the parent, which only this end's resends can mend.
        if ((slots & their_live) == their_live) e.sent_complete = 1;
        for (int step = 0; step < 64; ++step) {
            const UdpRingEntry* f = ring_find(confirm_floor);
            if (!f || !f->sent_complete || !f->expected_known || (f->mask & f->expected_mask) != f->expected_mask) break;
            ++confirm_floor;
        }
        return;
    }
    if (cfg.input_delay > 0) {
        live = their_live;
        UdpRingEntry& e = ring_get(q);
        for (int k = 0; k < wire_slots(); ++k) {
            if (!(slots & (1u << k))) continue;
            std::memcpy(e.records[k], image + 16 + 32 * k, kUdpRecordBytes);
            e.mask |= 1u << k;
        }
        // The parent sends a round only once it is whole, and as it is
        // (a child seated later is not in the rounds before its seat).
        e.mask = slots;
        e.sent_complete = 1;
        for (int step = 0; step < 64; ++step) {
            const UdpRingEntry* f = ring_find(confirm_floor);
            if (!f || !f->sent_complete) break;
            ++confirm_floor;
        }
        return;
    }
    // Stop-and-wait: only the round this end is on.
    if (q != round) return;
    live = their_live;
    for (int k = 0; k < wire_slots(); ++k) {
        if (!(slots & (1u << k))) continue;
        std::memcpy(pending[k], image + 16 + 32 * k, kUdpRecordBytes);
        pending_mask |= 1u << k;
    }
    round_ready = true;
}

// ---- Slots that send nothing ----
//
// Lockstep, and rollback play for a slot that never sent a block (one that
// did is retired by the guess window's stall).

void UdpTransport::hearten_children(u32 t) {
    // A round that waits sends the children nothing; the roster, which they
    // already hold, tells them that this end is still here.
    if (cfg.role == kUdpParent && since(t, last_announce, kHeartenMs)) roster_announce();
}

void UdpTransport::retire_silent(u32 waiting_on, u32 t) {
    hearten_children(t);
    // A wait counts only while the game keeps asking: after a pause in its
    // asking (a scene without rounds) every wait starts again.
    const u32 gap = static_cast<u32>(cfg.stall_grace_ms) / 2;
    if (silent_checked && t - silent_checked > gap) std::memset(silent_since, 0, sizeof silent_since);
    silent_checked = t;
    for (int k = 1; k < kUdpSlots; ++k) {
        if (!(waiting_on & (1u << k))) {
            silent_since[k] = 0;
            continue;
        }
        if (!silent_since[k]) {
            silent_since[k] = t;
            continue;
        }
        const u32 silent = t - silent_since[k];
        if (silent >= silence_bound()) retire_silent_slot(k, silent);
    }
}

u32 UdpTransport::silence_bound() const {
    const u32 grace = static_cast<u32>(cfg.stall_grace_ms);
    // Until the session has started (a record came from another end) every
    // world may still be booting; after it, a silent slot is a gone one.
    const u32 others = cfg.role == kUdpParent ? ~1u : 1u;
    if (got_record & others) return grace;
    return grace > kStartBoundMs ? grace : kStartBoundMs;
}

void UdpTransport::fail_start(const char* why) {
    if (start_failure[0]) return;
    std::snprintf(start_failure, sizeof start_failure, "%s", why);
    std::fprintf(stderr, "[comms:loopback] the session could not start: %s\n", why);
}

void UdpTransport::watch_parent() {
    if (cfg.role != kUdpChild || link_state != 4) return;
    const u32 t = now();
    // As the parent's watch of its children: a pause in the game's asking
    // starts the wait again.
    const u32 gap = static_cast<u32>(cfg.stall_grace_ms) / 2;
    if (parent_checked && t - parent_checked > gap) parent_wait_since = 0;
    parent_checked = t;
    if (!parent_wait_since) parent_wait_since = t;
    const u32 from = parent_heard && static_cast<s32>(parent_heard - parent_wait_since) > 0 ? parent_heard : parent_wait_since;
    const s32 quiet = static_cast<s32>(t - from);
    const u32 silent = quiet > 0 ? static_cast<u32>(quiet) : 0u;
    if (silent < silence_bound()) return;
    std::fprintf(stderr, "[comms:loopback] the parent sent nothing for %u ms while this end's round waited (stall grace %d ms); it is gone, and this end leaves the session at round %u\n",
        silent, cfg.stall_grace_ms, round_reach());
    u8 image[kMp2lWideBytes];
    header_init(image, kMp2lLeave);
    send_slot(image, 0);
    const bool started = got_record & 1u;
    parent_left_now();
    replaying = false;
    determinism_replay = false;
    if (!started) fail_start("the parent was seated but never sent a round");
}

void UdpTransport::retire_silent_slot(int k, u32 silent_ms) {
    const u32 bit = 1u << k;
    if (!(live & bit)) return;
    silent_since[k] = 0;
    // A session whose only children never sent a round did not start.
    const auto check_started = [&] {
        if (!(live & ~1u) && !(got_record & ~1u)) fail_start("no child that was seated ever sent a round");
    };
    if (cfg.rollback) {
        // Rollback play retires it as a slot that fell behind (its own line).
        retire_slot(k, "grace");
        check_started();
        return;
    }
    live &= ~bit;
    pending_mask &= ~bit;
    seated_late &= ~bit;
    seat_open &= ~bit;
    dropped_mask |= bit;
    silent_since[k] = 0;
    std::fprintf(stderr, "[comms:loopback] slot %d sent no record for %u ms while its round waited (stall grace %d ms); retired at round %u, live "
        "mask now 0x%x\n",
        k, silent_ms, cfg.stall_grace_ms, round, live);
    // The slot is told, and the others learn the roster without it.
    u8 image[kMp2lWideBytes];
    header_init(image, kMp2lLeave);
    send_slot(image, k);
    if (became_parent && !(live & ~1u)) link_state = 2;
    roster_announce();
    distribute();
    check_started();
}

// ---- The parent's publishing ----

void UdpTransport::distribute() {
    if (cfg.role != kUdpParent || link_state != 3) return;
    if (cfg.rollback) {
        distribute_rollback();
        return;
    }
    if (cfg.input_delay <= 0 || cfg.owner_sync) return;
    if (hold_delay()) return;
    for (u32 r = confirm_floor; !before(round, r); ++r) {
        UdpRingEntry* e = ring_find(r);
        if (!e) break;
        if (!e->sent_complete) {
            const u32 need = needed(r);
            if ((e->mask & need) != need) break;
            send_records(*e, e->mask & need, live);
            e->sent_complete = 1;
        }
        if (r == confirm_floor) ++confirm_floor;
    }
}

std::string UdpTransport::starved_suffix() const {
    std::string items;
    for (int k = 0; k < kUdpSlots; ++k) {
        if (!slot_starved[k]) continue;
        char item[40];
        std::snprintf(item, sizeof item, "%s%d:%llu", items.empty() ? "" : ",", k, static_cast<unsigned long long>(slot_starved[k]));
        if (11 + items.size() + std::strlen(item) >= 168) break;
        items += item;
    }
    if (items.empty()) return "";
    char tail[32];
    std::snprintf(tail, sizeof tail, " lastround=%u", last_starved_round);
    return " starvedby=" + items + tail;
}
