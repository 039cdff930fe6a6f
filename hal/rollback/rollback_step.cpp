// The rollback ring's once-a-frame driver: a snapshot of the round the
// transport stands at, the end of a replay that caught up, the live
// determinism check, and a rewind to the earliest contradicted round (or a
// forced one); beside it the pause at a chosen frame, the local input probe
// and the render step of the actors whose render step changes game state.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hal/online/comms_seam.h"
#include "hal/online/rollback_transport.h"
#include "hal/rollback/rollback.h"
#include "hal/rollback/rollback_internal.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "src/framework/process_list.h"

namespace {

// The id set is a bitmap of 1024 bits, 16 words of 64. A listed id of 1024 or more is dropped when
// the list is read and answers false when looked up.
constexpr u32 kActorIds = 1024;
// Actors whose render step changes game state.
constexpr u16 kReplayedRender[] = {264, 271, 329, 330, 335, 337};

struct Step {
    // Set once and not cleared here, so a rewind that brings the pause frame round again does not
    // sleep a second time.
    bool paused;
    // The highest frame a forced rewind has run at. Frames at or below it force nothing, or
    // replaying up to the same frame would rewind again without end.
    int last_forced;
    bool ids_read;
    u64 ids[kActorIds / 64];
};
Step g = {false, 0, false, {}};

// Fills the bitmap on first use, from the fixed list and then the environment; later calls return
// at once. Id 264, for example, sets bit 8 of word 4.
void read_ids() {
    if (g.ids_read) return;
    g.ids_read = true;
    for (u16 id : kReplayedRender) g.ids[id / 64] |= u64{1} << (id % 64);
    const char* v = env_get("VORNAX_ROLLBACK_REPLAY_ALSO");
    if (!v) return;
    while (*v) {
        char* end = nullptr;
        const unsigned long id = std::strtoul(v, &end, 10);
        // A character that starts no number is stepped over, so any separator works: "12,40" gives
        // 12, skips the comma, then gives 40.
        if (end == v) {
            ++v;
            continue;
        }
        if (id < kActorIds) g.ids[id / 64] |= u64{1} << (id % 64);
        v = end;
    }
}

// Frames count from 0, so a limit of 100 is reached at frame 99; a limit of 0 or less means none.
bool limit_reached(int frame, long limit) { return limit > 0 && frame + 1 >= limit; }

// Reads the low byte first, one byte at a time, so the odd offset 11 used below needs no aligned
// access.
u16 word_at(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }

void local_probe(u32 round) {
    u32 served = 0;
    const u8* record = rollback_last_served_own(&served);
    // The sample taken now is comparable only with the record of the round just before this one;
    // any other distance is not counted at all.
    if (!record || round != served + 1) return;
    RollbackLocalProbe& p = rollback_local_probe();
    ++p.served;
    CommsInputWords w{};
    comms_local_input_words(&w);
    if (w.key == word_at(record + 6) && w.head == word_at(record + 11))
        ++p.same;
    else
        ++p.mismatches;
}

void pause_at(int frame) {
    const RollbackSwitches& s = rollback_switches();
    if (g.paused || s.pause_frame < 0 || frame != s.pause_frame) return;
    g.paused = true;
    std::fprintf(stderr, "[rollback] PAUSE: sleeping %d ms at frame %d with the pump stopped\n", s.pause_ms, frame);
    sleep_ms(static_cast<unsigned>(s.pause_ms));
    ++rollback_pauses();
}

void forced_rewind(int* frame, u32 round) {
    const RollbackSwitches& s = rollback_switches();
    if (s.force_every <= 0 || *frame <= 0 || *frame % s.force_every != 0 || *frame <= g.last_forced) return;
    const u32 depth = static_cast<u32>(s.force_depth);
    // The first test keeps the unsigned subtraction from wrapping: depth 8 at round 5 is turned
    // away. The target round must also still have its snapshot.
    if (depth >= round || !rollback_slot_holds(round - depth)) return;
    // Noted before the rewind, which is handed the frame's address and may change the number.
    g.last_forced = *frame;
    rollback_rewind(round - depth, true, frame);
}

}  // namespace

bool rollback_replay_renders(u32 actor_id) {
    read_ids();
    return actor_id < kActorIds && (g.ids[actor_id / 64] >> (actor_id % 64)) & 1;
}

void rollback_replay_actor_render() {
    ProcessList* list = ProcessManager::RenderList();
    process_phase() = kPhaseRender;
    for (ProcessListNode* node = list ? list->head.get() : nullptr; node;) {
        // Read before the node is unlinked, as the walk goes on from here.
        ProcessListNode* next = node->next;
        const fBase_c* owner = node->owner.get();
        if (owner && rollback_replay_renders(owner->profileId)) {
            ProcessList one = *list;
            one.head = node;
            one.tail = node;
            // Cutting the link makes the node a list of its own, so the pass does not run on into
            // its neighbours; the link is put back straight after.
            node->next = nullptr;
            ProcessList::ForEach(&one);
            node->next = next;
        }
        node = next;
    }
    process_phase() = kPhaseIdle;
    ProcessList::ForgetCurrentNode(ProcessList::CurrentNode());
}

namespace {

int step(int frame, long frame_limit) {
    rollback_switches();
    if (!rollback_transport_active()) {
        if (rollback_ring_active()) rollback_ring_deactivate();
        if (rollback_replaying_now()) rollback_replay_end(false);
        if (limit_reached(frame, frame_limit)) rollback_summary_print();
        return frame;
    }
    if (!rollback_ring_build()) return frame;
    pause_at(frame);
    const u32 round = rollback_current_round();
    if (rollback_switches().local_probe) local_probe(round);
    // Taken before the replay test, so replayed rounds are snapshotted afresh too, and before any
    // rewind below can change the world.
    rollback_snapshot(round, frame);

    if (rollback_replaying_now()) {
        if (rollback_replaying()) return frame;
        rollback_replay_end(true);
        rollback_det_live_replay_ended(frame);
        // A replay can be under way again after the two calls above; the checks below then wait
        // for a later frame.
        if (rollback_replaying_now()) return frame;
    }
    if (rollback_det_live_step(&frame, round)) return frame;
    // A negative result means no round is contradicted. Only then is a forced rewind considered,
    // so one frame starts at most one of the two.
    const long long contradicted = rollback_find_mispredicted();
    if (contradicted >= 0)
        rollback_rewind(static_cast<u32>(contradicted), false, &frame);
    else
        forced_rewind(&frame, round);
    if (limit_reached(frame, frame_limit) && !rollback_replaying_now()) rollback_summary_print();
    return frame;
}

}  // namespace

int rollback_step(int frame, long frame_limit) {
    frame = step(frame, frame_limit);
    // Last, after any restore: the next frame's stores to the pages it keeps
    // storing to take no fault.
    if (rollback_ring_active()) rollback_world_open();
    return frame;
}
