// The UDP transport in NetMode rollback: every round is served the frame it
// opens, and a slot whose block has not arrived gets a guess from its last
// confirmed block (its heading carried on at the slope it last turned at).
// When a real block contradicts a guess the rollback ring asks for the
// earliest such round, rewinds the world there, and the transport replays
// the rounds with the real blocks. A slot more than 8 rounds behind stalls
// the session; past the grace time the parent retires it.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hal/online/comms_config.h"
#include "hal/online/udp_transport.h"
#include "platform/env.h"

namespace {

void put32(u8* p, u32 v) { std::memcpy(p, &v, 4); }

// Round numbers and ticks wrap, so the sign of the difference decides: before(0xFFFFFFFF, 1) gives
// -2 and is true, where a plain < would say false. It holds while the two are less than 2^31
// apart.
bool before(u32 a, u32 b) { return static_cast<s32>(a - b) < 0; }

int bits(u32 v) { return __builtin_popcount(v); }

u16 heading_of(const u8* record) { return static_cast<u16>(record[11] | (record[12] << 8)); }
void set_heading(u8* record, u16 h) {
    record[11] = static_cast<u8>(h & 0xFF);
    record[12] = static_cast<u8>(h >> 8);
}

// Slots guessed further than this many rounds past their last block stall.
constexpr s32 kGuessWindow = 8;
// retire_slot walks from reach - 62 to reach inclusive, 63 rounds at most, so it stays within the
// 64-entry ring.
constexpr s32 kRetireBack = 62;
// A round that has gained blocks but is still incomplete goes out again at most once in this many
// milliseconds; a round that is whole does not wait for it.
constexpr u32 kPartialResendMs = 8;

bool verbose() {
    // The environment is read once, at the first call. Unset, empty and exactly "0" mean off; any
    // other text means on.
    static const bool on = [] {
        const char* v = env_get("VORNAX_ROLLBACK_VERBOSE");
        return v && *v && std::strcmp(v, "0") != 0;
    }();
    return on;
}

}  // namespace

// ---- Serving ----

