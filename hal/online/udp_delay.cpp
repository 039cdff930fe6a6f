// The input-delay negotiation: every end of a session must run the same
// depth N, or frame k reads different rounds on different consoles. The parent
// decides: it may size N from the round trips its children report until its
// first round freezes it, and it holds rounds until every child seated before
// the freeze has said the number back. A child adopts the parent's N before it
// has handed the game a round and refuses to change it afterwards.
#include <cstdio>
#include <cstring>
#include <string>

#include "hal/online/udp_transport.h"

namespace {

// Copies the value in the machine's own byte order; memcpy avoids an unaligned write into the byte
// image.
void put32(u8* p, u32 v) { std::memcpy(p, &v, 4); }

// A stored time of 0 means that the event has not happened yet, so it is due at once. The unsigned
// subtraction survives the counter's wrap: now 5 and then 0xFFFFFFFB are 10 ms apart.
bool since(u32 now, u32 then, u32 ms) { return then == 0 || static_cast<u32>(now - then) >= ms; }

// The same ceiling of 15 that the configuration places on an explicit delay.
constexpr int kDelayCap = 15;
// The largest depth every build adopts; an older one drops a larger number.
constexpr int kLegacyCap = 8;
// How long freeze_delay waits for missing reports, counted from the game's first request for a
// round.
constexpr u32 kReportWaitMs = 400;
constexpr u32 kLineEveryMs = 3000;

}  // namespace

// Returns the negotiation to its starting state. Both open() and become_child() call it, so
// nothing learned from earlier peers carries over into a new handshake.
void UdpTransport::handshake_reset() {
    mode_default = cfg.mode_default_delay;
    for (int k = 0; k < kUdpSlots; ++k) {
        // -1 means nothing heard yet. It must differ from every real depth and round trip, because
        // 0 is a valid value for both.
        slot_rtt[k] = slot_told[k] = slot_acked[k] = -1;
        slot_last_accept[k] = 0;
        slot_starved[k] = 0;
    }
    last_starve_line = last_hold_line = last_late_refusal_line = last_adopt_refusal_line = 0;
    held_turns = waiting_turns = 0;
    delay_armed = cfg.adaptive;
    // An earlier session may have resized the delay in cfg itself, so the default is put back
    // before sizing starts again.
    if (delay_armed && mode_default >= 0) cfg.input_delay = mode_default;
    frozen = false;
    frozen_mask = 0;
    handed_round = false;
    delay_acked = false;
    report_count = 0;
    last_report = 0;
    hold_start = first_ask = 0;
    starved_seen = false;
}

void UdpTransport::send_report() {
    if (cfg.role != kUdpChild || cfg.legacy_peer) return;
    u8 image[kMp2lWideBytes];
    header_init(image, kMp2lJoin);
    const u32 rtt = handshake_rtt < 0 ? 0u : handshake_rtt > 0xFFFF ? 0xFFFFu : static_cast<u32>(handshake_rtt);
    // Packs three values into one word: bit 30 is set, the depth in use sits in bits 16 to 23 and
    // the round trip in the low 16 bits. Depth 5 with 60 ms gives 0x4005003C. The round trip is
    // capped at 0xFFFF so that it cannot spill into the depth, and an unmeasured one is sent as 0.
    put32(image + 12, (1u << 30) | (static_cast<u32>(cfg.input_delay & 0xFF) << 16) | rtt);
    send_slot(image, 0);
    ++report_count;
    last_report = now();
}

