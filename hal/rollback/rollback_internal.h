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

// ---- The arena and the image by the bytes written (rollback_pages.cpp) ----

// Starts the kernel's tracking of written pages over both ranges and takes
// their shadow (the ranges as of now); false when the kernel has none (then
// the ring copies both whole into every slot).
bool rollback_world_track(u8* arena, std::size_t arena_size, u8* image, std::size_t image_size);
// Whether the ring keeps the two ranges by undo logs (once tracked, for the
// life of the process: a refused query makes every look compare whole).
bool rollback_world_tracked();
// The bytes the shadows take.
std::size_t rollback_world_bytes();
// A snapshot into slot `slot`: the lines changed since the last look, as
// they were, into the slot's undo log (after what it holds, with `append`:
// the same round taken again), the shadow brought up. Returns the pages that
// changed.
u32 rollback_world_take(int slot, bool append);
// The first step of a restore: the lines written since the last look put
// back from the shadow, and the pages the frames keep storing to left
// writable for the undo logs. Returns the pages written back.
u32 rollback_world_revert();
// Leaves the pages the frames keep storing to writable until the next look,
// so that the frame's stores to them take no fault (the ring's step does this
// last, after any restore).
void rollback_world_open();
// Puts back, into the ranges and the shadow, what the snapshot in slot
// `slot` changed (its undo log, last line first). Returns the pages written.
u32 rollback_world_undo(int slot);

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
