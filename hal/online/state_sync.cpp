// State sync's switches, session gate, send side, receive side (test drop and
// delay queue, ping and pong) and statistics.

#include "hal/online/state_sync.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hal/online/comms_seam.h"
#include "hal/online/sync_end.h"
#include "hal/online/wire_words.h"
#include "hal/threads/boot2_thread.h"
#include "host/settings/settings.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "src/player/player_services.h"
#include "src/player/player.h"

namespace {

// All state of the sync layer sits in a SyncEnd reached through g_end, which is never null: it
// points to the built-in end unless sync_end_use chose another. One process can thus hold several
// ends and switch between them.
SyncEnd g_own;
SyncEnd* g_end = &g_own;

// The count is cut to 32 bits and wraps after about 49.7 days, so times are compared by their
// difference and not by which is larger.
u32 process_ms() { return static_cast<u32>(monotonic_ns() / 1000000u); }

int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Decimal; unset or empty takes the default.
int env_int(const SyncEnvLookup& env, const char* name, int fallback) {
    const char* v = env(name);
    if (!v || !*v) return fallback;
    return static_cast<int>(std::strtol(v, nullptr, 10));
}
// Any text that isn't empty counts, so a probe variable set to "0" still turns its probe on.
bool env_set(const SyncEnvLookup& env, const char* name) {
    const char* v = env(name);
    return v && *v;
}


}  // namespace

SyncConfig sync_config_read(const SyncEnvLookup& env, bool adventure) {
    SyncConfig c;
    // Adventure play turns sync on whatever the variable says.
    c.on = env_int(env, "VORNAX_SYNC", 0) != 0 || adventure;
    // Values outside the range are pulled to its nearest end: 500 becomes 60 and 0 becomes 1. The
    // lower bound of 1 also keeps the cadence division in send_state from dividing by zero.
    c.hz = clamp(env_int(env, "VORNAX_SYNC_HZ", 30), 1, 60);
    c.lerp = clamp(env_int(env, "VORNAX_SYNC_LERP", 25), 1, 100);
    c.snap = env_int(env, "VORNAX_SYNC_SNAP", 60);
    c.report = env_int(env, "VORNAX_SYNC_REPORT", 0) != 0;
    c.force_v1 = env_int(env, "VORNAX_SYNC_FORCE_V1", 0) != 0;
    c.drop = clamp(env_int(env, "VORNAX_SYNC_DROP", 0), 0, 99);
    c.delay_ms = clamp(env_int(env, "VORNAX_SYNC_DELAY_MS", 0), 0, 2000);
    c.no_events = env_int(env, "VORNAX_SYNC_NO_EVENTS", 0) != 0;
    c.phase = clamp(env_int(env, "VORNAX_SYNC_PHASE", 8), 1, 120);
    c.no_dr = env_int(env, "VORNAX_SYNC_NO_DR", 0) != 0;
    c.perf_probe = env_set(env, "VORNAX_SYNC_PERF_PROBE");
    c.combat_probe = env_set(env, "VORNAX_SYNC_COMBAT_PROBE");

    c.party_all = env_int(env, "VORNAX_PARTY", 0) != 0;
    if (const char* list = env("VORNAX_PARTY_MEMBERS")) {
        // A variable that is set but empty still counts as a list, one with no members.
        c.party_listed = true;
        // Slot numbers up to the first item that is not one.
        const char* p = list;
        while (*p) {
            char* end = nullptr;
            const long n = std::strtol(p, &end, 10);
            if (end == p) break;
            // A number out of range is passed over and the list goes on, while text that isn't a
            // number ends it: "1,40,3" gives bits 1 and 3, and "0,2x,5" gives bits 0 and 2.
            if (n >= 0 && n <= 31) c.party_bits |= 1u << n;
            p = end;
            if (*p != ',') break;
            ++p;
        }
    }
    c.follow = clamp(env_int(env, "VORNAX_ADVENTURE_FOLLOW", 40), 1, 100);
    c.follow_diag = env_int(env, "VORNAX_ADVENTURE_DIAG", 0);
    if (c.follow_diag < 0) c.follow_diag = 0;
    return c;
}

