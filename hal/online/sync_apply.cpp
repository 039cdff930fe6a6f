// Applying remote state: a body message onto the sender's puppet (dead
// reckoning, pull or snap, facing, animation with its phase re-seed), the
// versus combat fields, remote hits on the local player and their
// acknowledgements, adventure follow, the party questions and injected poses.
// The local player's body is never written here.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hal/online/comms_seam.h"
#include "hal/online/state_sync.h"
#include "hal/online/sync_end.h"
#include "hal/online/wire_words.h"
#include "host/settings/settings.h"

namespace {

s32 gets32(const u8* p) { return static_cast<s32>(wire_get32(p)); }

s32 clamp(s32 v, s32 lo, s32 hi) { return v < lo ? lo : v > hi ? hi : v; }
// A coordinate worked out in 64 bits, kept within a word.
s32 saturate(s64 v) { return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : static_cast<s32>(v); }
s64 abs64(s64 v) { return v < 0 ? -v : v; }

// Entry offsets, from the entry's first byte.
enum : int {
    // An entry ends in two per-slot tables: seven 4-byte acknowledgements from 64 to 92, then
    // seven 20-byte attack records from 92 to 232, which is `kSyncEntryBytes`. Moving an offset or
    // changing `kSyncCombatSlots` breaks that sum.
    kSlot = 0, kFlags = 1, kFacing = 2, kPos = 4, kAnim = 16, kState = 18, kFrame = 22, kVel = 26, kLevel = 38,
    kHealth = 40, kInv = 42, kHit2 = 44, kHitParam = 46, kAnimFlags = 48, kSpeed = 52, kStep = 56, kWork = 57,
    kAction3 = 58, kNoctl = 59, kDamage = 60, kHitFlag = 61, kPhase = 62, kAcks = 64, kAttacks = 92,
};
enum : u8 { kFlagGrounded = 2, kFlagTeleport = 4 };

// Versus fields of an entry, when every one is within its bounds.
void apply_versus(int slot, const u8* n) {
    const u32 state = wire_get32(n + kState);
    const u16 health = wire_get16(n + kHealth);
    const u16 hit_param = wire_get16(n + kHitParam);
    // One field out of bounds leaves all the versus fields untouched, though the caller still goes
    // on to correct position and animation. The bounds also make the later casts lossless: 2176
    // fits an `s16` and 32 fits a `u8`.
    if (state >= static_cast<u32>(sync_body_state_count()) || health > kSyncMaxHealth || hit_param > 32 ||
        n[kNoctl] > 1 || n[kDamage] > 1 || n[kHitFlag] > 1)
        return;
    if (s16* h = sync_versus_health(slot)) *h = static_cast<s16>(health);
    SyncBody b;
    if (!sync_body_get(slot, &b)) return;
    if (b.state_id != state) {
        // The accompanying fields go into the body before the state change, so the change runs
        // with the sender's values in place. The body is then read back, because the old copy
        // would put stale values over whatever the change set.
        b.noctl = n[kNoctl];
        b.step = n[kStep];
        b.work = n[kWork];
        b.action3 = n[kAction3];
        b.hit_param = static_cast<u8>(hit_param);
        sync_body_put(slot, b);
        sync_body_change_state(slot, state, settings_owner_sync() != 0);
        if (!sync_body_get(slot, &b)) return;
    }
    // Written whether or not the state changed, and after any change, so the sender's values have
    // the last word.
    b.inv = wire_get16(n + kInv);
    b.hit_timer2 = wire_get16(n + kHit2);
    b.hit_param = static_cast<u8>(hit_param);
    b.step = n[kStep];
    b.work = n[kWork];
    b.action3 = n[kAction3];
    b.phase = n[kPhase];
    b.noctl = n[kNoctl];
    b.damage = n[kDamage];
    b.hit_flag = n[kHitFlag];
    // Bit 4 of the flags word mirrors `noctl`, so the two must be set together.
    b.flags_word = n[kNoctl] ? (b.flags_word | 4u) : (b.flags_word & ~4u);
    sync_body_put(slot, b);
}

// Moves the puppet toward where the sender should be by now: a small gap is left alone, a middling
// one is closed in part, and a large one or a teleport is jumped. Facing and animation are taken
// over in all three cases.
void correct_body(int slot, const u8* n, SyncBody& b) {
    SyncEnd& e = sync_end();
    const SyncConfig& c = sync_cfg();
    const bool teleport = n[kFlags] & kFlagTeleport;
    s64 target[3] = {gets32(n + kPos), gets32(n + kPos + 4), gets32(n + kPos + 8)};
    if (!teleport && !c.no_dr) {
        // Half the round trip, as whole 60 Hz frames: an average of 100 ms gives 50 * 60 / 1000 =
        // 3 frames, while 33 ms gives 0. Only x and z are carried forward; y stays as sent.
        const s64 frames = static_cast<s64>(e.stats.rtt_avg / 2) * 60 / 1000;
        target[0] += frames * clamp(gets32(n + kVel), -0x3000, 0x3000);
        target[2] += frames * clamp(gets32(n + kVel + 8), -0x3000, 0x3000);
    }
    s64 cur[3] = {b.x, b.y, b.z};
    // The sum of the three axis distances, not the straight line. It is worked out in 64 bits
    // because two far-apart words would overflow 32.
    const s64 err = abs64(target[0] - cur[0]) + abs64(target[1] - cur[1]) + abs64(target[2] - cur[2]);
    const s32 err32 = err > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<s32>(err);
    if (err32 > e.stats.worst_err) e.stats.worst_err = err32;
    e.stats.error_sum += static_cast<u64>(err);
    ++e.stats.error_count;
    if (err < 0x2000) {
        // Close enough: left where it is.
    } else if (err > static_cast<s64>(c.snap) * 4096 || teleport) {
        // With the default `snap` of 60 the jump starts above 60 * 4096 = 245760. A teleport is an
        // intended jump, so it is not counted as a snap.
        for (int i = 0; i < 3; ++i) cur[i] = target[i];
        if (!teleport) ++e.stats.snaps;
    } else {
        // Closes a percentage of the gap per message: at the default of 25, a gap of 20000 shrinks
        // by 5000 and leaves 15000 for the next one.
        for (int i = 0; i < 3; ++i) cur[i] += (target[i] - cur[i]) * c.lerp / 100;
        ++e.stats.lerps;
    }
    b.x = saturate(cur[0]);
    b.y = saturate(cur[1]);
    b.z = saturate(cur[2]);
    b.facing = wire_get16(n + kFacing);
    // The position is stored before the animation call, which changes the body through its slot.
    // Storing this copy afterwards could put the old animation back.
    sync_body_put(slot, b);
    sync_apply_anim(slot, b, wire_get16(n + kAnim), wire_get32(n + kAnimFlags) & 0xC0000000u, gets32(n + kSpeed),
                    gets32(n + kFrame), wire_get32(n + kState));
    ++e.stats.applied;
}

}  // namespace

