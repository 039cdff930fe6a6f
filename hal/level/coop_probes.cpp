// The co-op probes of the host frame: the per-slot lines of the adventure and
// the party (VORNAX_ADVENTURE_DIAG, VORNAX_PARTY_DIAG) and three self-tests
// over the state sync's presence interface (placing a remote player's record,
// the presence step, its visibility): the adventure presence test
// (VORNAX_ADVENTURE_PRESENCE, frame 100), the adventure ghost test
// (VORNAX_ADVENTURE_PROBE, frame 90) and the party test (VORNAX_PARTY_PROBE,
// frames 40 and 120). A self-test prints one verdict line, "ALL PASS" or
// "FAIL", and the run goes on.
#include "hal/level/coop_probes.h"

#include <cstdio>
#include <cstdlib>

#include "hal/level/level_services.h"
#include "hal/online/state_sync.h"
#include "hal/online/sync_end.h"
#include "hal/online/sync_services.h"
#include "host/settings/env_switch.h"
#include "src/player/player.h"
#include "src/player/player_render.h"
#include "src/player/player_services.h"

namespace {

// The self-tests share one method: inject a pose into a remote slot through the state sync, run
// adventure_follow_update and compare the body that results with the pose expected. The local
// player's record is taken before and after to show that nothing leaked into it. The party test
// instead compares two samples taken 80 frames apart, and the diagnostic lines only read.
constexpr int kSlots = 16;
constexpr u32 kMarkFlag = 0x4;
// One unit in 12-bit fixed point: 4 * U is 16384, and >> 12 turns a position back into whole
// units.
constexpr s32 U = 4096;
// Only has to make a level number that differs from the local one; the tests do not load that
// level.
constexpr int kOtherLevelStep = 7;
constexpr int kPresenceFrame = 100, kGhostFrame = 90, kPartyFirst = 40, kPartySecond = 120;
constexpr u16 kGhostYaw = 8192;

struct Switches {
    bool presence, ghost, party;
    long adventure_every, party_every;
};
const Switches& sw() {
    // Read once on first use. The two diagnostic values are periods in frames, and zero or less
    // turns the lines off.
    static const Switches s{switch_nonzero_on("VORNAX_ADVENTURE_PRESENCE"), switch_nonzero_on("VORNAX_ADVENTURE_PROBE"),
                            switch_nonzero_on("VORNAX_PARTY_PROBE"), switch_number("VORNAX_ADVENTURE_DIAG"),
                            switch_number("VORNAX_PARTY_DIAG")};
    return s;
}

// Null for a slot without an actor, so callers test the result or pass it to marked, which accepts
// null.
Player* player_of(int slot) { return static_cast<Player*>(game_player_actor(slot)); }
int local() { return GetLocalPlayerIndex(); }

// The first `n` remote slots that are live and have a player (-1 past them).
void remote_slots(int out[2]) {
    // Filled in ascending slot order. The party test takes the first as the party member and the
    // second as the ghost, so the session must be laid out that way for it to pass.
    out[0] = out[1] = -1;
    int found = 0;
    for (int s = 0; s < kSlots && found < 2; ++s)
        if (s != local() && session_slot_live(s) && player_of(s)) out[found++] = s;
}

// The presence marks a ghost carries.
bool marked(const Player* p) { return p && (p->mBodyCyl.kind & kMarkFlag) && !p->mBodyCylOn && p->mIsNoControl; }

// An exact comparison with no tolerance, so any smoothing or partial step towards the target
// counts as a miss. A slot without a body also gives false.
bool at(int slot, s32 x, s32 y, s32 z) {
    SyncBody b{};
    return sync_body_get(slot, &b) && b.x == x && b.y == y && b.z == z;
}
// Clears the record first, so callers that ignore the result still read defined values.
bool body(int slot, SyncBody* b) {
    *b = {};
    return sync_body_get(slot, b);
}

// What the tests must leave alone of the local player.
struct LocalRecord {
    const Player* player = nullptr;
    Vec3 position{};
    const void* state = nullptr;
    u8 step = 0;
    // Compares the state by its address and the position exactly. Without a local player both
    // records keep their defaults and compare equal.
    bool operator==(const LocalRecord& o) const {
        return player == o.player && position.x == o.position.x && position.y == o.position.y &&
               position.z == o.position.z && state == o.state && step == o.step;
    }
};
LocalRecord local_record() {
    LocalRecord r;
    if (const Player* p = player_of(local())) {
        r.player = p;
        r.position = p->position;
        r.state = p->mCurrentState.get();
        r.step = p->mStep;
    }
    return r;
}

const char* verdict(bool pass) { return pass ? "ALL PASS" : "FAIL"; }
// The local slot is handled first, so party membership is asked about remote slots only.
const char* suffix(int slot) {
    if (slot == local()) return "(LOCAL)";
    return sync_is_party_member(slot) ? "" : "(ghost)";
}

void adventure_presence_test(int frame) {
    static bool done;
    if (!sw().presence || done || frame != kPresenceFrame) return;
    // Spent even when there are not two remote players; the test then prints FAIL, since have_pair
    // is part of the verdict.
    done = true;
    int ab[2];
    remote_slots(ab);
    const int a = ab[0], b = ab[1];
    const bool have_pair = a >= 0 && b >= 0;
    const bool not_vs = game_mode() == 0, adv_on = sync_adventure();
    const int mylev = sync_local_level(), otherlev = mylev + kOtherLevelStep;
    const LocalRecord before = local_record();
    bool vis_a_same = false, vis_b_diff = false, drawn_a = false, frozen_b = false;
    bool vis_a_left = false, vis_b_entered = false, frozen_a2 = false, drawn_b2 = false;
    if (have_pair) {
        SyncBody pa, pb;
        body(a, &pa);
        body(b, &pb);
        // First half: both are moved by 4 units on x and z, but A is placed in the local level and
        // B in another. After the update A must stand at the new spot while B stays where it was.
        sync_inject_pose_level(a, pa.x + 4 * U, pa.y, pa.z + 4 * U, pa.facing, mylev);
        sync_inject_pose_level(b, pb.x + 4 * U, pb.y, pb.z + 4 * U, pb.facing, otherlev);
        vis_a_same = adventure_peer_in_level(a);
        vis_b_diff = !adventure_peer_in_level(b);
        adventure_follow_update();
        drawn_a = at(a, pa.x + 4 * U, pa.y, pa.z + 4 * U);
        frozen_b = at(b, pb.x, pb.y, pb.z);
        // Keeps A's position after the first update as the reference for the freeze check below.
        SyncBody a1;
        body(a, &a1);
        // Second half with the levels swapped. The offsets differ from the first 4 units, so A
        // wrongly following to 9 units, or B failing to reach 6, would show up in the positions.
        sync_inject_pose_level(a, pa.x + 9 * U, pa.y, pa.z + 9 * U, pa.facing, otherlev);
        sync_inject_pose_level(b, pb.x + 6 * U, pb.y, pb.z + 6 * U, pb.facing, mylev);
        vis_a_left = !adventure_peer_in_level(a);
        vis_b_entered = adventure_peer_in_level(b);
        adventure_follow_update();
        frozen_a2 = at(a, a1.x, a1.y, a1.z);
        drawn_b2 = at(b, pb.x + 6 * U, pb.y, pb.z + 6 * U);
    }
    const bool untouched = local_record() == before;
    const bool pass = have_pair && not_vs && adv_on && vis_a_same && vis_b_diff && drawn_a && frozen_b && vis_a_left &&
                      vis_b_entered && frozen_a2 && drawn_b2 && untouched;
    std::fprintf(stderr,
                 "[advpresence] slotA=%d slotB=%d mylev=%d otherlev=%d have_pair=%d not_vs=%d adv_on=%d visA_same=%d visB_diff=%d drawnA=%d frozenB=%d visA_left=%d visB_entered=%d frozenA2=%d drawnB2=%d local_untouched=%d => %s\n",
                 a, b, mylev, otherlev, have_pair, not_vs, adv_on, vis_a_same, vis_b_diff, drawn_a, frozen_b, vis_a_left,
                 vis_b_entered, frozen_a2, drawn_b2, untouched, verdict(pass));
}

void adventure_ghost_test(int frame) {
    static bool done;
    if (!sw().ghost || done || frame != kGhostFrame) return;
    done = true;
    int slots[2];
    remote_slots(slots);
    const int ghost = slots[0];
    const bool have_ghost = ghost >= 0;
    // The test is meaningful only outside versus and with the adventure sync running, so both are
    // part of the verdict.
    const bool not_vs = game_mode() == 0, adv_on = sync_adventure();
    const LocalRecord before = local_record();
    // Read before the pose is injected, so it tells how the ghost was already being held.
    const bool held = have_ghost && marked(player_of(ghost));
    // Also true without a local player, because marked gives false for null.
    const bool local_free = !marked(player_of(local()));
    bool carried = false;
    if (have_ghost) {
        SyncBody g;
        body(ghost, &g);
        const s32 x = g.x + 4 * U, z = g.z + 4 * U;
        // Changes the facing as well as the position, so the check below proves that the whole
        // pose arrived.
        sync_inject_pose(ghost, x, g.y, z, kGhostYaw);
        adventure_follow_update();
        SyncBody after;
        carried = body(ghost, &after) && after.x == x && after.y == g.y && after.z == z && after.facing == kGhostYaw;
    }
    const bool untouched = local_record() == before;
    const bool pass = have_ghost && not_vs && adv_on && held && local_free && carried && untouched;
    std::fprintf(stderr,
                 "[advprobe] ghost_slot=%d have_ghost=%d not_vs=%d adv_on=%d ghost_held=%d local_free=%d pose_carried=%d local_untouched=%d => %s\n",
                 ghost, have_ghost, not_vs, adv_on, held, local_free, carried, untouched, verdict(pass));
}

// The baseline from frame 40, kept in a static until frame 120 so the test can tell whether the
// party member has been live in between.
struct PartyMemory {
    s32 frame[kSlots];
    s32 x[kSlots], z[kSlots];
};

void party_test(int frame) {
    static bool first_done, second_done;
    static PartyMemory memory;
    if (!sw().party) return;
    int slots[2];
    remote_slots(slots);
    const int party = slots[0], ghost = slots[1];
    if (frame == kPartyFirst && !first_done) {
        first_done = true;
        for (int s = 0; s < kSlots; ++s) {
            SyncBody b;
            body(s, &b);
            memory.frame[s] = b.frame;
            memory.x[s] = b.x;
            memory.z[s] = b.z;
        }
        if (ghost >= 0) {
            SyncBody g;
            body(ghost, &g);
            // Injects the ghost's own pose unchanged, so it is given an update without being
            // moved.
            sync_inject_pose(ghost, g.x, g.y, g.z, g.facing);
        }
        return;
    }
    if (frame != kPartySecond || second_done) return;
    second_done = true;
    const bool have_pair = party >= 0 && ghost >= 0;
    const bool not_vs = game_mode() == 0, adv_on = sync_adventure();
    const u8* flags = player_ghost_flags();
    // Gives -1 for a missing slot or flag array, which matches neither 0 nor 1, so missing data
    // cannot pass as solid or translucent.
    auto flag = [flags](int s) { return s >= 0 && flags ? int(flags[s]) : -1; };
    const bool member = have_pair && sync_is_party_member(party);
    const bool solid = have_pair && flag(party) == 0;
    const bool collides = have_pair && !marked(player_of(party));
    const bool is_ghost = have_pair && !sync_is_party_member(ghost);
    const bool translucent = have_pair && flag(ghost) == 1;
    const bool passthrough = have_pair && marked(player_of(ghost));
    const bool local_solid = flag(local()) == 0;
    const Player* me = player_of(local());
    // Stricter than not being marked: marked needs all three signs together, while here a lost
    // control flag alone is enough to fail.
    const bool interactive = me && !marked(me) && !me->mIsNoControl;
    int anim_before = 0, anim_after = 0, moved = 0;
    bool live = false;
    if (have_pair) {
        SyncBody b;
        body(party, &b);
        anim_before = memory.frame[party] >> 12;
        anim_after = b.frame >> 12;
        // The sum is taken before the shift, so half a unit on each axis, 2048 + 2048, counts as
        // 1.
        moved = (std::abs(b.x - memory.x[party]) + std::abs(b.z - memory.z[party])) >> 12;
        // Uses the unshifted positions, so a move of less than a unit counts as live even though
        // the line prints posd=0. The animation is compared in whole frames.
        live = anim_before != anim_after || b.x != memory.x[party] || b.z != memory.z[party];
    }
    const bool pass = have_pair && not_vs && adv_on && member && solid && collides && is_ghost && translucent &&
                      passthrough && local_solid && interactive && live;
    std::fprintf(stderr,
                 "[partyprobe] partyslot=%d ghostslot=%d have_pair=%d not_vs=%d adv_on=%d party_member=%d party_solid=%d party_collides=%d ghost=%d ghost_translucent=%d ghost_passthrough=%d local_solid=%d local_interactive=%d party_live=%d(anim %d->%d posd=%d) => %s\n",
                 party, ghost, have_pair, not_vs, adv_on, member, solid, collides, is_ghost, translucent, passthrough,
                 local_solid, interactive, live, anim_before, anim_after, moved, verdict(pass));
}

void diag_lines(int frame) {
    const long adv = sw().adventure_every, party = sw().party_every;
    // The test for a positive period comes first and keeps the remainder from dividing by zero. A
    // period of 60 prints at frames 0, 60 and 120.
    const bool adv_now = adv > 0 && frame % adv == 0, party_now = party > 0 && frame % party == 0;
    if (!adv_now && !party_now) return;
    const int me = local(), mylev = sync_local_level();
    const u8* flags = player_ghost_flags();
    for (int s = 0; s < kSlots; ++s) {
        const Player* p = player_of(s);
        // Slots without an actor print nothing, but one whose session is no longer live still gets
        // its line, with live=0.
        if (!p) continue;
        SyncBody b;
        body(s, &b);
        const unsigned live = session_slot_live(s) ? 1 : 0;
        // Shifted down to whole units for reading; the tests above compare the full values.
        const s32 x = p->position.x >> 12, y = p->position.y >> 12, z = p->position.z >> 12;
        if (adv_now)
            std::fprintf(stderr,
                         "[advdiag] f%d me=%d mylev=%d slot%d%s live=%u vis=%d pos=(%d,%d,%d) yaw=%d noctl=%u clsn=%u cat4=%u anim=%u cur=%d\n",
                         frame, me, mylev, s, suffix(s), live, s == me ? -1 : int(adventure_peer_in_level(s)), x, y, z,
                         int(p->rotation[1]), unsigned(p->mIsNoControl), unsigned(p->mBodyCylOn),
                         unsigned((p->mBodyCyl.kind & kMarkFlag) ? 1 : 0), unsigned(b.anim), b.frame >> 12);
        if (party_now)
            std::fprintf(stderr,
                         "[partydiag] f%d me=%d mylev=%d slot%d%s live=%u party=%d render_ghost=%d clsn_disabled=%d pos=(%d,%d,%d) anim=%d\n",
                         frame, me, mylev, s, suffix(s), live, s == me ? -1 : int(sync_is_party_member(s)),
                         flags ? int(flags[s]) : 0, int(marked(p)), x, y, z, int(b.anim));
    }
}

}  // namespace

void coop_probes(int frame) {
    // Runs before the tests, so on a frame where one of them injects a pose the lines still show
    // the state from before it.
    diag_lines(frame);
    adventure_presence_test(frame);
    adventure_ghost_test(frame);
    party_test(frame);
}