// ---- The end ----

SyncEnd& sync_end() { return *g_end; }

SyncEnd* sync_end_create() { return new SyncEnd(); }
void sync_end_destroy(SyncEnd* end) {
    // The built-in end is static and must not be deleted. If the end being destroyed is in use,
    // the built-in one takes its place first, so g_end doesn't dangle.
    if (end && end != &g_own) {
        if (g_end == end) g_end = &g_own;
        delete end;
    }
}
SyncEnd* sync_end_use(SyncEnd* end) {
    // The caller gets the end that was in use, so that it can put it back afterwards; null selects
    // the built-in one.
    SyncEnd* previous = g_end;
    g_end = end ? end : &g_own;
    return previous;
}
void sync_end_configure(const SyncConfig& config, u32 (*clock)()) {
    g_end->cfg = config;
    // Marking the configuration as loaded keeps sync_cfg from replacing it with the environment's
    // values.
    g_end->loaded = true;
    g_end->clock = clock;
}

const SyncConfig& sync_cfg() {
    SyncEnd& e = sync_end();
    // The environment and the adventure setting are read once for each end, at first use. A later
    // change to either doesn't reach this configuration.
    if (!e.loaded) {
        e.loaded = true;
        e.cfg = sync_config_read([](const char* name) { return env_get(name); }, settings_adventure_enabled() != 0);
    }
    return e.cfg;
}

u32 sync_now() {
    SyncEnd& e = sync_end();
    // An end without a clock of its own runs on the process clock.
    return e.clock ? e.clock() : process_ms();
}

int sync_local_slot() {
    CommsTransport* t = comms_get_transport();
    return t ? t->own_slot() : -1;
}

bool sync_adventure() { return settings_adventure_enabled() != 0; }

bool sync_active() { return sync_end().active; }

s16* sync_versus_health(int slot) { return slot >= 0 && slot < kSyncSlots ? game_player_health(slot) : nullptr; }
int sync_local_level() { return game_current_level(); }

void sync_get_stats(SyncStats* out) {
    if (out) *out = sync_end().stats;
}

// ---- Activation ----

void sync_session_check() {
    SyncEnd& e = sync_end();
    const SyncConfig& c = sync_cfg();
    // Sync is off until the transport has passed the checks below, so every early return leaves it
    // off. Call this again after the transport changes.
    e.active = false;
    if (!c.on) return;
    CommsTransport* t = comms_get_transport();
    if (!t) {
        if (!e.refusal_said)
            std::fprintf(stderr, "[sync] VORNAX_SYNC=1 but no transport is installed; nothing to synchronise. Running the ROM's own solo path.\n");
        e.refusal_said = true;
        return;
    }
    // A transport that reports version 0 is treated as version 1. The force switch lowers the
    // version here to send a capable transport down the refusal path.
    u32 version = t->version ? t->version : 1;
    if (c.force_v1) version = 1;
    const char* name = t->name ? t->name : "(unnamed)";
    // The version alone isn't enough: both aux entries must be present as well.
    if (version >= 2 && t->aux_send && t->aux_recv) {
        e.active = true;
        std::fprintf(stderr,
                     "[sync] enabled on transport '%s' (contract v%u): %d Hz, lerp %d%%/frame, snap over %d units. Each console is authoritative for its OWN body and corrects only remote ones; local input and the QV lockstep are unchanged.\n",
                     name, version, c.hz, c.lerp, c.snap);
        if (c.delay_ms)
            std::fprintf(stderr,
                         "[sync] RIG: VORNAX_SYNC_DELAY_MS=%d -- every received aux message is held %d ms before it is processed. This session's corrections are measuring induced latency, not the wire.\n",
                         c.delay_ms, c.delay_ms);
        return;
    }
    if (!e.refusal_said)
        std::fprintf(stderr,
                     "[sync] REFUSED: transport '%s' reports contract v%u %s, so it cannot carry state sync. FALLING BACK TO THE QV INPUT-LOCKSTEP PATH, which is complete and is the shipped default -- this is a downgrade, not a failure.\n",
                     name, version, version >= 2 ? "and is missing an aux entry" : "which is below the v2 this layer needs");
    e.refusal_said = true;
}

