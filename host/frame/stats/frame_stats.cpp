// The frame statistics: the stage stopwatch, the tick and picture rates, the
// processor use, the graphics timing and the record the overlay shows.
#include <cstdio>
#include <cstring>

#include "hal/boot/cartridge_main.h"
#include "hal/rollback/rollback.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/frame_pump.h"
#include "host/frame/pacer.h"
#include "host/frame/stats/frame_stats.h"
#include "host/frame/stats/stats_services.h"
#include "host/settings/env_switch.h"
#include "platform/clock.h"
#include "platform/process_info.h"
#include "render/present/present.h"
#include "render/gx/frame_triangle.h"

namespace {

// Keeps the running timing figures in one static Stats and copies them into a FrameStatsRecord on
// request. Stage durations, scene ticks and pictures are noted as they happen, while the rates,
// processor and graphics samplers compare running totals with a stored baseline and publish new
// figures when their own time window is due. The first call of a sampler stores the baseline and
// publishes nothing. frame_stats_fill does not run the samplers, so it shows whatever they last
// published.
constexpr double kRefreshSeconds = 0.5;
// In milliseconds; multiplied by the pace divider it is the time one tick may take, 33.3 ms at a
// divider of 2.
constexpr double kVideoFrame = 16.65;
constexpr int kRamEvery = 30;
constexpr int kActorWalkLimit = 4096;

struct Window {
    bool started = false;
    u64 ns = 0;
};

// True (and the window renewed) once 0.5 s passed since the last refresh; the
// first call only starts the window.
bool window_due(Window& w, double* seconds) {
    const u64 now = monotonic_ns();
    if (!w.started) {
        w.started = true;
        w.ns = now;
        return false;
    }
    const double s = static_cast<double>(now - w.ns) / 1e9;
    if (s < kRefreshSeconds) return false;
    w.ns = now;
    *seconds = s;
    return true;
}

// Each window sits beside the totals read at its last refresh and the results computed from them,
// which stay on show until the next refresh.
struct Stats {
    double last[kStageSlots] = {};
    double average[kStageSlots] = {};

    Window rates_window;
    s32 rates_frame = 0;
    u64 rates_pictures = 0;
    s32 scene_ticks = 0;  // frame_stats_count_scene_tick
    double ticks_per_second = 0, pictures_per_second = 0;
    bool extra_shown = false;

    Window cpu_window;
    u64 cpu_time = 0;
    double cpu_percent = 0;

    Window gpu_window;
    s32 gpu_frame = 0;
    double gpu_total = 0, gpu_read = 0;
    u64 gpu_measured = 0, gpu_dropped = 0;
    double gpu_ms = 0, gpu_percent = 0, readback_ms = 0, dropped_share = 0;
    u64 dropped = 0;
    bool gpu_valid = false;
    // VORNAX_OVERLAY_TRACE: per-tick graphics milliseconds over the samples.
    int trace_samples = 0;
    double trace_min = 0, trace_max = 0, trace_sum = 0;

    int fills = 0;
    unsigned long ram_kib = 0;
    FrameStatsRecord record;
};
Stats& stats() {
    static Stats s;
    return s;
}

u64 cpu_time_100ns() {
    u64 user = 0, kernel = 0;
    return process_cpu_times(&user, &kernel) ? user + kernel : 0;
}

}  // namespace

double stage_time_ms() { return static_cast<double>(monotonic_ns()) / 1e6; }

// `start_ms` must come from stage_time_ms, as the duration is a difference on that clock. A slot
// outside the table is ignored.
void stage_time_record(int slot, double start_ms) {
    if (slot < 0 || slot >= kStageSlots) return;
    Stats& s = stats();
    const double duration = stage_time_ms() - start_ms;
    s.last[slot] = duration;
    // The average starts at 0 and climbs towards the true value: with steady 10 ms stages it reads
    // 1.0, then 1.9, then 2.71.
    s.average[slot] += 0.1 * (duration - s.average[slot]);
    // The rollback cost probe's frame stages follow the slots in order.
    if (rollback_probe_level() > 0) rollback_probe_add(kRollbackProbeFrameStages + slot, duration);
}
double stage_time_average(int slot) { return slot >= 0 && slot < kStageSlots ? stats().average[slot] : 0.0; }
double stage_time_last(int slot) { return slot >= 0 && slot < kStageSlots ? stats().last[slot] : 0.0; }