int UdpTransport::serve_rollback_round(const u8* record) {
    const u32 own = 1u << slot;
    const bool parent = cfg.role == kUdpParent;
    const u32 t = now();
    const u32 r = round;
    UdpRingEntry* e = nullptr;
    // 1. A replay serves what the ring holds.
    if (replaying) {
        e = ring_find(r);
        // A replay takes this end's block from the ring and ignores the record argument, so
        // without that block the round cannot be repeated and the session ends.
        if (!e || !(e->mask & own)) {
            ++rb.stats.ring_misses;
            leave_session("replay found its own block missing from the ring");
            return 0;
        }
    } else {
        // 2. The own block goes in once, and out to the parent.
        e = &ring_get(r);
        // The parent fixes who belongs to the round the first time it opens it. Later calls for
        // the same round leave the mask alone even if live has changed; retire_slot is what takes
        // a slot out afterwards.
        if (parent && !e->parent_stamped) {
            e->parent_stamped = 1;
            e->expected_mask = live;
            e->expected_known = 1;
        }
        // The game may ask for the same round many times while it waits. The first record given is
        // the one kept and sent, and those of later calls are dropped, so every end works with the
        // same block.
        if (!(e->mask & own)) {
            std::memcpy(e->records[slot], record, kUdpRecordBytes);
            e->mask |= own;
            if (!parent) {
                u8 image[kMp2lWideBytes];
                header_init(image, kMp2lRecords);
                put32(image + 8, r);
                put32(image + 12, own);
                std::memcpy(image + 16 + 32 * slot, record, kUdpRecordBytes);
                send_slot(image, 0);
                last_own_send = t;
            } else {
                distribute();
            }
        }
    }
    // 3. What came meanwhile.
    poll();
    // poll() handles datagrams that can end the session, move the round or reuse the ring entry,
    // so the entry is looked up again and all three are checked before going on.
    e = ring_find(r);
    if (!(link_state == 3 || link_state == 4) || !e || round != r) return 0;
    // 4. The slots this round is served for.
    u32 serve = (e->expected_known ? e->expected_mask : live) & 0xFFFFu;
    // A normal replay uses the mask the parent has settled on, which may differ from the one first
    // served. Where that is unknown, or the replay must repeat the first run exactly, the mask
    // stored at serving is used.
    if (replaying && (!e->expected_known || determinism_replay)) serve = e->served_mask;
    // A determinism replay serves the stored guesses again even where the real block has since
    // arrived; otherwise its result could differ from the first run for that reason alone.
    const bool same_guesses = replaying && determinism_replay;
    bool must_wait = false;
    // 5. After a flush nothing is guessed until every open round is confirmed.
    if (guessing_suspended && !replaying) {
        bool confirmed = true;
        // Only rounds already served count as open. Each needs a known expected mask and every
        // block in it; the first that lacks one keeps guessing suspended.
        for (u32 q = mispredict_cursor; before(q, r) && confirmed; ++q) {
            const UdpRingEntry* f = ring_find(q);
            if (!f || !f->served) continue;
            if (!f->expected_known || (f->mask & f->expected_mask) != f->expected_mask) confirmed = false;
        }
        if (confirmed)
            guessing_suspended = false;
        else
            must_wait = true;
    }
    // 6. Which missing slots can be guessed.
    u32 late = 0, unheard = 0;
    for (int k = 0; k < kUdpSlots; ++k) {
        const u32 bit = 1u << k;
        if (!(serve & bit) || k == slot || (e->mask & bit)) continue;
        if (same_guesses && (e->predicted_mask & bit)) continue;
        const UdpLastConfirmed& c = last_confirmed[k];
        if (!c.valid) {
            must_wait = true;
            // With kGuessWindow at 8, a last block from round 12 still allows a guess for round
            // 20, but one from round 11 is 9 back and makes the slot late. A replay skips this
            // limit, since its rounds were let through once already.
            unheard |= bit;
        } else if (!replaying && static_cast<s32>(r - c.round) > kGuessWindow) {
            // A child cannot retire the parent, so a late slot 0 becomes a plain wait, and
            // watch_parent() below decides when the parent is gone.
            if (!parent && k == 0)
                must_wait = true;
            else
                late |= bit;
        }
    }
    // 7. A slot with nothing to guess from; one that never sends a block is
    // retired past the stall grace.
    if (must_wait && !late) {
        // Only slots that never sent a block are passed on. A slot that did send one is left to
        // the stall in step 8.
        if (parent && !replaying) retire_silent(unheard, t);
        if (!parent && !replaying) watch_parent();
        ++counters.starved;
        return 0;
    }
    // 8. Too far behind: stall, and past the grace the parent retires it.
    if (late) {
        // The grace time runs from the first stalled call and is not restarted when other slots
        // become late during the same stall.
        if (!stall_start) {
            stall_start = t;
            stall_mask = late;
            ++rb.stats.stall_events;
            std::fprintf(stderr, "[comms:loopback] ROLLBACK: round %u is %u past the last confirmed block of slot(s) 0x%x; stalling (grace %u ms)\n", r,
                static_cast<u32>(kGuessWindow + 1), late, static_cast<u32>(cfg.stall_grace_ms));
        }
        ++rb.stats.stalled_calls;
        // The stalled parent may have no new blocks to send, so it repeats the roster; otherwise
        // its children could take the silence for a parent that has gone.
        hearten_children(t);
        // Retiring takes the slots out of the expected masks. This call still answers 0, and a
        // later call can serve the round without them.
        if (parent && static_cast<u32>(t - stall_start) >= static_cast<u32>(cfg.stall_grace_ms)) {
            for (int k = 1; k < kUdpSlots; ++k)
                if (late & (1u << k)) retire_slot(k, "grace");
            stall_start = 0;
            stall_mask = 0;
        }
        return 0;
    }
    // 9. The round: real blocks where they are in, guesses elsewhere.
    if (stall_start) {
        std::fprintf(stderr, "[comms:loopback] ROLLBACK: stall over after %u ms at round %u\n", static_cast<u32>(t - stall_start), r);
        stall_start = 0;
        stall_mask = 0;
    }
    // The guess mask is built afresh at each serving, so a replay that finds the real blocks
    // leaves no old guess marked.
    u32 guessed = 0;
    for (int k = 0; k < kUdpSlots; ++k) {
        const u32 bit = 1u << k;
        if (!(serve & bit)) continue;
        if (same_guesses && (e->predicted_mask & bit)) {
            std::memcpy(published[k], e->predicted[k], kUdpRecordBytes);
            guessed |= bit;
        } else if (e->mask & bit) {
            std::memcpy(published[k], e->records[k], kUdpRecordBytes);
        } else {
            const UdpLastConfirmed& c = last_confirmed[k];
            u8 guess[kUdpRecordBytes];
            std::memcpy(guess, c.record, kUdpRecordBytes);
            const s32 ahead = static_cast<s32>(r - c.round);
            // The sum wraps as a 16-bit angle: a last heading of 0xFFF0 with slope 8, guessed 3
            // rounds ahead, gives 65520 + 24 = 65544, which is stored as 8.
            set_heading(guess, static_cast<u16>(heading_of(c.record) + static_cast<u32>(ahead * c.slope)));
            // Bytes 2 to 5 are taken from this end's own record for the round. find_mispredicted()
            // leaves the same bytes out of its comparison, so the two places must change together.
            std::memcpy(guess + 2, e->records[slot] + 2, 4);
            // The guess is kept beside the real record's place, not in it, so a block that arrives
            // later can be compared with what the game was given.
            std::memcpy(e->predicted[k], guess, kUdpRecordBytes);
            std::memcpy(published[k], guess, kUdpRecordBytes);
            guessed |= bit;
            ++rb.stats.predicted;
        }
    }
    published_mask = serve;
    e->served_mask = serve;
    e->predicted_mask = guessed;
    e->served = 1;
    std::memcpy(last_served_own, e->records[slot], kUdpRecordBytes);
    last_served_round = r;
    last_served_any = true;
    // 10. On to the next round.
    ++round;
    handed_round = true;
    if (replaying) {
        ++rb.stats.replayed;
        // A rewind from round 105 to 100 sets replay_end to 105: rounds 100 to 104 are replayed
        // and 105 is served live again. The determinism flag ends here too, so it must be set for
        // each replay that wants it.
        if (round == replay_end) {
            replaying = false;
            determinism_replay = false;
        }
    }
    return 1;
}