// ---- Building the body message ----

bool sync_build_body(int slot, bool teleport, u8* m) {
    SyncBody b;
    // A slot without a body returns before the buffer is touched. Otherwise the caller's buffer
    // must hold kSyncBodyBytes.
    if (!sync_body_get(slot, &b)) return false;
    SyncEnd& e = sync_end();
    // Bytes that no field fills, such as n[63], go out as zero and not as leftovers of the
    // caller's buffer.
    std::memset(m, 0, kSyncBodyBytes);
    std::memcpy(m, "SYN1", 4);
    wire_put32(m + 4, kSyncVersion);
    wire_put32(m + 8, e.frame_counter);
    m[12] = 1;
    m[13] = 0x43;
    m[14] = 0x48;
    m[15] = b.character;
    // Offsets from here on count from the entry, not from the message: n + 4 is byte 20 of the
    // message.
    u8* n = m + 16;
    n[0] = static_cast<u8>(slot);
    const bool grounded = b.air == 0;
    // Bit 0 is set in every entry, 2 means grounded and 4 teleported, so a body that jumped and
    // stands on the ground sends 7.
    n[1] = static_cast<u8>(1 | (grounded ? 2 : 0) | (teleport ? 4 : 0));
    wire_put16(n + 2, b.facing);
    wire_put32(n + 4, static_cast<u32>(b.x));
    wire_put32(n + 8, static_cast<u32>(b.y));
    wire_put32(n + 12, static_cast<u32>(b.z));
    wire_put16(n + 16, b.anim);
    wire_put32(n + 18, b.state_id);
    wire_put32(n + 22, static_cast<u32>(b.frame));
    // The velocity is the one send_state last worked out, the movement over one frame. A caller
    // that builds a body without send_state gets the stored value.
    for (int i = 0; i < 3; ++i) wire_put32(n + 26 + 4 * i, static_cast<u32>(e.vel[i]));
    wire_put16(n + 38, static_cast<u32>(sync_local_level()));
    const s16* health = sync_versus_health(slot);
    wire_put16(n + 40, health ? static_cast<u16>(*health) : 0);
    wire_put16(n + 42, b.inv);
    wire_put16(n + 44, b.hit_timer2);
    wire_put16(n + 46, b.hit_param);
    wire_put32(n + 48, b.anim_flags & 0xC0000000u);
    wire_put32(n + 52, static_cast<u32>(b.has_anim ? b.anim_speed : 4096));
    n[56] = b.step;
    n[57] = b.work;
    n[58] = b.action3;
    n[59] = b.noctl ? 1 : 0;
    n[60] = b.damage ? 1 : 0;
    n[61] = b.hit_flag ? 1 : 0;
    n[62] = b.phase;
    // Acknowledgements and attacks are copied, not consumed: each later body repeats them until
    // other code changes them, so losing one message doesn't lose them. An attack record takes 20
    // bytes, which puts the record of slot 2 at n + 132.
    for (int a = 0; a < kSyncCombatSlots; ++a) wire_put32(n + 64 + 4 * a, e.acks[a]);
    for (int v = 0; v < kSyncCombatSlots; ++v) {
        u8* r = n + 92 + 20 * v;
        const SyncAttack& at = e.attacks[v];
        wire_put32(r, at.sequence);
        wire_put32(r + 4, at.flags);
        wire_put32(r + 8, static_cast<u32>(at.x));
        wire_put32(r + 12, static_cast<u32>(at.y));
        wire_put32(r + 16, static_cast<u32>(at.z));
    }
    return true;
}