// Checks run from the whole message down to the entry: header, version, length, slot, table
// indexes, sequence. Puppet and peer record stay untouched until all have passed. Then adventure
// mode only stores a target for `adventure_follow_update`, while versus corrects the puppet at
// once.
void sync_apply_message(const u8* m, int length) {
    SyncEnd& e = sync_end();
    const SyncConfig& c = sync_cfg();
    if (!m || length < 16 || std::memcmp(m, "SYN1", 4)) {
        ++e.stats.dropped;
        return;
    }
    const u32 version = wire_get32(m + 4);
    if (version != kSyncVersion) {
        if (!e.version_said)
            std::fprintf(stderr,
                         "[sync] peer is sending message version %u and this build speaks %u; dropping its state. "
                         "Positions will not correct. Both sides need the same build.\n",
                         version, kSyncVersion);
        e.version_said = true;
        ++e.stats.dropped;
        return;
    }
    const int count = m[12];
    // Exactly one entry is accepted, so the shortest valid message is 16 + 232 = 248 bytes.
    if (count != 1 || length < 16 + kSyncEntryBytes * count) {
        ++e.stats.dropped;
        return;
    }
    ++e.stats.recvd;
    const int local = sync_local_slot();
    SyncBody before{};
    // The local body is copied first so that the comparison further down can tell whether handling
    // this message moved it.
    const bool have_local = local >= 0 && local < kSyncSlots && sync_body_get(local, &before);

    const u8* n = m + 16;
    const int slot = n[kSlot];
    SyncBody b;
    if (slot >= kSyncSlots) return;
    if (slot == local) {
        ++e.stats.own_claims;
        return;
    }
    if (!sync_body_get(slot, &b)) return;
    // A peer's numbers index this game's tables: one outside them drops the
    // entry before anything of it is used.
    const bool tagged = m[13] == 0x43 && m[14] == 0x48;
    const u32 state = wire_get32(n + kState);
    // `kSyncNoState` is exempt from the state bound because it means that no state was sent. This
    // test precedes the sequence update, so a refused entry does not use up its number.
    if ((tagged && m[15] > 3) || wire_get16(n + kAnim) >= sync_body_anim_count() ||
        (state != kSyncNoState && state >= static_cast<u32>(sync_body_state_count()))) {
        ++e.stats.refused;
        ++e.stats.dropped;
        return;
    }
    SyncPeer& p = e.peers[slot];
    const u32 sequence = wire_get32(m + 8);
    // The signed difference drops duplicates and late arrivals and survives wrap-around: after 10,
    // a 9 gives -1 and is dropped; after 0xFFFFFFFF, a 1 gives 2 and is accepted. The first
    // message from a slot is accepted with any number.
    if (p.seen && static_cast<s32>(sequence - p.sequence) <= 0) return;
    p.seen = true;
    p.sequence = sequence;

    if (tagged && m[15] != b.character) {
        const u32 from = b.character;
        sync_body_swap_character(slot, m[15]);
        // The swap may change the body, so the copy is read again before more is done with it.
        if (!sync_body_get(slot, &b)) return;
        if (c.report)
            std::fprintf(stderr, "[sync] char-apply slot=%d from=%u to=%u actual=%u t=%u\n", slot, from, m[15],
                         b.character, sync_now());
    }
    const bool adventure = sync_adventure();
    if (!adventure) {
        apply_versus(slot, n);
        if (!sync_body_get(slot, &b)) return;
    }
    const u16 anim = wire_get16(n + kAnim);
    if (c.report && (!p.traced || p.traced_anim != anim)) {
        p.traced = true;
        p.traced_anim = anim;
        std::fprintf(stderr, "[sync] anim-arrive slot=%d id=%u t=%u\n", slot, anim, sync_now());
    }
    if (adventure) {
        // Each accepted message overwrites the target, including the x, z and frame that
        // `adventure_follow_update` has been advancing since the last one.
        SyncFollow& f = p.follow;
        f.valid = true;
        f.x = gets32(n + kPos);
        f.y = gets32(n + kPos + 4);
        f.z = gets32(n + kPos + 8);
        f.facing = wire_get16(n + kFacing);
        f.teleport = n[kFlags] & kFlagTeleport;
        f.vx = gets32(n + kVel);
        f.vz = gets32(n + kVel + 8);
        f.level = static_cast<s16>(wire_get16(n + kLevel));
        f.arrived = sync_now();
        f.anim = anim;
        f.frame = gets32(n + kFrame);
        f.has_anim = true;
        p.has_follow = true;
        ++e.stats.applied;
    } else {
        correct_body(slot, n, b);
    }

    SyncBody after{};
    // This comparison must stay ahead of the hit hand-over below, which writes the local body on
    // purpose and would otherwise be counted here.
    if (have_local && sync_body_get(local, &after) &&
        (after.x != before.x || after.y != before.y || after.z != before.z || after.facing != before.facing)) {
        ++e.stats.local_writes;
        if (!e.local_write_said)
            std::fprintf(stderr,
                         "[sync] BUG: the local body (slot %d) changed across apply_snapshot. The layer wrote the local player, which it must never do. Counted in local_writes; said once.\n",
                         local);
        e.local_write_said = true;
    }
    if (!adventure && local >= 0 && local < kSyncCombatSlots && slot < kSyncCombatSlots)
        sync_apply_hit(slot, local, n, static_cast<s16>(wire_get16(n + kLevel)));
}