void UdpTransport::note_confirmed(int k, u32 r, const u8* record) {
    if (!cfg.rollback || k < 0 || k >= kUdpSlots) return;
    UdpLastConfirmed& c = last_confirmed[k];
    // Duplicates and blocks older than the last confirmed one are ignored. This also keeps the
    // divisor below above zero.
    if (c.valid && !before(c.round, r)) return;
    if (c.valid) {
        // The signed 16-bit difference takes the short way round: from 0xFFF0 to 0x0010 is +32,
        // and over 4 rounds that is a slope of 8. The division drops fractions, so a turn of 3
        // over 4 rounds gives slope 0.
        const s32 turned = static_cast<s16>(static_cast<u16>(heading_of(record) - heading_of(c.record)));
        c.slope = turned / static_cast<s32>(r - c.round);
    }
    c.valid = true;
    c.round = r;
    std::memcpy(c.record, record, kUdpRecordBytes);
    if (verbose() && k != slot)
        std::fprintf(stderr, "[rbh] k=%d r=%u h=%d key=0x%04x\n", k, r, static_cast<int>(static_cast<s16>(heading_of(record))),
            static_cast<unsigned>(record[6] | (record[7] << 8)));
}

// ---- The parent's publishing ----

void UdpTransport::distribute_rollback() {
    const u32 reach = round_reach();
    const u32 t = now();
    // The ring holds the last 64 rounds; nothing older can be sent.
    const u32 from = static_cast<s32>(reach - confirm_floor) > 64 ? reach - 64 : confirm_floor;
    for (u32 r = from; before(r, reach); ++r) {
        UdpRingEntry* e = ring_find(r);
        if (!e) continue;
        const u32 in_hand = e->mask & e->expected_mask;
        // Nothing new has come since the last send. An entry not yet stamped has an expected mask
        // of 0 and is passed over here as well.
        if (in_hand == e->last_sent_mask) continue;
        const bool complete = e->expected_known && in_hand == e->expected_mask;
        // A round goes out at once when it is whole, when it was never sent, or when retire_slot()
        // has marked it with 0xFFFFFFFF. Other partial growth is gathered for a few milliseconds
        // to save datagrams.
        if (complete || e->last_sent_mask == 0 || e->last_sent_mask == 0xFFFFFFFFu ||
            static_cast<u32>(t - e->last_send_tick) >= kPartialResendMs) {
            send_records(*e, in_hand, e->expected_mask);
            e->last_sent_mask = in_hand;
            e->last_send_tick = t;
            if (complete) e->sent_complete = 1;
        }
    }
    // The floor passes only an unbroken run of rounds sent whole, so one incomplete round holds it
    // back even when later ones are done.
    while (before(confirm_floor, reach)) {
        const UdpRingEntry* e = ring_find(confirm_floor);
        if (!e || !e->sent_complete) break;
        ++confirm_floor;
    }
}