void frame_stats_count_scene_tick() { ++stats().scene_ticks; }

void frame_stats_rates() {
    Stats& s = stats();
    const bool first = !s.rates_window.started;
    double seconds = 0;
    if (first) {
        window_due(s.rates_window, &seconds);
        s.rates_frame = host_frame_count() + s.scene_ticks;
        s.rates_pictures = frame_stats_pictures();
        return;
    }
    // The loop's count and the scene ticks are added, so the sum keeps rising while a scene run
    // holds the loop's own count still.
    const s32 frame = host_frame_count() + s.scene_ticks;
    if (frame < s.rates_frame) {
        // A new loop counts its frames from 0 (the level after a scene run):
        // the window starts again from there, as no tick went backwards.
        s.rates_frame = frame;
        s.rates_pictures = frame_stats_pictures();
        // Clearing the flag makes window_due take its first-call path, which moves the start to
        // now. The rates published before stay on show until the new window is due.
        s.rates_window.started = false;
        window_due(s.rates_window, &seconds);
        return;
    }
    if (!window_due(s.rates_window, &seconds)) return;
    s.ticks_per_second = (frame - s.rates_frame) / seconds;
    const u64 pictures = frame_stats_pictures();
    s.pictures_per_second = static_cast<double>(pictures - s.rates_pictures) / seconds;
    s.extra_shown = process_pacer().take_extra_shown();
    s.rates_frame = frame;
    s.rates_pictures = frame_stats_pictures();
}

void frame_stats_cpu() {
    Stats& s = stats();
    double seconds = 0;
    if (!s.cpu_window.started) {
        window_due(s.cpu_window, &seconds);
        s.cpu_time = cpu_time_100ns();
        return;
    }
    if (!window_due(s.cpu_window, &seconds)) return;
    const u64 now = cpu_time_100ns();
    // The times are in units of 100 ns, hence 1e-7 for seconds. Dividing by the processor count
    // makes 100 % mean all processors busy: 1 s of processor time within 0.5 s on 8 processors
    // gives 25 %.
    s.cpu_percent = static_cast<double>(now - s.cpu_time) * 1e-7 / (processor_count() * seconds) * 100.0;
    s.cpu_time = now;
}

