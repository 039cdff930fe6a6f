// hal/rollback: the rollback ring that snapshots the world every frame of a
// rollback session and rewinds it when the transport reports a contradicted
// guess, the pacing and statistics around it, and the determinism checks and
// cost probe. Calls the savestate copies, the console's write-tracked regions,
// the UDP transport's rollback queries and, through rollback_services.h, the
// carried host words of their owners.
//
// Start: the first rollback_frame in rollback mode builds the ring (every slot
// allocated once). Stop: never; the memory stays for the process and the
// summary runs at exit. Registers: none. State: host statics of this folder
// (the slots, the region shadows, the arena and image shadows with the
// slots' undo logs of their lines, the switches and the statistics); what a
// restore puts back is the world itself.
#pragma once

#include <cstddef>

#include "hosting/types.h"

inline constexpr int kRollbackSlots = 12;
inline constexpr int kRollbackLogPages = 640;
inline constexpr std::size_t kRollbackPageBytes = 4096;
inline constexpr int kRollbackRegions = 3;
inline constexpr int kRollbackTagBytes = 64;
inline constexpr int kRollbackMatchEndWords = 41;

// ---- The frame loop's calls ----

// At the end of every frame, replayed ones included, after the sound drain.
// Returns the frame counter, which a rewind sets back.
int rollback_frame(int frame, long frame_limit);
// The ring's driver; rollback_frame times it.
int rollback_step(int frame, long frame_limit);
// 1 while a replay runs.
int rollback_is_replaying();
// 1 when the current replayed frame is neither rasterised nor presented.
int rollback_replay_skips_render();
// 1 when the frame loop runs rollback_replay_actor_render instead of the
// render list.
int rollback_replay_selected_render();
// The render step of the replayed-render actors only, in render-list order.
void rollback_replay_actor_render();
// Whether an actor id's render step runs during a replay.
bool rollback_replay_renders(u32 actor_id);

// ---- Pacing (the frame loop's marks) ----

void rollback_mark_frame_start();
void rollback_mark_presented();
void rollback_add_sound_drain(double ms);
// Stages 0..7 of replayed frames.
void rollback_add_replay_stage(int stage, double ms);
// 1 when the frame just finished was a replayed frame that was presented.
int rollback_replay_presents();

// ---- The ring ----

// Invalidates every slot and restarts the hardware tracking; a reason is logged.
void rollback_flush(const char* reason);
// Puts the world of round `round` back; false when the ring does not hold it.
// Made right after a snapshot, as the step makes it: the hardware stores are
// those of the latest snapshot.
bool rollback_restore(u32 round);
// Restores `round` and has the transport replay from it; on success *frame is
// the frame number of the snapshot.
bool rollback_rewind(u32 round, bool determinism, int* frame);
// The host-wide word raised while a replay runs (the course hooks and the tag
// mode read it).
u32& rollback_replay_word();

// What the ring has counted since the process started.
struct RollbackRingCounters {
    u64 snapshots, rollbacks, frames_replayed, flushes, unrecoverable, hw_pages_logged, hw_pages_restored;
    u32 max_depth;
    bool built, active, write_watched;
    int regions;
    // The arena's and the image's pages the snapshots and the restores copied;
    // whether they go by the pages written (else every copy is whole).
    u64 world_pages_taken, world_pages_put;
    bool world_by_pages;
};
RollbackRingCounters rollback_ring_counters();
// The ring's slot memory in bytes (0 before the build).
std::size_t rollback_ring_bytes();
// The pages the last restore applied.
u32 rollback_last_restore_pages();
// The summary: once per process, at exit or at a scene run's frame limit.
void rollback_summary_print();

// ---- Determinism checks and the cost probe ----

// After rollback_frame at the end of every frame: the savestate-path check and
// the probe's summary. Returns the frame counter, which the check sets back.
int rollback_det_step(int frame, long frame_limit);
// 1 during a savestate-path re-run under VORNAX_ROLLBACK_DET_SKIP.
int rollback_det_rerun_skips_render();
int rollback_probe_level();
// Probe stages 0..14; the frame loop's six stage slots (input and tick,
// camera, submit, raster, blit, frame) are stages 5..10.
inline constexpr int kRollbackProbeFrameStages = 5;
void rollback_probe_add(int stage, double ms);
double rollback_now_ms();
// The probe stages of spans inside the frame's tick and render.
enum RollbackProbeSpanStage {
    kProbeActorTick,         // the process lists' passes 4, 2 and 3
    kProbeStageAnimations,   // the Stage's texture animation
    kProbeParticles,         // the particles' step and submission
    kProbeCylinderPass,      // the hit-cylinder pass
    kProbeActorScenePass,    // the scene tree's pass
};
// Times its own life into a probe stage while the probe is on.
class RollbackProbeSpan {
public:
    explicit RollbackProbeSpan(RollbackProbeSpanStage stage)
        : stage_(stage), start_(rollback_probe_level() > 0 ? rollback_now_ms() : -1.0) {}
    ~RollbackProbeSpan() {
        if (start_ >= 0) rollback_probe_add(stage_, rollback_now_ms() - start_);
    }
    RollbackProbeSpan(const RollbackProbeSpan&) = delete;
    RollbackProbeSpan& operator=(const RollbackProbeSpan&) = delete;

private:
    int stage_;
    double start_;
};
// The world hash of a byte range.
u64 rollback_hash(const void* bytes, std::size_t size);
