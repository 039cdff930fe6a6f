// One console's state-sync state, shared by the send and receive side
// (state_sync.cpp) and the apply side (sync_apply.cpp).
#pragma once

#include "hal/online/state_sync.h"
#include "hal/online/sync_services.h"

struct SyncAttack {
    u32 sequence;  // 0: none
    u32 flags;
    s32 x, y, z;
};

struct SyncFollow {
    bool valid, teleport, has_anim;
    s32 x, y, z;
    u16 facing;
    s32 vx, vz;
    int level;
    u32 arrived;
    u16 anim;
    s32 frame;
};

struct SyncPeer {
    bool seen;
    u32 sequence;
    bool anim_known;
    u16 anim;
    s32 longest;   // the longest frame seen in this animation
    bool traced;
    u16 traced_anim;
    bool has_follow;
    SyncFollow follow;
};

struct SyncQueued {
    u32 due;
    int length;
    u8 data[256];
};

struct SyncEnd {
    bool loaded = false;
    SyncConfig cfg;
    u32 (*clock)() = nullptr;

    bool active = false;
    bool refusal_said = false;
    bool gated = false;
    u64 gated_run = 0;

    // Sender.
    u32 frame_counter = 0;
    int budget = 4;
    bool have_prev = false;
    s32 prev[3] = {};
    s32 vel[3] = {};
    bool teleport_pending = false;
    bool have_last_anim = false;
    u16 last_anim = 0;
    bool last_grounded = false;
    bool pinged = false;
    u32 last_ping = 0;

    // Receiver.
    SyncQueued queue[kSyncDelayQueue] = {};
    int queue_head = 0, queue_count = 0;
    u32 drop_state = 0x12345678;
    bool version_said = false;
    bool local_write_said = false;

    SyncPeer peers[kSyncSlots] = {};
    SyncAttack attacks[kSyncCombatSlots] = {};  // toward victim slots
    u32 acks[kSyncCombatSlots] = {};           // last applied per attacker slot
    u32 attack_counter = 0;
    bool applying_hit = false;
    bool probe_contact = false;
    u32 inject_sequence = 0;
    u64 follow_frames = 0;

    SyncStats stats = {};
};

SyncEnd& sync_end();
// Loads the switches on first use.
const SyncConfig& sync_cfg();
u32 sync_now();
// The local slot of the installed transport (-1 without one).
int sync_local_slot();
bool sync_adventure();
// The message of the own body into `out` (248 bytes); false without a body.
bool sync_build_body(int slot, bool teleport, u8* out);
void sync_apply_anim(int slot, const SyncBody& body, u16 anim, u32 flags, s32 speed, s32 frame, u32 state_id);
void sync_apply_hit(int attacker, int victim, const u8* entry, int level);
void sync_combat_probe();
s16* sync_versus_health(int slot);
int sync_local_level();
// Display frames per game frame.
int sync_tick_divider();