void frame_stats_gpu() {
    Stats& s = stats();
    double seconds = 0;
    // Span 0 is the 3D renderer's card pass with its read-back, span 1 the
    // presentation.
    double total = 0, span0 = 0, span1 = 0;
    u64 measured = 0, dropped = 0;
    const bool up = gpu_timer_totals(&total, &span0, &span1, &measured, &dropped) && present_gpu_active();
    if (!s.gpu_window.started) {
        window_due(s.gpu_window, &seconds);
        s.gpu_frame = host_frame_count();
        s.gpu_total = total;
        s.gpu_read = span0;
        s.gpu_measured = measured;
        s.gpu_dropped = dropped;
        return;
    }
    if (!window_due(s.gpu_window, &seconds)) return;
    const s32 frame = host_frame_count();
    const int ticks = frame - s.gpu_frame;
    const u64 pictures = measured - s.gpu_measured;
    const u64 lost = dropped - s.gpu_dropped;
    // Both counts must have advanced, which also keeps the divisions below away from zero.
    // Otherwise the old figures stay in place but are marked invalid.
    s.gpu_valid = up && ticks > 0 && pictures > 0;
    if (s.gpu_valid) {
        s.gpu_ms = (total - s.gpu_total) / ticks;
        s.readback_ms = (span0 - s.gpu_read) / ticks;
        // The share of one tick's time: 3.33 ms per tick at a divider of 2 is 10 %.
        s.gpu_percent = s.gpu_ms / (pace_divider() * kVideoFrame) * 100.0;
        s.dropped = lost;
        // Lost pictures as a part of measured and lost together: 95 measured and 5 lost give 0.05.
        s.dropped_share = static_cast<double>(lost) / static_cast<double>(pictures + lost);
        static const bool trace = switch_present("VORNAX_OVERLAY_TRACE");
        if (trace) {
            std::fprintf(stderr, "[overlay] gpu %6.3fms %3.0f%% readback %6.3fms ticks %3d pictures %llu dropped %llu\n",
                         s.gpu_ms, s.gpu_percent, s.readback_ms, ticks, static_cast<unsigned long long>(pictures),
                         static_cast<unsigned long long>(lost));
            if (s.trace_samples == 0 || s.gpu_ms < s.trace_min) s.trace_min = s.gpu_ms;
            if (s.trace_samples == 0 || s.gpu_ms > s.trace_max) s.trace_max = s.gpu_ms;
            s.trace_sum += s.gpu_ms;
            // Reports on every tenth valid sample; the extremes and the mean cover all samples so
            // far, not the last ten.
            if (++s.trace_samples % 10 == 0)
                std::fprintf(stderr,
                             "[overlay] gpu over %d sample(s): min %6.3f max %6.3f mean %6.3f ms per tick, dropped %llu of %llu pictures\n",
                             s.trace_samples, s.trace_min, s.trace_max, s.trace_sum / s.trace_samples,
                             static_cast<unsigned long long>(dropped), static_cast<unsigned long long>(measured + dropped));
        }
    }
    // The baselines move on even after an invalid window, so the next one measures its own span
    // alone.
    s.gpu_frame = frame;
    s.gpu_total = total;
    s.gpu_read = span0;
    s.gpu_measured = measured;
    s.gpu_dropped = dropped;
}

// Returns the one shared record, which the next call overwrites. The player and paused fields are
// not set here and keep what was last put in them.
FrameStatsRecord* frame_stats_fill(const char* camera_mode) {
    Stats& s = stats();
    FrameStatsRecord& r = s.record;
    const int divider = pace_divider();
    r.ticks_per_second = s.ticks_per_second;
    r.pictures_per_second = s.pictures_per_second;
    r.tick_rate = divider > 0 ? 60 / divider : 30;
    r.frame_rate = frame_rate_target();
    r.extra_shown = s.extra_shown;
    r.cpu_percent = s.cpu_percent;
    r.gpu_mode = present_gpu_active() ? (present_device_is_warp() ? 2 : 1) : 0;
    r.renderer_gpu = r.gpu_mode != 0 && renderer_gpu_active();
    r.gpu_ms = s.gpu_ms;
    r.gpu_percent = s.gpu_percent;
    r.readback_ms = s.readback_ms;
    r.gpu_valid = s.gpu_valid;
    r.dropped = s.dropped;
    r.dropped_share = s.dropped_share;
    int triangles = 0;
    raster_frame_triangles(&triangles);
    r.triangles = triangles;
    r.actors = process_list_live_count(kActorWalkLimit);
    // The memory size is read on the first fill and then on every thirtieth; the fills between
    // reuse the stored value.
    if (s.fills++ % kRamEvery == 0) s.ram_kib = working_set_kib();
    r.ram_kib = s.ram_kib;
    // Only the pointer is kept, so the name must outlive the record's use; a null becomes an empty
    // string.
    r.camera_mode = camera_mode ? camera_mode : "";
    for (int i = 0; i < kStageSlots; ++i) r.stage_average[i] = s.average[i];
    return &r;
}

// The picture count lives outside Stats and keeps running; the next rates call takes it as its new
// baseline.
void frame_stats_reset_for_test() { stats() = Stats{}; }

// The count of pictures handed over, apart from the other figures so that the hand-off does not
// bring the samplers in with it.
namespace {
u64 g_pictures = 0;
}  // namespace

void frame_stats_count_picture() { ++g_pictures; }
u64 frame_stats_pictures() { return g_pictures; }
