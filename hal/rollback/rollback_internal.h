// What the rollback units share among themselves: the switches, the statistic
// type, the ring's regions and host words for the determinism checks, and the
// hooks between the ring's step, the pacing and the live check.
#pragma once

#include <cstddef>

#include "hosting/types.h"

// ---- Switches (read once, on the first step) ----

struct RollbackSwitches {
    int pause_frame = -1;  // -1: off
    int pause_ms = 0;
    int det_frame = -1;  // -1: off
    int det_span = 8;
    int force_every = 0;  // 0: off
    int force_depth = 1;
    bool local_probe = false;
    bool verbose = false;
    bool full_resim = false;
    bool actor_render = false;
    int spread = 0;
    double budget_ms = 33.0;
    bool det_skip = false;
    bool det_dump = false;
    int probe = 0;
};
const RollbackSwitches& rollback_switches();
// Tests only: the switches are read again on the next call.
void rollback_switches_reread();

// ---- Statistics ----

inline constexpr int kRollbackKeptSamples = 4096;

struct RollbackStat {
    double total = 0;
    double max = 0;
    u64 count = 0;
    int kept = 0;
    double samples[kRollbackKeptSamples];

    void add(double value);
    // Mean over the full count; p50 and p95 from the kept samples, ascending.
    double mean() const { return count ? total / static_cast<double>(count) : 0; }
    void percentiles(double* p50, double* p95) const;
};
// One statistic's line, when it has samples: the ring's summary form or the
// cost probe's.
enum RollbackStatLine { kRingLine, kProbeLine };
void rollback_stat_print(RollbackStatLine line, const char* name, const RollbackStat& stat);

// The ring's statistics the pacing prints.
enum RollbackRingStat {
    kStatSnapshot,
    kStatRestore,
    kStatEvent,
    kStatPerReplayed,
    kStatFramesPerRollback,
    kRingStats
};
RollbackStat& rollback_ring_stat(int which);

// ---- The ring, for the step and the determinism checks ----

struct RollbackRegionView {
    u8* base;
    std::size_t size;
};
int rollback_region_count();
RollbackRegionView rollback_region(int index);
// The hash of the carried host words (the tag record and word, the match-end
// block when carried).
u64 rollback_host_words_hash();
// Builds the ring once; false when it cannot be built yet.
bool rollback_ring_build();
bool rollback_ring_built();
bool rollback_ring_active();
void rollback_ring_deactivate();
// Snapshot of round `round` at frame `frame`; true when the hardware stores
// changed wholesale.
bool rollback_snapshot(u32 round, int frame);
// True while the round's slot holds it.
bool rollback_slot_holds(u32 round);
bool rollback_replaying_now();
u32 rollback_replay_from();
u32 rollback_replay_to();
// Ends a running replay; with statistics the event is timed.
void rollback_replay_end(bool statistics);
// Rewinds in this real frame, and frames replayed in it (for the "[rbf]" line).
void rollback_frame_counts_take(u64* rollbacks, u64* replayed);
// The session's start (0 when never noted).
double rollback_session_start_ms();

// ---- The slots' copies of the arena and the image (rollback_pages.cpp) ----

// Starts the kernel's tracking of written pages over both ranges; false when
// the kernel has none, and then every copy is whole.
bool rollback_world_track(u8* arena, std::size_t arena_size, u8* image, std::size_t image_size);
// Whether copies still go by written pages (a refused query ends it).
bool rollback_world_tracked();
// Brings a slot's copies up to the live ranges: only the pages written since
// the copies were last brought up (`*filled`, 0 for never: whole), then
// `*filled` is now. Returns the pages copied.
u32 rollback_world_take(u8* arena, u8* image, u64* filled);
// Puts back from a slot's copies the pages written since they were brought up
// at `filled`. Returns the pages copied.
u32 rollback_world_put(const u8* arena, const u8* image, u64 filled);

// ---- The pacing and the live check, for the step ----

// Registers the summary to run at process exit (once).
void rollback_pacing_summary_register();
// The frame loop's next frame is the closing frame of a determinism re-run.
bool rollback_det_closing_frame();
// The live path of the determinism check, from the step with the transport's
// round; true when it started a rewind (the step stops).
bool rollback_det_live_step(int* frame, u32 round);
// After a replay ended; the live check compares when it is its re-run.
void rollback_det_live_replay_ended(int frame);
// The local input probe's counts.
struct RollbackLocalProbe {
    u64 served = 0;
    u64 same = 0;
    u64 mismatches = 0;
};
RollbackLocalProbe& rollback_local_probe();
// The pause's count.
u64& rollback_pauses();
// Replays split across real frames by the budget.
u64 rollback_split_replays();