// ---- Contradicted guesses ----

long long UdpTransport::find_mispredicted() {
    if (!cfg.rollback || replaying) return -1;
    // Rounds are searched oldest first, because a rewind to the earliest wrong round also replays
    // every later one.
    for (u32 r = mispredict_cursor; before(r, round); ++r) {
        UdpRingEntry* e = ring_find(r);
        if (!e || !e->served) break;
        // A round is also wrong when its set of slots has changed, for example when a retired slot
        // was served in it, even if each guessed block was right.
        bool wrong = e->expected_known && e->expected_mask != e->served_mask;
        for (int k = 0; k < kUdpSlots; ++k) {
            const u32 bit = 1u << k;
            if (!(e->predicted_mask & bit) || !(e->mask & bit)) continue;
            const u8* guess = e->predicted[k];
            const u8* real = e->records[k];
            bool differs = false, other = false;
            for (int b = 0; b < kUdpRecordBytes; ++b) {
                if (b >= 2 && b <= 5) continue;
                if (guess[b] == real[b]) continue;
                differs = true;
                if (b != 11 && b != 12) other = true;
            }
            if (!differs) {
                ++rb.stats.correct;
                // Clearing the bit counts a right guess only once and lets the cursor move past
                // the round.
                e->predicted_mask &= ~bit;
                continue;
            }
            ++rb.mispredicted_blocks;
            for (int b = 0; b < kUdpRecordBytes; ++b)
                if ((b < 2 || b > 5) && guess[b] != real[b]) ++rb.byte_mismatch[b];
            const int hg = heading_of(guess), hr = heading_of(real);
            if (hg != hr) {
                if (!other) ++rb.heading_only;
                // The error is measured the short way round: headings 0x0005 and 0xFFFB are 10
                // apart, not 65526, and fall in bucket 2 (5 to 16).
                const int d = std::abs(static_cast<int>(static_cast<s16>(static_cast<u16>(hg - hr))));
                const int bucket = d <= 1 ? 0 : d <= 4 ? 1 : d <= 16 ? 2 : d <= 64 ? 3 : d <= 256 ? 4 : 5;
                ++rb.heading_error[bucket];
            }
            wrong = true;
        }
        if (wrong) {
            ++rb.stats.mispredicted_rounds;
            // The contradicted bits stay set until the round is served again, so the caller is
            // expected to rewind before it asks once more.
            return static_cast<long long>(r);
        }
        // The cursor moves only from the oldest open round, once all its blocks are in and no
        // guess is left to check. Later rounds are still examined on each call while it stands.
        if (r == mispredict_cursor && e->expected_known && (e->mask & e->expected_mask) == e->expected_mask &&
            !e->predicted_mask)
            ++mispredict_cursor;
    }
    return -1;
}

bool UdpTransport::rewind_to(u32 target) {
    if (!cfg.rollback || replaying || !before(target, round)) return false;
    const u32 own = 1u << slot;
    // The whole span is checked before anything changes: at most 64 rounds, each still holding
    // this end's own block, which a replay cannot get from anywhere else.
    bool held = static_cast<s32>(round - target) <= 64;
    for (u32 r = target; held && before(r, round); ++r) {
        const UdpRingEntry* e = ring_find(r);
        if (!e || !(e->mask & own)) held = false;
    }
    if (!held) {
        ++rb.stats.ring_misses;
        leave_session("a rollback reached a round the ring no longer holds");
        return false;
    }
    ++rb.stats.rewinds;
    // The round in hand must be saved as the end of the replay before it is overwritten with the
    // target.
    replay_end = round;
    replaying = true;
    round = target;
    // Rewound rounds count as unserved until the replay reaches them. The check above has proved
    // that each entry exists, so the lookup cannot return null here.
    for (u32 r = target; before(r, replay_end); ++r) ring_find(r)->served = 0;
    return true;
}