// `body` must hold the puppet as it was before this call, since its animation and frame are
// compared with the sender's. A different animation is started at the sent frame; the same one is
// restarted only when its phase has drifted too far.
void sync_apply_anim(int slot, const SyncBody& b, u16 anim, u32 flags, s32 speed, s32 frame, u32 state_id) {
    SyncEnd& e = sync_end();
    const SyncConfig& c = sync_cfg();
    SyncPeer& p = e.peers[slot];
    // In versus, a puppet with `noctl` set keeps its pose when the sender gave no state.
    if (!sync_adventure() && state_id == kSyncNoState && b.noctl) {
        ++e.stats.pose_held;
        return;
    }
    if (!p.anim_known || p.anim != anim) {
        p.anim_known = true;
        p.anim = anim;
        p.longest = 0;
    }
    // The highest frame heard so far stands in for the animation's length. It starts again at 0
    // when the sender's animation changes and grows as messages arrive.
    if (frame > p.longest) p.longest = frame;
    if (anim != b.anim) {
        sync_body_set_anim(slot, anim, flags, speed, static_cast<u32>(frame >> 12));
        if (c.report) std::fprintf(stderr, "[sync] anim-apply slot=%u id=%u t=%u\n", slot, anim, sync_now());
        return;
    }
    if (!b.has_anim || e.stats.rtt_avg == 0) return;
    const s64 L = p.longest;
    // Half the round trip in frames scaled by 4096: 60 frames a second is about 246 units per
    // millisecond, so 100 ms gives 50 * 246 = 12300, about 3 frames.
    const s64 T = static_cast<s64>(e.stats.rtt_avg / 2) * 246;
    s64 f = static_cast<s64>(frame) + T;
    // Wraps the predicted frame as in a loop. With a length of 40960 and a sent frame of 36864,
    // adding 12300 gives 49164, which becomes 8204, or frame 2. Lengths up to two frames are too
    // short to wrap by.
    if (L > 0x2000 && f > L) f %= L;
    s64 drift = abs64(f - b.frame);
    if (L > 0x2000) {
        // Takes the shorter way round the loop: 8204 against 36864 is 28660 apart directly but
        // 12300 across the end, so the drift is 12300.
        const s64 dm = drift % L;
        drift = dm < L - dm ? dm : L - dm;
    }
    const s32 drift32 = drift > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<s32>(drift);
    if (drift32 > e.stats.phase_worst) e.stats.phase_worst = drift32;
    // The tolerance grows with the delay. With the default `phase` of 8 and 12300 of delay it is
    // 32768 + 12300 = 45068, about 11 frames.
    if (drift > static_cast<s64>(c.phase) * 4096 + T) {
        sync_body_set_anim(slot, anim, flags, speed, static_cast<u32>(f >> 12));
        ++e.stats.reseeds;
        if (c.report)
            std::fprintf(stderr, "[sync] phase-reseed slot=%u id=%u drift=%d frames t=%u\n", slot, anim,
                         static_cast<int>(drift >> 12), sync_now());
    }
}

