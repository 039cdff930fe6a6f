// The performance log, kept beside the play log: "perf-<id>.jsonl" in the play
// log's folder ("playlog" of the current folder when forced without one), one JSON record a line: the machine once (header), the
// boot times once (boot), the averages of the frames of every 5 seconds
// (sample), and at the end either "cap" (after VORNAX_PERFLOG_CAP_SECONDS,
// default four hours) or "end". VORNAX_NO_PERFLOG turns it off;
// VORNAX_PERFLOG_FORCE makes one even without a play log.
//
// Start: `playlog_open` (start-up, right after the play log). Stop:
// `playlog_write_end`, an exit handler registered by the opening. State: the
// log's file and window accumulators in perflog.cpp (main thread only).
#pragma once

#include <cstdint>
#include <cstdio>

// One frame's figures, filled by the frame loop.
struct PerflogFrameSample {
    double frame_ms;
    double input_ms, camera_ms, submit_ms, raster_ms, blit_ms;
    double fps, tick_rate;
    double cpu_pct;
    std::int32_t gpu_on;
    double gpu_ms_per_tick, gpu_pct, gpu_read_ms;
    std::int32_t detail;  // the fields below were gathered this frame
    std::int32_t level;   // the level, or the complement of the scene index
    std::int32_t tris, actors, mem_kb, window_w, window_h;
    std::uint64_t dropped;
};

// Called by start-up right after the play log was opened (with its path) or was
// not opened (with nullptr).
void playlog_open(const char* play_log_path);
// Open, not capped and not ended.
bool playlog_active();
// Asked before the frame's costly fields are filled.
int playlog_detail_due();
// The per-frame feed.
void playlog_frame(const PerflogFrameSample* sample);
// The exit handler: the end record, then the file is closed.
void playlog_write_end();

// Start-up brackets the front end (the host menu) with these: the time it
// held the process is left out of the boot record's times.
void playlog_front_end_begins();
void playlog_front_end_ends();

// The log's clock in milliseconds (the monotonic clock unless a test sets
// another; null sets it back).
void playlog_clock_set(double (*now_ms)());

// The log's path while it is open, else empty (for reports and tests).
const char* playlog_perf_path();

// JSON field writers: a comma, the key in quotes, a colon, the value.
void playlog_put_number(std::FILE* f, const char* name, double value);
void playlog_put_string(std::FILE* f, const char* name, const char* text);

// The machine's facts for the header.
struct PerflogHardware {
    char cpu_name[64];
    int cpu_cores;
    long long ram_mb;
    char gpu_name[128];
    long long gpu_vram_mb;
    unsigned gpu_vendor, gpu_device;
    char gpu_driver[64];
    char os_version[96];
    int on_battery;
    int display_w, display_h, display_hz;
    double query_ms;
};
void playlog_query_hardware(PerflogHardware& out);
// The GPU's facts: vendor and device id and video memory from the first card
// under drm_root (the kernel's /sys/class/drm) that has a PCI identity, the
// name from the presentation device; the driver version stays empty, since no
// driver here reports one in the four-part form.
void playlog_query_gpu(PerflogHardware& out, const char* drm_root);