void UdpTransport::size_delay(const char* reason) {
    // Only an armed parent may resize, and only until the freeze; after that every call is a
    // no-op.
    if (cfg.role != kUdpParent || !delay_armed || frozen) return;
    // 1. The worst reported round trip.
    int worst = -1, worst_slot = -1, children = 0;
    bool all = true;
    for (int k = 1; k < kUdpSlots; ++k) {
        if (!(live & (1u << k))) continue;
        ++children;
        // One silent child blocks sizing for the whole session, but the loop goes on so that the
        // remaining children are still counted.
        if (slot_rtt[k] < 0) {
            all = false;
            continue;
        }
        if (slot_rtt[k] > worst) worst = slot_rtt[k], worst_slot = k;
    }
    // 2. A child that has not reported might not adopt a re-sized depth.
    if (!all) {
        // Goes back to the default only if a sized depth was already published. hold_delay needs
        // no confirmation for the default, so the fallback cannot stall the session.
        if (mode_default >= 0 && cfg.input_delay != mode_default) {
            std::fprintf(stderr, "[comms:loopback] a live peer has not reported a round trip, so the sized depth of %d is WITHDRAWN and this session falls back to %d. A peer that does not report may be a build whose adopt clamp is %d, which would DROP a larger number in silence and leave one console at a depth of its own -- and the fallback value is the one every build already runs. Nobody has consumed a round yet.\n",
                cfg.input_delay, mode_default, kLegacyCap);
            cfg.input_delay = mode_default;
            roster_announce();
        }
        return;
    }
    if (!children) return;
    // 3. ceil(worst x safety% / 16.67 ms) + margin, at least the floor.
    const long long frames = (static_cast<long long>(worst) * cfg.delay_safety * 100 + 166699) / 166700;
    long long sized = frames + cfg.delay_margin;
    if (sized < cfg.delay_floor) sized = cfg.delay_floor;
    // The cap is applied after the floor, so it has the last word.
    if (sized > kDelayCap) sized = kDelayCap;
    const int n = static_cast<int>(sized);
    // An unchanged result is neither logged nor announced, so repeated reports do not flood the
    // peers.
    if (n == cfg.input_delay) return;
    std::string list;
    for (int k = 1; k < kUdpSlots; ++k) {
        if (!(live & (1u << k))) continue;
        char item[32];
        std::snprintf(item, sizeof item, "%ss%d=%dms", list.empty() ? "" : " ", k, slot_rtt[k]);
        // The length limit only shortens the log line; the depth was worked out above from every
        // live child.
        if (list.size() + std::strlen(item) > 240) break;
        list += item;
    }
    std::fprintf(stderr, "[comms:loopback] adaptive input delay %d frame(s) (was %d): ceil(%d ms worst * %d%% / %d.%02d ms) + %d, floor %d cap %d; worst is slot %d; per-child rtt %s [%s]\n",
        n, cfg.input_delay, worst, cfg.delay_safety, 16, 67, cfg.delay_margin, cfg.delay_floor, kDelayCap, worst_slot,
        list.c_str(), reason ? reason : "-");
    cfg.input_delay = n;
    roster_announce();
}

void UdpTransport::adopt_delay(int d, bool initial) {
    // 1. Owner sync runs no depth.
    if (cfg.owner_sync) {
        cfg.input_delay = 0;
        return;
    }
    // 2. What this build cannot take, and nothing to change.
    const int cap = cfg.legacy_peer ? kLegacyCap : kDelayCap;
    // A legacy peer takes only the initial number, and only up to 8. Equality returns early as
    // well, so a repeated announcement does not restart the reports below.
    if (d < 0 || d > cap || (!initial && cfg.legacy_peer) || d == cfg.input_delay) return;
    // 3. Rounds handed at one depth never change to another.
    const u32 t = now();
    // The refusal is permanent for this handshake, since only handshake_reset clears the flag in
    // the code here. Just its log line is rate limited.
    if (handed_round) {
        if (since(t, last_adopt_refusal_line, kLineEveryMs)) {
            last_adopt_refusal_line = t;
            std::fprintf(stderr, "[comms:loopback] the parent published input delay %d and this end is running %d, but this end has already handed the game %u round(s). REFUSED: changing the depth now would replay or skip rounds, which is the desync the shared depth exists to prevent. The parent freezes the number before round 0, so seeing this means a peer joined late.\n",
                d, cfg.input_delay, round);
        }
        return;
    }
    // 4. The parent decides.
    std::fprintf(stderr, "[comms:loopback] the parent runs input delay %d and this end had %d; ADOPTING %d%s. The parent is authoritative because the two ends must run the same depth -- frame k reads round k-N on both consoles or they are not simulating the same match%s\n",
        d, cfg.input_delay, d, initial ? "" : " (the parent re-sized the session)",
        cfg.delay_explicit ? ". VORNAX_COMMS_INPUT_DELAY was set on this end and LOST; set it on the parent, which is the end whose knob decides."
                           : ".");
    cfg.input_delay = d;
    // The new depth is unconfirmed, so the report count restarts and poll() may repeat the report
    // until the parent acknowledges it.
    delay_acked = false;
    report_count = 0;
    send_report();
}

