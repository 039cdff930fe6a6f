// diag/perf: the performance trace and the performance log. Calls the platform
// layer, host/settings and the report pieces of diag/faults.
//
// The performance trace, armed by VORNAX_PERF_TRACE: level 1 charges the time
// between stage marks to 19 named stages and keeps a record per frame (at most
// 40,000), written at exit to `perf_frames.tsv` in the current folder with a
// median / 95th percentile / mean summary per stage on standard error. Level 2
// and above also samples the main thread's program counter once a millisecond
// (a timer signal, SIGPROF, aimed at that thread) into `perf_samples.bin`, with
// `perf_threads.tsv` and `perf_modules.tsv` beside it. Without the variable
// every entry returns at once.
//
// Start: `perf_trace_arm` (start-up step 3). Stop: `perf_frames_write`, an exit
// handler registered by the arming. Signals: SIGPROF (level 2). State: the
// stopwatch, the frame table and the sample buffer in perf_trace.cpp, allocated
// once when armed.
#pragma once

#include <cstdint>

// perf_trace_level, perf_stage_push and perf_stage_pop are declared with motion
// smoothing, their caller below.
#include "render/smoothmotion/smoothmotion_services.h"

constexpr int kPerfStages = 19;
// The stage names, in stage order (the stage number is the index).
extern const char* const kPerfStageNames[kPerfStages];

// Arms the trace at start-up when the level is above 0 and prints its line.
void perf_trace_arm();
// Milliseconds since the process was created (0 when not later); -1 when the
// system does not tell.
double process_age_ms();
// A named milestone with memory and processor figures (only while armed).
void perf_trace_milestone(const char* label);

// Charges the time since the last mark to the running stage and makes `stage`
// the running one.
void perf_stage_mark(int stage);
// The running stage.
int perf_stage_running();

// Closes the open frame and opens one of `kind` (0 level frame, 1 scene frame;
// for scene frames `level` is the complement of the scene index).
void perf_frame_begin(int kind, int level);
// Charges the running stage up to `now_ns` (monotonic) and stores the open
// frame's record.
void perf_frame_close(std::uint64_t now_ns);
// The frame loop's per-frame mark: a level frame of `level`.
void perf_frame_mark(int level, int frame);

// The exit writer: the frame table, its summary and the sampler's files.
void perf_frames_write();

// One stored frame.
struct PerfFrameRecord {
    float stage_ms[kPerfStages];
    float wall_ms;
    std::int32_t level;
    std::int8_t kind;
};
// One sample of `perf_samples.bin` (40 bytes, little-endian): the program
// counter, the first three return addresses of the program's code found on the
// stack when the counter lay outside it (0 where fewer), the thread's index in
// `perf_threads.tsv`, the running stage's low byte and the frame number's low
// 16 bits.
struct PerfSample {
    std::uint64_t pc;
    std::uint64_t callers[3];
    std::uint8_t thread;
    std::uint8_t stage;
    std::uint16_t frame;
    std::uint32_t reserved;
};
static_assert(sizeof(PerfSample) == 40);

// For reports and tests: how many frames were counted, how many samples taken.
long perf_frames_counted();
long perf_samples_taken();