namespace {

void send_state(CommsTransport* t) {
    SyncEnd& e = sync_end();
    const SyncConfig& c = sync_cfg();
    const int slot = t->own_slot();
    SyncBody b;
    if (!t->aux_send || slot < 0 || slot >= kSyncSlots || !sync_body_get(slot, &b)) return;
    ++e.frame_counter;
    // Each send outside the cadence costs one unit of this budget. One unit comes back every 30
    // counted frames, up to 4, so quickly changing animations can't flood the wire.
    if (e.frame_counter % 30 == 0 && e.budget < 4) ++e.budget;

    const s32 pos[3] = {b.x, b.y, b.z};
    if (e.have_prev) {
        // The sum and differences need 64 bits, since two 32-bit positions can lie further apart
        // than 32 bits hold.
        s64 sum = 0, d[3];
        for (int i = 0; i < 3; ++i) {
            d[i] = static_cast<s64>(pos[i]) - e.prev[i];
            sum += std::llabs(d[i]);
        }
        for (int i = 0; i < 3; ++i) e.vel[i] = sum > 0x7FFFFFFF ? 0 : static_cast<s32>(d[i]);
        // The distance is the sum over the three axes. With the default of 60 a movement above
        // 245760 in one frame counts as a teleport, and its velocity is sent as zero because the
        // jump isn't motion to carry on.
        if (sum > static_cast<s64>(c.snap) * 4096) {
            e.teleport_pending = true;
            e.vel[0] = e.vel[1] = e.vel[2] = 0;
        }
    } else {
        e.vel[0] = e.vel[1] = e.vel[2] = 0;
    }
    // The previous position moves on every frame, sent or not, so the velocity stays per frame and
    // doesn't grow with the cadence.
    std::memcpy(e.prev, pos, sizeof pos);
    const bool first = !e.have_prev;
    e.have_prev = true;

    const bool grounded = b.air == 0;
    bool event = false;
    // The first frame has nothing to compare with and only sets the starting values.
    if (!first && e.have_last_anim && (b.anim != e.last_anim || grounded != e.last_grounded)) {
        if (!c.no_events && e.budget > 0) {
            --e.budget;
            ++e.stats.evsends;
            event = true;
        }
        if (c.report)
            std::fprintf(stderr, "[sync] anim-change slot=%d id=%u grounded=%d send=%s t=%u\n", slot, b.anim,
                         grounded ? 1 : 0, event ? "now" : "cadence", sync_now());
    }
    // The change is remembered even when the budget was empty. It isn't tried again as an event;
    // the next cadence send carries the new animation.
    e.last_anim = b.anim;
    e.last_grounded = grounded;
    e.have_last_anim = true;

    const int d0 = sync_tick_divider();
    const int d = d0 >= 1 && d0 <= 4 ? d0 : 1;
    // At 30 Hz and divider 1 this gives 2, a send every second frame; with divider 2 it gives 1.
    // At 60 Hz and divider 2 the division gives 0, and the check below keeps the remainder from
    // dividing by zero.
    int cadence = 60 / d / c.hz;
    if (cadence < 1) cadence = 1;
    if (e.frame_counter % static_cast<u32>(cadence) != 0 && !event) return;

    u8 m[kSyncBodyBytes];
    if (!sync_build_body(slot, e.teleport_pending, m)) return;
    // The teleport mark is cleared only once a whole message went out. A jump between two cadence
    // frames, or a failed send, is thus still reported by the next message.
    if (t->aux_send(m, kSyncBodyBytes) == kSyncBodyBytes) {
        ++e.stats.sent;
        e.teleport_pending = false;
    }
}

void handle(const u8* data, int length) { sync_receive_message(data, length); }

void receive_all(CommsTransport* t) {
    SyncEnd& e = sync_end();
    const SyncConfig& c = sync_cfg();
    u8 buffer[256];
    for (;;) {
        const int n = t->aux_recv(buffer, static_cast<int>(sizeof buffer));
        if (n <= 0) break;
        // The length is cut to the buffer, so neither the queue copy nor the handler reads past
        // it.
        const int length = n > static_cast<int>(sizeof buffer) ? static_cast<int>(sizeof buffer) : n;
        if (c.drop) {
            e.drop_state = e.drop_state * 1664525u + 1013904223u;
            // The remainder lies between 0 and 99, so a drop of 25 loses those from 0 to 24, about
            // a quarter. The generator's state belongs to the end, so the same starting state
            // gives the same pattern of losses.
            if (((e.drop_state >> 16) % 100) < static_cast<u32>(c.drop)) {
                ++e.stats.dropped;
                continue;
            }
        }
        if (c.delay_ms) {
            // A full queue gives up its oldest message for the new one, and the loss is counted as
            // a drop.
            if (e.queue_count == kSyncDelayQueue) {
                e.queue_head = (e.queue_head + 1) % kSyncDelayQueue;
                --e.queue_count;
                ++e.stats.dropped;
            }
            SyncQueued& q = e.queue[(e.queue_head + e.queue_count) % kSyncDelayQueue];
            q.due = sync_now() + static_cast<u32>(c.delay_ms);
            q.length = length;
            std::memcpy(q.data, buffer, static_cast<std::size_t>(length));
            ++e.queue_count;
            continue;
        }
        handle(buffer, length);
    }
    while (e.queue_count) {
        SyncQueued& q = e.queue[e.queue_head];
        // The signed difference holds across the clock's wrap: with now at 0xFFFFFFFE and due at 5
        // it is -7, so the message waits. The delay is the same for all, so the head is due first
        // and the loop can stop there.
        if (static_cast<s32>(sync_now() - q.due) < 0) break;
        u8 copy[256];
        const int length = q.length;
        // The message is copied and its place released before the handler runs, so the handler
        // doesn't depend on a queue entry that may be reused.
        std::memcpy(copy, q.data, static_cast<std::size_t>(length));
        e.queue_head = (e.queue_head + 1) % kSyncDelayQueue;
        --e.queue_count;
        handle(copy, length);
    }
}

}  // namespace

