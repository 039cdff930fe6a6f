/*
 * Walks the game's behaviour list for door actors and either prints a line for each or returns the
 * one at a given position. Both uses share one walk, which picks owners by class id and ends early
 * when the visitor returns false; door_view then rejects an owner that was not constructed and
 * copies out the fields of the others. Nothing is kept between calls.
 */
#include "diag/probes/door_probe.h"

#include <cstdio>

#include "diag/probes/probe_services.h"
#include "src/framework/fbase.h"
#include "src/framework/process_list.h"
#include "src/player/player.h"

namespace {

// Ends the walk after 4096 nodes even if the list's links form a loop.
constexpr u32 kNodeBound = 4096;
// Entry i names the record that door_state_record(i) returns, so both tables must keep the same
// order.
constexpr const char* kStateNames[kDoorStateRecords] = {
    "88a4", "88b4 idle", "88c4 message", "88d4 talk", "88e4 keydoor", "88f4 OPENING", "8904 OPENING(key)",
    "8914 boot", "8924",
};

// Division rounds toward zero: 6144 gives 1 and -6144 gives -1, where a shift by 12 would give -2.
int whole(s32 fx) { return fx / 4096; }

template <class F> void each_door(F&& visit) {
    u32 walked = 0;
    for (ProcessListNode* node = ProcessManager::BehaviorList()->head; node && walked < kNodeBound;
         node = node->next, ++walked) {
        fBase_c* owner = node->owner;
        if (owner && owner->profileId == kDoorClassId && !visit(owner)) return;
    }
}

}  // namespace

const char* door_state_name(const void* record) {
    if (!record) return "none";
    for (int i = 0; i < kDoorStateRecords; ++i)
        if (door_state_record(i) == record) return kStateNames[i];
    return "?";
}

fBase_c* door_find_nth(int n) {
    fBase_c* found = nullptr;
    int seen = 0;
    each_door([&](fBase_c* door) {
        DoorView v{};
        if (!door_view(door, nullptr, &v)) return true;
        // Counts only doors whose view succeeded, so n matches the number door_probe_print shows
        // after the # sign.
        if (seen++ == n) found = door;
        return found == nullptr;
    });
    return found;
}

void door_probe_print(int frame, const Player* player) {
    int number = 0;
    each_door([&](fBase_c* door) {
        DoorView v{};
        if (!door_view(door, player, &v)) return true;
        s32 pp[3] = {0, 0, 0};
        u16 pyaw = 0;
        const void* pstate = nullptr;
        unsigned step = 0, noctl = 0;
        if (player) {
            pp[0] = whole(player->position.x);
            pp[1] = whole(player->position.y);
            pp[2] = whole(player->position.z);
            pyaw = player->rotation[1];
            pstate = player->mCurrentState.get();
            step = player->mStep;
            noctl = player->mIsNoControl;
        }
        std::fprintf(stderr,
                     "[door] f%d #%d p1=%u pos(%d,%d,%d) yaw %04x local(%d,%d,%d) cond %d node %s | player(%d,%d,%d) yaw %04x state %p step %u nocontrol %u\n",
                     frame, number++, v.param, whole(v.pos[0]), whole(v.pos[1]), whole(v.pos[2]), v.yaw,
                     whole(v.local[0]), whole(v.local[1]), whole(v.local[2]), player ? v.condition : -1,
                     door_state_name(v.state), pp[0], pp[1], pp[2], pyaw, pstate, step, noctl);
        return true;
    });
}
