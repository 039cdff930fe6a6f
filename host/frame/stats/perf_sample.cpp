// The frame statistics' sample for the performance log.
#include "diag/perf/perflog.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/present/picture_hand_off.h"
#include "host/frame/stats/frame_stats.h"
#include "host/frame/stats/stats_services.h"
#include "render/window/window.h"

// Turns the shared statistics record into one log sample and does nothing while the log is
// inactive. The null camera name blanks that field of the shared record, and the call counts as a
// fill towards the memory reading's interval.
void perf_log_sample(int scene_run) {
    if (!playlog_active()) return;
    const FrameStatsRecord& r = *frame_stats_fill(nullptr);
    PerflogFrameSample s{};
    s.frame_ms = r.stage_average[5];
    s.input_ms = r.stage_average[0];
    s.camera_ms = r.stage_average[1];
    s.submit_ms = r.stage_average[2];
    s.raster_ms = r.stage_average[3];
    s.blit_ms = r.stage_average[4];
    s.fps = r.pictures_per_second;
    s.tick_rate = r.ticks_per_second;
    s.cpu_pct = r.cpu_percent;
    s.gpu_on = r.gpu_mode != 0 ? 1 : 0;
    s.gpu_ms_per_tick = r.gpu_ms;
    s.gpu_pct = r.gpu_percent;
    s.gpu_read_ms = r.readback_ms;
    s.dropped = r.dropped;
    // The level, scene, memory and window figures go out only when the log asks for detail;
    // otherwise they stay zero with `detail` at 0.
    if (playlog_detail_due()) {
        s.detail = 1;
        // The complement makes scene numbers negative: scene 0 is logged as -1 and scene 3 as -4.
        s.level = scene_run ? ~scene_index_from_env() : level_current();
        s.tris = r.triangles;
        s.actors = r.actors;
        s.mem_kb = static_cast<std::int32_t>(r.ram_kib);
        int w = 0, h = 0;
        window_client_size(picture_hand_off_window(), &w, &h);
        s.window_w = w;
        s.window_h = h;
    }
    playlog_frame(&s);
}