// ---- Per frame ----

void sync_frame() {
    // The hash comes before the check for an active session, so it also runs with sync off, and it
    // sees the actors before this frame's messages are applied.
    state_hash_frame();
    SyncEnd& e = sync_end();
    if (!e.active) return;
    const SyncConfig& c = sync_cfg();
    CommsTransport* t = comms_get_transport();
    CommsStatus s;
    comms_status_get(&s);
    if (!t || !s.connected || s.players <= 1) {
        ++e.stats.gated;
        ++e.gated_run;
        if (!e.gated) {
            std::fprintf(stderr,
                         "[sync] gated: the lockstep session is not live (link=%d players=%d); the sync layer goes quiet until it is\n",
                         s.link, s.players);
            // Held messages are thrown away when the gate closes, so positions from before the
            // break aren't applied after it.
            e.queue_head = e.queue_count = 0;
        }
        e.gated = true;
        return;
    }
    if (e.gated) {
        std::fprintf(stderr, "[sync] resumed: the lockstep session is live again after %llu gated frames\n",
                     static_cast<unsigned long long>(e.gated_run));
        e.gated = false;
        e.gated_run = 0;
    }
    // Messages are taken in before the own body is built, so anything they change in the end's
    // records can go out in this same frame.
    if (t->aux_recv) receive_all(t);
    if (c.perf_probe && e.frame_counter % 30 == 0)
        std::fprintf(stderr, "[sync-perf] frame=%u t=%u\n", e.frame_counter, sync_now());
    if (c.combat_probe) sync_combat_probe();
    send_state(t);
    const u32 now = sync_now();
    // The first ping goes out at once and later ones every 500 ms. The time is noted before the
    // send, so a failed ping waits for the next interval.
    if (t->aux_send && (!e.pinged || now - e.last_ping >= 500)) {
        e.pinged = true;
        e.last_ping = now;
        // Byte 4 is 0 for a ping and 1 for its answer, byte 5 is the sender's slot, byte 6 the
        // slot addressed, and the sender's clock follows from byte 8.
        u8 ping[kSyncPingBytes] = {'S', 'Y', 'N', 'P', 0, static_cast<u8>(t->own_slot()), 255, 0};
        wire_put32(ping + 8, now);
        if (t->aux_send(ping, kSyncPingBytes) == kSyncPingBytes) ++e.stats.pings;
    }
}