// ---- Slots that fall behind or leave ----

void UdpTransport::retire_slot(int k, const char* reason) {
    if (k <= 0 || k >= kUdpSlots) return;
    const u32 bit = 1u << k;
    // The reason text also selects behaviour: only "grace" bars the slot for the rest of the
    // session and sends it a leave message.
    const bool grace = std::strcmp(reason, "grace") == 0;
    // 1. Out of the session.
    live &= ~bit;
    pending_mask &= ~bit;
    // 2. The rounds it was expected in go out again without it.
    const u32 reach = round_reach();
    const UdpLastConfirmed& c = last_confirmed[k];
    // The slot is missing from the round after its last block onwards. If it never sent one, the
    // revision starts at reach.
    u32 first = c.valid ? c.round + 1 : reach;
    if (before(reach, first)) first = reach;
    if (before(first, confirm_floor)) first = confirm_floor;
    // With reach 200, a last block from round 100 and a floor of 90, first would be 101; this
    // limit raises it to 138.
    if (static_cast<s32>(reach - first) > kRetireBack) first = reach - static_cast<u32>(kRetireBack);
    // The round in hand was stamped for the old mask too: it is revised with
    // the others, or it would wait for ever for a slot that is gone.
    u32 revised = 0;
    for (u32 r = first; !before(reach, r); ++r) {
        UdpRingEntry* e = ring_find(r);
        if (!e || !(e->expected_mask & bit)) continue;
        e->expected_mask &= ~bit;
        e->sent_complete = 0;
        // This value matches no real set of blocks, so distribute_rollback() sends the round again
        // even if the blocks in hand are the same as before.
        e->last_sent_mask = 0xFFFFFFFFu;
        ++revised;
    }
    // 3. Its blocks are forgotten.
    last_confirmed[k] = UdpLastConfirmed{};
    // admissible() on the parent now refuses everything from this slot except a leave message.
    if (grace) dropped_mask |= bit;
    // 4. Said.
    std::fprintf(stderr, "[comms:loopback] ROLLBACK: slot %d retired (%s) as of round %u; %u round(s) revised, live mask now 0x%x\n", k, reason, first,
        revised, live);
    // 5. A slot dropped for lateness is told.
    if (grace) {
        u8 image[kMp2lWideBytes];
        header_init(image, kMp2lLeave);
        send_slot(image, k);
        ++rb.stats.dropped_slots;
    }
    // 6. Alone again.
    if (bits(live & 0xFFFFu) <= 1) link_state = 2;
    // The shrunken rounds go out at once. If the parent is now alone, link_state is 2 and
    // distribute() returns without sending.
    distribute();
}

void UdpTransport::leave_session(const char* reason) {
    std::fprintf(stderr, "[comms:loopback] ROLLBACK: leaving the session at round %u (%s); the ROM's own wait bound now runs out and it goes solo the way its own drop does\n",
        round, reason);
    u8 image[kMp2lWideBytes];
    header_init(image, kMp2lLeave);
    if (cfg.role == kUdpChild)
        send_slot(image, 0);
    else
        send_all(image);
    // State 0 makes exchange_round() answer 0 from now on. The replay flags are cleared too, so an
    // interrupted replay is not taken up again.
    link_state = 0;
    live = 0;
    replaying = false;
    determinism_replay = false;
    stall_start = 0;
    stall_mask = 0;
}

void UdpTransport::suspend_guessing(const char* reason) {
    if (!cfg.rollback) return;
    // The flag is lifted by serve_rollback_round(), once every round served since the mispredict
    // cursor is confirmed. A replay does not look at it.
    guessing_suspended = true;
    std::fprintf(stderr, "[comms:loopback] ROLLBACK: %s at round %u; guessing is suspended until every open round is confirmed\n",
        reason ? reason : "flush", round);
}