// ---- Remote hits ----

void sync_apply_hit(int a, int v, const u8* n, int level) {
    // Runs on the victim's console, with `a` the sending slot and `v` the local one. It first
    // settles our own pending hit on `a`, then carries out at most one new hit from `a` on us.
    SyncEnd& e = sync_end();
    SyncAttack& mine = e.attacks[a];
    // The peer's acknowledgement of our hit frees the record, and `sync_record_hit` can then store
    // another against that slot.
    if (mine.sequence && wire_get32(n + kAcks + 4 * v) == mine.sequence) mine = SyncAttack{};
    const u8* r = n + kAttacks + 20 * v;
    const u32 sequence = wire_get32(r);
    if (!sequence || static_cast<s32>(sequence - e.acks[a]) <= 0) return;
    // Acknowledged before the checks below, so a hit that they reject is answered too. Otherwise
    // the attacker's record would stay pending and block its later hits on this player.
    e.acks[a] = sequence;
    const u32 flags = wire_get32(r + 4);
    const s32 at[3] = {gets32(r + 8), gets32(r + 12), gets32(r + 16)};
    SyncBody me, them;
    if (level != sync_local_level() || (flags & ~kSyncAttackFlagMask) || !sync_body_get(v, &me) ||
        !sync_body_get(a, &them))
        return;
    const s64 d[3] = {static_cast<s64>(at[0]) - me.x, static_cast<s64>(at[1]) - me.y, static_cast<s64>(at[2]) - me.z};
    const s64 reach = 0xDC000;
    // The per-axis test also keeps the squares below small enough for 64 bits; `reach` is 220 *
    // 4096.
    for (s64 axis : d)
        if (abs64(axis) > reach) return;
    if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] > reach * reach) return;

    const s16* health = sync_versus_health(v);
    const int before = health ? *health : 0;
    // The puppet is put where the attacker stood when the hit was recorded, because its place here
    // may differ. Afterwards only its coordinates are put back, on a fresh copy, so other changes
    // made by the contact step are kept.
    SyncBody placed = them;
    placed.x = at[0];
    placed.y = at[1];
    placed.z = at[2];
    sync_body_put(a, placed);
    SyncBody hit = me;
    hit.contact_flags = flags;
    hit.contact_id = them.unique_id;
    sync_body_put(v, hit);
    // While this is set, `sync_record_hit` returns 0 and lets the contact step run. Without it the
    // hook would claim this contact as well and the hit would have no effect.
    e.applying_hit = true;
    const int result = sync_body_contact_step(v);
    e.applying_hit = false;
    SyncBody back;
    if (sync_body_get(a, &back)) {
        back.x = them.x;
        back.y = them.y;
        back.z = them.z;
        sync_body_put(a, back);
    }
    if (sync_body_get(v, &back)) {
        back.contact_flags = me.contact_flags;
        back.contact_id = me.contact_id;
        sync_body_put(v, back);
    }
    std::fprintf(stderr, "[combat] owner=%d attacker=%d seq=%u result=%d health=%d->%d\n", v, a, sequence, result,
                 before, health ? *health : 0);
}