void sync_receive_message(const u8* buffer, int length) {
    SyncEnd& e = sync_end();
    if (!buffer || length < 0) return;
    if (length >= 4 && (!std::memcmp(buffer, "SYNP", 4) || !std::memcmp(buffer, "SYNQ", 4))) {
        if (length < kSyncPingBytes) {
            ++e.stats.dropped;
            return;
        }
        CommsTransport* t = comms_get_transport();
        if (!t || !t->aux_send) return;
        const int own = t->own_slot();
        // Byte 4 decides between ping and answer, not the letters. The answer returns the clock
        // bytes untouched, so the pinging console measures with its own clock alone and the two
        // clocks need not agree. It also names the pinger's slot, and other consoles ignore it.
        if (buffer[4] == 0) {
            u8 pong[kSyncPingBytes] = {'S', 'Y', 'N', 'Q', 1, static_cast<u8>(own), buffer[5], 0};
            std::memcpy(pong + 8, buffer + 8, 4);
            t->aux_send(pong, kSyncPingBytes);
        } else if (buffer[4] == 1 && buffer[6] == own) {
            // The echoed tick is the peer's to forge: a round trip from the
            // future or older than a minute is no measurement.
            const s32 rtt = static_cast<s32>(sync_now() - wire_get32(buffer + 8));
            if (rtt < 0 || rtt > kSyncLongestRoundTrip) {
                ++e.stats.dropped;
                return;
            }
            e.stats.rtt_last = rtt;
            // An average of zero stands for no sample yet and takes the first one whole. After
            // that a new sample weighs one eighth: an average of 80 and a trip of 120 give 85.
            e.stats.rtt_avg = e.stats.rtt_avg == 0 ? rtt : (7 * e.stats.rtt_avg + rtt) / 8;
            ++e.stats.pongs;
        }
        return;
    }
    sync_apply_message(buffer, length);
}

void sync_print_stats(const char* tag) {
    const SyncEnd& e = sync_end();
    const SyncStats& s = e.stats;
    const SyncConfig& c = sync_cfg();
    using ull = unsigned long long;
    const int avg = s.error_count ? static_cast<int>(s.error_sum / s.error_count) : 0;
    std::fprintf(stderr,
                 "[sync:%s] enabled=%s sent=%llu recvd=%llu dropped=%llu applied=%llu lerps=%llu snaps=%llu worst_err=%d delay=%d rtt_last=%d rtt_avg=%d pings=%llu pongs=%llu own_claims=%llu local_writes=%llu evsends=%llu reseeds=%llu phase_worst=%d avg_err=%d gated=%llu pose_held=%llu\n",
                 tag ? tag : "-", e.active ? "yes" : "no", ull(s.sent), ull(s.recvd), ull(s.dropped), ull(s.applied),
                 ull(s.lerps), ull(s.snaps), s.worst_err, c.delay_ms, s.rtt_last, s.rtt_avg, ull(s.pings),
                 ull(s.pongs), ull(s.own_claims), ull(s.local_writes), ull(s.evsends), ull(s.reseeds), s.phase_worst,
                 avg, ull(s.gated), ull(s.pose_held));
    if (s.refused)
        std::fprintf(stderr,
                     "[sync:%s] refused=%llu: peer entries naming a character, animation or state outside this game's "
                     "tables, dropped unread\n",
                     tag ? tag : "-", ull(s.refused));
}

// The divider is passed on unchecked; send_state treats a value outside 1 to 4 as 1.
int sync_tick_divider() { return static_cast<int>(game_frame_divider()); }

// The players' contact step asks state sync first: a hit between two players of an online session
// is resolved on the victim's console.
bool online_combat_claims_contact(Player* player, Player* other) {
    // The hit flags come from the first player's body cylinder, so the two arguments can't be
    // swapped. Any answer other than zero claims the contact.
    return sync_record_hit(player->mPlayerNo, other->mPlayerNo, player->mBodyCyl.hitFlags) != 0;
}
