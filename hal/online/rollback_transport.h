// What the rollback ring and the frame loop ask of the UDP transport in
// NetMode rollback: whether rounds are being served with guesses, the round
// the transport stands at, the earliest round a late block contradicted, the
// rewind that replays from there, and the transport's counters.
//
// Every query answers for the process's transport (comms_config.h) and gives
// idle answers while none is installed.
#pragma once

#include "hosting/types.h"

struct RollbackStats {
    u64 predicted;            // blocks served as guesses
    u64 correct;              // guesses the real block confirmed
    u64 mispredicted_rounds;  // rounds the scan handed back for a rewind
    u64 rewinds;
    u64 replayed;             // rounds served again during a replay
    u64 stalled_calls;
    u64 stall_events;
    u64 dropped_slots;        // slots retired for their lateness
    u32 ring_misses;          // a rewind or replay found its round gone
};

// NetMode is rollback.
bool rollback_mode();
// Rollback mode, open, and linked as parent or child.
bool rollback_transport_active();
// A replay is running on a linked transport.
bool rollback_replaying();
u32 rollback_current_round();
// The earliest round to rewind to, or -1 when nothing was contradicted.
long long rollback_find_mispredicted();
// True when the replay from `round` started; false (the session left, with
// its line) when the ring no longer holds a round it needs.
bool rollback_rewind_to(u32 round);
// Marks the coming replay as one that serves exactly what was served before.
void rollback_set_determinism_replay(bool on);
// Stops guessing until every open round is confirmed (null reason: "flush").
void rollback_suspend_guessing(const char* reason);
// Leaves the session (null reason: "asked to").
void rollback_leave_request(const char* reason);
// The local record of the last served round and that round; null when none.
const u8* rollback_last_served_own(u32* round);
void rollback_stats_get(RollbackStats* out);
