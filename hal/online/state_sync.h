// State sync: each console sends a snapshot of its own player's body over the
// transport's auxiliary channel and corrects only the puppets of the other
// slots from what it hears. Beside it the adventure follow of remote bodies,
// the party questions, the combat hand-over of hits on remote players and the
// versus state-hash line.
//
// Start: the switches are read on first use; `sync_session_check` (from the
// session conductor) decides whether sync is active. Per frame:
// `sync_frame`, then `adventure_follow_update`. Registers: none. State: host
// memory of the process (one `SyncEnd`), never inside the console image: it
// follows peers, not the game, and a restore must not rewind it. The
// state-hash frame counter is the one word the rollback ring saves and puts
// back (`state_hash_frame_get`/`state_hash_frame_set`). Main thread only.
#pragma once

#include <functional>

#include "hosting/types.h"

inline constexpr int kSyncBodyBytes = 248;
inline constexpr int kSyncEntryBytes = 232;
inline constexpr int kSyncPingBytes = 12;
inline constexpr u32 kSyncVersion = 5;
inline constexpr int kSyncSlots = 16;
inline constexpr int kSyncCombatSlots = 7;
inline constexpr u32 kSyncAttackFlagMask = 0x27FE0;
inline constexpr u32 kSyncNoState = 0xFFFF;
inline constexpr int kSyncDelayQueue = 32;
inline constexpr int kSyncMaxHealth = 2176;
// Round trips past this many milliseconds are refused.
inline constexpr s32 kSyncLongestRoundTrip = 60000;

struct SyncStats {
    u64 sent, recvd, dropped, applied, lerps, snaps;
    s32 worst_err;
    u64 pings, pongs;
    s32 rtt_last, rtt_avg;
    u64 own_claims, local_writes, evsends, reseeds;
    s32 phase_worst;
    u64 error_sum, error_count;
    u64 gated, pose_held;
    // Peer entries naming a character, animation or state outside the
    // game's tables: dropped before anything of them is used.
    u64 refused;
};

struct SyncConfig {
    bool on = false;  // VORNAX_SYNC (or co-op adventure)
    int hz = 30, lerp = 25, snap = 60;
    bool report = false, force_v1 = false;
    int drop = 0, delay_ms = 0;
    bool no_events = false;
    int phase = 8;
    bool no_dr = false, perf_probe = false, combat_probe = false;
    // Party and adventure follow.
    bool party_all = false, party_listed = false;
    u32 party_bits = 0;
    int follow = 40, follow_diag = 0;
};
using SyncEnvLookup = std::function<const char*(const char* name)>;
// Reads the switches through `env` (the process's environment in the
// program); `adventure` stands for the co-op adventure setting.
SyncConfig sync_config_read(const SyncEnvLookup& env, bool adventure);

// ---- Per frame and session ----
void sync_session_check();
void sync_frame();
void sync_receive_message(const u8* buffer, int length);
void sync_print_stats(const char* tag);
void sync_get_stats(SyncStats* out);
bool sync_active();

// ---- Applying remote state ----
void sync_apply_message(const u8* message, int length);
void adventure_follow_update();
bool sync_is_party_member(int slot);
bool adventure_peer_in_level(int slot);
void sync_inject_pose(int slot, s32 x, s32 y, s32 z, u16 facing);
void sync_inject_pose_level(int slot, s32 x, s32 y, s32 z, u16 facing, int level);
// The contact hook of the player's contact step: 0 lets the step go on, 1
// ends it.
int sync_record_hit(int victim, int attacker, u32 contact_flags);

// ---- Versus state hash ----
void state_hash_frame();
u32 state_hash_frame_get();
void state_hash_frame_set(u32 frame);

// ---- One end's state ----
// The whole of one console's sync state. The program has one; tests that
// run two ends in one process keep one per end and switch between them.
struct SyncEnd;
SyncEnd* sync_end_create();
void sync_end_destroy(SyncEnd* end);
// Makes `end` the one the calls above work on (null: the process's own);
// returns the previous one.
SyncEnd* sync_end_use(SyncEnd* end);
// Tests only: the current end with `config` in place of the switches and
// `clock` (milliseconds) in place of the process clock.
void sync_end_configure(const SyncConfig& config, u32 (*clock)());
// Tests only: state-hash switches read again on the next call, counter 0.
void state_hash_reset_for_tests();