// Online versus contacts between two different combat slots are claimed here with 1, so the local
// step does not resolve them. Only those where the local player is the attacker leave a record for
// the victim's console.
int sync_record_hit(int victim, int attacker, u32 contact_flags) {
    SyncEnd& e = sync_end();
    if (!e.active) return 0;
    const SyncConfig& c = sync_cfg();
    const int local = sync_local_slot();
    if (sync_adventure() || local < 0 || local >= kSyncCombatSlots || victim < 0 ||
        victim >= kSyncCombatSlots || attacker < 0 || attacker >= kSyncCombatSlots || victim == attacker ||
        e.applying_hit)
        return 0;
    if (c.combat_probe && !e.probe_contact) return 1;
    SyncBody v, a;
    if (attacker != local || victim == local || !sync_body_get(victim, &v) || v.inv || v.damage || v.noctl) return 1;
    SyncAttack& record = e.attacks[victim];
    // One hit can be pending per victim; further contacts are claimed but not recorded until the
    // acknowledgement arrives.
    if (record.sequence) return 1;
    if (!sync_body_get(attacker, &a)) return 1;
    // Skips 0 on wrap-around, since a sequence of 0 marks an empty record.
    if (++e.attack_counter == 0) ++e.attack_counter;
    // The flags are masked to the bits that `sync_apply_hit` accepts; one extra bit would make it
    // reject the whole hit.
    record = SyncAttack{e.attack_counter, contact_flags & kSyncAttackFlagMask, a.x, a.y, a.z};
    return 1;
}

