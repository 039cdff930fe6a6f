// Synthetic player records for state sync's tests: one table of bodies per
// console, reached through the players' sync accessors; a console's records
// stand for its own player and its puppets of the others.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "hal/online/comms_seam.h"
#include "hal/online/state_sync.h"
#include "hal/online/sync_services.h"

namespace sync_test {

struct AnimSet {
    int slot;
    int anim;
    u32 flags;
    s32 speed;
    u32 frame;
};

struct World {
    SyncBody bodies[kSyncSlots] = {};
    bool present[kSyncSlots] = {};
    int anim_count = 64;
    int state_count = 78;
    std::vector<AnimSet> anims;
    std::vector<std::string> calls;
    // The contact step: its result, and what it does to the record.
    int contact_result = 1;
    std::function<void(int slot, World&)> on_contact;
    // Local level.
    int level = 0;

    SyncBody& add(int slot) {
        present[slot] = true;
        bodies[slot] = SyncBody{};
        bodies[slot].state_id = kSyncNoState;
        bodies[slot].has_anim = true;
        bodies[slot].anim_speed = 4096;
        bodies[slot].unique_id = 100u + static_cast<u32>(slot);
        return bodies[slot];
    }
};

// The world the accessors answer from (null: no records).
extern World* g_world;

// A recording transport: what was sent, what waits to be received.
struct Recorder {
    int slot = 1;
    int link = kLinkChild;
    int players = 2;
    u32 version = 2;
    bool has_aux = true;
    std::vector<std::vector<u8>> sent;
    std::vector<std::vector<u8>> inbox;
};
extern Recorder g_rec;
// The comms table over g_rec, as it is when the table is made.
CommsTransport recorder_table();

}  // namespace sync_test