void UdpTransport::print_rollback_summary() {
    using ull = unsigned long long;
    const RollbackStats& s = rb.stats;
    std::fprintf(stderr, "[comms:loopback] rollback: live=0x%x peak=0x%x predicted=%llu ok=%llu mispredicted=%llu rewinds=%llu replayed=%llu stalled=%llu stallevents=%llu drops=%llu xcalls=%llu xzero=%llu rxcalls=%llu rxzero=%llu\n",
        live, rb.peak_live, ull(s.predicted), ull(s.correct), ull(s.mispredicted_rounds), ull(s.rewinds),
        ull(s.replayed), ull(s.stalled_calls), ull(s.stall_events), ull(s.dropped_slots), ull(rb.calls), ull(rb.zero),
        ull(rb.replay_calls), ull(rb.replay_zero));
    if (!rb.mispredicted_blocks) return;
    // Both ends of the range are included. The sums count bytes, not blocks, so a block with both
    // heading bytes wrong adds 2.
    const auto sum = [&](int from, int to) {
        u64 n = 0;
        for (int b = from; b <= to; ++b) n += rb.byte_mismatch[b];
        return ull(n);
    };
    std::fprintf(stderr, "[comms:loopback] rollback mispredict: blocks=%llu bytes flags=%llu key=%llu touch=%llu heading=%llu rest=%llu only_heading=%llu | heading err 1:%llu <=4:%llu <=16:%llu <=64:%llu <=256:%llu more:%llu\n",
        ull(rb.mispredicted_blocks), sum(0, 1), sum(6, 7), sum(8, 10), sum(11, 12), sum(13, 31), ull(rb.heading_only),
        ull(rb.heading_error[0]), ull(rb.heading_error[1]), ull(rb.heading_error[2]), ull(rb.heading_error[3]),
        ull(rb.heading_error[4]), ull(rb.heading_error[5]));
}

// ---- The process's transport, as the rollback ring asks ----

namespace {
// Null stands both for no transport and for one in another mode, so the callers below fall back to
// a neutral answer in either case.
UdpTransport* rollback_end() {
    UdpTransport* t = loopback_transport();
    return t && t->cfg.rollback ? t : nullptr;
}
}  // namespace

bool rollback_mode() { return rollback_end() != nullptr; }

bool rollback_transport_active() {
    const UdpTransport* t = rollback_end();
    return t && t->is_open && (t->link_state == 3 || t->link_state == 4);
}

bool rollback_replaying() {
    const UdpTransport* t = rollback_end();
    return t && t->replaying && (t->link_state == 3 || t->link_state == 4);
}

u32 rollback_current_round() {
    const UdpTransport* t = loopback_transport();
    return t ? t->round : 0;
}

// The wide signed result keeps -1 apart from every possible 32-bit round number.
long long rollback_find_mispredicted() {
    UdpTransport* t = rollback_end();
    return t ? t->find_mispredicted() : -1;
}

bool rollback_rewind_to(u32 r) {
    UdpTransport* t = rollback_end();
    return t && t->rewind_to(r);
}

void rollback_set_determinism_replay(bool on) {
    if (UdpTransport* t = loopback_transport()) t->determinism_replay = on;
}

void rollback_suspend_guessing(const char* reason) {
    if (UdpTransport* t = rollback_end()) t->suspend_guessing(reason);
}

// A request made when no session is running is ignored, so no leave message is sent twice.
void rollback_leave_request(const char* reason) {
    UdpTransport* t = rollback_end();
    if (t && t->is_open && (t->link_state == 3 || t->link_state == 4)) t->leave_session(reason ? reason : "asked to");
}

// Null until a round has been served. The pointer leads into the transport's own buffer, which the
// next served round overwrites, so a caller that needs the record for longer must copy it.
const u8* rollback_last_served_own(u32* r) {
    const UdpTransport* t = loopback_transport();
    if (!t || !t->last_served_any) return nullptr;
    if (r) *r = t->last_served_round;
    return t->last_served_own;
}

void rollback_stats_get(RollbackStats* out) {
    if (!out) return;
    const UdpTransport* t = loopback_transport();
    *out = t ? t->rb.stats : RollbackStats{};
}