// Stages contacts between slots 0 and 1 and logs both bodies every fifth frame. The slots take
// turns 15 frames apart: slot 0 first strikes at frame 90, slot 1 at frame 105.
void sync_combat_probe() {
    SyncEnd& e = sync_end();
    const int local = sync_local_slot();
    if (local != 0 && local != 1) return;
    const int other = 1 - local;
    const u32 f = e.frame_counter;
    SyncBody me, them;
    if (f >= 80 && f % 30 == static_cast<u32>(15 * local) && sync_body_get(local, &me) &&
        sync_body_get(other, &them)) {
        const s16* health = sync_versus_health(other);
        if (health && *health > 0 && !e.attacks[other].sequence && !them.damage && !them.noctl && !them.inv) {
            // Places the attacker 15 * 4096 to the side of the victim, well within the reach
            // tested by `sync_apply_hit`.
            me.x = them.x + 61440;
            me.y = them.y;
            me.z = them.z;
            sync_body_put(local, me);
            SyncBody touched = them;
            touched.contact_flags = 128;
            touched.contact_id = me.unique_id;
            sync_body_put(other, touched);
            // With the combat probe on, `sync_record_hit` records contacts only while this is set,
            // so ordinary play adds none.
            e.probe_contact = true;
            sync_body_contact_step(other);
            e.probe_contact = false;
            if (sync_body_get(other, &touched)) {
                touched.contact_flags = them.contact_flags;
                touched.contact_id = them.contact_id;
                sync_body_put(other, touched);
            }
            std::fprintf(stderr, "[combat-test] contact f=%u attacker=%d victim=%d pending=%u\n", f, local, other,
                         e.attacks[other].sequence);
        }
    }
    if (f % 5) return;
    for (int s = 0; s < 2; ++s) {
        SyncBody b;
        if (!sync_body_get(s, &b)) continue;
        const s16* health = sync_versus_health(s);
        std::fprintf(stderr,
                     "[combat-test] f=%u me=%d slot=%d health=%d state=%u anim=%u damage=%u noctl=%u inv=%u t=%u phase=%u air=%u step=%u work=%u\n",
                     f, local, s, health ? *health : 0, b.state_id, b.anim, b.damage, b.noctl, b.inv, sync_now(),
                     b.phase, b.air, b.step, b.work);
    }
}

// ---- Adventure follow and the party ----

namespace {

bool heard_in_level(int slot, int local) {
    const SyncEnd& e = sync_end();
    if (slot < 0 || slot >= kSyncSlots || slot == local) return false;
    const SyncPeer& p = e.peers[slot];
    // A peer counts as present for 2000 ms after its last message. The unsigned subtraction stays
    // right when the millisecond clock wraps.
    return p.has_follow && sync_now() - p.follow.arrived <= 2000 && p.follow.level == sync_local_level();
}

}  // namespace

