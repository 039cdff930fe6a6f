// host/frame/stats: the frame statistics the host collects once per video
// frame (stage stopwatch, tick and picture rates, processor use, graphics
// timing), the statistics overlay drawn over the picture (F3), the sample of
// the performance log and the present benchmark of the window self-test.
// Calls the platform layer, host/settings, host/frame (pacer, world render),
// the presentation (render/present), diag/perf and, through stats_services.h,
// the front end's menu font, the process lists, the slot traps and the versus
// rules.
//
// Start: none (the samplers take their references on their first call). Stop:
// none. No registers are hooked. State: process-wide statics of
// frame_stats.cpp, main thread only.
#pragma once

#include "hosting/types.h"

constexpr int kStageSlots = 6;  // 0 input and tick, 1 camera, 2 submit, 3 raster, 4 blit, 5 frame

// What the overlay shows (frame_stats_fill).
struct FrameStatsRecord {
    double ticks_per_second = 0;
    double pictures_per_second = 0;
    int tick_rate = 30;
    int frame_rate = 0;          // the target, 0: native
    bool extra_shown = false;
    double cpu_percent = 0;
    int gpu_mode = 0;            // 0 off, 1 on, 2 the software device
    bool renderer_gpu = false;   // the 3D renderer's card path is active (readback applies)
    double gpu_ms = 0, gpu_percent = 0, readback_ms = 0;
    bool gpu_valid = false;
    u64 dropped = 0;
    double dropped_share = 0;    // 0..1
    int triangles = 0;
    int actors = 0;
    unsigned long ram_kib = 0;
    void* player = nullptr;
    const char* camera_mode = "";
    bool paused = false;
    double stage_average[kStageSlots] = {};
};

// The performance counter in milliseconds.
double stage_time_ms();
// Closes stage slot `slot` started at `start_ms`: its last duration and its
// average (average += 0.1 x (duration - average)).
void stage_time_record(int slot, double start_ms);
double stage_time_average(int slot);
double stage_time_last(int slot);

// The samplers: each refreshes at most every 0.5 s.
void frame_stats_rates();
void frame_stats_cpu();
void frame_stats_gpu();
// Counts one tick of a scene run between levels (the star select's): the
// loop's own frame count stands still meanwhile.
void frame_stats_count_scene_tick();
// Counts one picture handed over.
void frame_stats_count_picture();
u64 frame_stats_pictures();

// Fills the process's record with the camera mode's name and returns it.
FrameStatsRecord* frame_stats_fill(const char* camera_mode);
// Draws the overlay of the record onto a picture (pixels with their row length
// `stride`; the picture's height is the current picture height).
void stats_overlay_draw(u32* picture, int stride, const FrameStatsRecord* record);
// The same onto a picture of a given height, for callers with their own.
void stats_overlay_draw_sized(u32* picture, int stride, int width, int height, const FrameStatsRecord* record);
// The overlay's lines and colours for a record (at most 12), as drawn.
struct OverlayLine {
    char text[96];
    u32 colour;
};
int stats_overlay_lines(const FrameStatsRecord* record, OverlayLine* lines, int max_lines);

// One sample for the performance log when it is open (scene_run: the level
// field holds the complement of the scene number).
void perf_log_sample(int scene_run);

// VORNAX_PRESENT_BENCH (the blit count; below 1 gives 60): times the software
// path's nearest and smooth stretches of the picture (rows of 1368, the current
// picture size) into a buffer of the window's client size and writes each
// result as "ambrel_present_coloroncolor.bmp" / "ambrel_present_halftone.bmp".
void present_bench(const u32* picture);

// Test hook: forgets every figure.
void frame_stats_reset_for_test();