// Returns false while the round must wait, so the caller has to ask again. Once it has frozen the
// depth, later calls return true at once.
bool UdpTransport::freeze_delay() {
    const u32 t = now();
    if (delay_armed && !frozen) {
        if (!first_ask) first_ask = t;
        bool all = true;
        for (int k = 1; k < kUdpSlots; ++k)
            if ((live & (1u << k)) && slot_rtt[k] < 0) all = false;
        if (!all) {
            // With a first request at 1000 ms and a child still silent, calls before 1400 ms
            // return false; the first one after that restores the default and goes on to freeze.
            if (static_cast<u32>(t - first_ask) < kReportWaitMs) {
                ++waiting_turns;
                return false;
            }
            if (mode_default >= 0 && cfg.input_delay != mode_default) {
                cfg.input_delay = mode_default;
                roster_announce();
            }
            std::fprintf(stderr, "[comms:loopback] not every peer reported a round trip within %ums, so the adaptive sizing stands down and this session runs the mode default of %d. A peer that never reports is a peer that would never adopt a re-sized depth either, and a session where one console runs a different depth is a desync.\n",
                kReportWaitMs, cfg.input_delay);
            delay_armed = false;
        }
    }
    if (!frozen) {
        frozen = true;
        // Remembers who was seated at this moment. hold_delay waits only for these children, so a
        // later arrival cannot stall a running session.
        frozen_mask = live;
        first_round = round;
        if (delay_armed)
            std::fprintf(stderr, "[comms:loopback] input delay FROZEN at %d for the rest of this session; the ROM asked for its first round\n",
                cfg.input_delay);
    }
    return true;
}

bool UdpTransport::hold_delay() {
    // Confirmation is needed only for a depth that differs from the default, so sessions without
    // adaptive sizing pass straight through.
    if (mode_default < 0 || cfg.input_delay == mode_default) return false;
    const u32 t = now();
    // Slot 0 is masked out because the parent does not confirm to itself. With live 0x000F and
    // frozen mask 0x0007 the result is 0x0006: slots 1 and 2 are awaited, and slot 3, seated after
    // the freeze, is not.
    const u32 check = (frozen ? live & frozen_mask : live) & 0xFFFEu;
    std::string list;
    bool any = false;
    for (int k = 1; k < kUdpSlots; ++k) {
        if (!(check & (1u << k)) || slot_acked[k] == cfg.input_delay) continue;
        any = true;
        char item[32];
        std::snprintf(item, sizeof item, "%s%d(runs %d)", list.empty() ? "" : ",", k, slot_acked[k]);
        // A full list drops names from the message only; the hold itself rests on the flag set
        // above.
        if (list.size() + std::strlen(item) <= 116) list += item;
    }
    if (any) {
        ++held_turns;
        if (!hold_start) hold_start = t;
        if (since(t, last_hold_line, kLineEveryMs)) {
            last_hold_line = t;
            std::fprintf(stderr, "[comms:loopback] holding round %u: input delay is %d and slot(s) %s have not confirmed it. The roster announce repeats until every child seated before the freeze says the number back, normally one round trip; a child that never does holds the session until the ROM's own bound ends it. Holding is a stall where serving would be a desync. Held %ums.\n",
                confirm_floor, cfg.input_delay, list.c_str(), static_cast<u32>(t - hold_start));
        }
        // Repeats the announcement at the resend pace, since either the number or a child's answer
        // may have been lost on the way.
        if (since(t, last_announce, static_cast<u32>(cfg.resend_ms))) roster_announce();
        return true;
    }
    if (hold_start) {
        std::fprintf(stderr, "[comms:loopback] every peer has confirmed input delay %d; the session runs (held %ums, %llu turns)\n", cfg.input_delay,
            static_cast<u32>(t - hold_start), static_cast<unsigned long long>(held_turns));
        // Clearing the start time makes the confirmation line print once for each hold.
        hold_start = 0;
    }
    return false;
}