// Call once per frame: each call advances the stored target by one step of velocity and one
// animation frame, which keeps the puppet moving between messages.
void adventure_follow_update() {
    SyncEnd& e = sync_end();
    if (!sync_adventure()) return;
    const SyncConfig& c = sync_cfg();
    ++e.follow_frames;
    const int local = sync_local_slot();
    for (int s = 0; s < kSyncSlots; ++s) {
        SyncBody b;
        if (!heard_in_level(s, local) || sync_is_party_member(s) || !e.peers[s].follow.valid || !sync_body_get(s, &b))
            continue;
        SyncFollow& f = e.peers[s].follow;
        if (!f.teleport) {
            f.x = saturate(static_cast<s64>(f.x) + clamp(f.vx, -0x40000, 0x40000));
            f.z = saturate(static_cast<s64>(f.z) + clamp(f.vz, -0x40000, 0x40000));
            // At the default `follow` of 40, a gap of 10000 shrinks by 4000, then by 2400, so the
            // puppet eases in.
            b.x = saturate(b.x + (static_cast<s64>(f.x) - b.x) * c.follow / 100);
            b.y = saturate(b.y + (static_cast<s64>(f.y) - b.y) * c.follow / 100);
            b.z = saturate(b.z + (static_cast<s64>(f.z) - b.z) * c.follow / 100);
            // The 16-bit signed difference turns the short way round: from 0xFF00 to 0x0100 it is
            // +512, and 40 percent of that turns by 204.
            const s16 turn = static_cast<s16>(f.facing - b.facing);
            b.facing = static_cast<u16>(b.facing + turn * c.follow / 100);
        } else {
            b.x = f.x;
            b.y = f.y;
            b.z = f.z;
            b.facing = f.facing;
        }
        b.speed[0] = b.speed[1] = 0;
        sync_body_put(s, b);
        if (f.has_anim) {
            f.frame += 4096;
            sync_body_set_anim(s, f.anim, 0, 4096, static_cast<u32>(f.frame >> 12));
        }
        if (c.follow_diag && e.follow_frames % static_cast<u64>(c.follow_diag) == 0 && sync_body_get(s, &b))
            std::fprintf(stderr, "[advfollow] slot%d render anim=%u cur=%d\n", s, f.anim, b.frame >> 12);
    }
}

bool adventure_peer_in_level(int slot) { return sync_adventure() && heard_in_level(slot, sync_local_slot()); }

bool sync_is_party_member(int slot) {
    const SyncConfig& c = sync_cfg();
    if (slot < 0 || slot > 15 || slot == sync_local_slot()) return false;
    // A list, when given, overrides `party_all`. Bits of 5 would name slots 0 and 2.
    if (c.party_listed) return (c.party_bits >> slot) & 1;
    return c.party_all;
}

// ---- Injected poses ----

void sync_inject_pose_level(int slot, s32 x, s32 y, s32 z, u16 facing, int level) {
    // Builds a complete message and sends it through `sync_apply_message`, so an injected pose
    // meets the same checks as a received one. Bytes left at zero mean no character tag, no
    // velocity and no attack.
    SyncEnd& e = sync_end();
    SyncBody b{};
    if (slot < 0 || slot >= kSyncSlots || !sync_body_get(slot, &b)) return;
    u8 m[kSyncBodyBytes] = {};
    std::memcpy(m, "SYN1", 4);
    const u32 version = kSyncVersion;
    std::memcpy(m + 4, &version, 4);
    // One counter serves all slots and starts at 1. The number must still pass the slot's sequence
    // check, as with a received message.
    const u32 sequence = ++e.inject_sequence;
    std::memcpy(m + 8, &sequence, 4);
    m[12] = 1;
    u8* n = m + 16;
    n[kSlot] = static_cast<u8>(slot);
    // Includes the teleport bit, so the pose is applied without dead reckoning or easing.
    n[kFlags] = 5;
    std::memcpy(n + kFacing, &facing, 2);
    const s32 pos[3] = {x, y, z};
    std::memcpy(n + kPos, pos, 12);
    // Sends the puppet's own animation and frame back to it, so that injecting a pose does not
    // switch the animation.
    std::memcpy(n + kAnim, &b.anim, 2);
    const u32 none = kSyncNoState;
    std::memcpy(n + kState, &none, 4);
    std::memcpy(n + kFrame, &b.frame, 4);
    const u16 lv = static_cast<u16>(level);
    std::memcpy(n + kLevel, &lv, 2);
    const s32 speed = 4096;
    std::memcpy(n + kSpeed, &speed, 4);
    sync_apply_message(m, kSyncBodyBytes);
}

void sync_inject_pose(int slot, s32 x, s32 y, s32 z, u16 facing) {
    sync_inject_pose_level(slot, x, y, z, facing, sync_local_level());
}
