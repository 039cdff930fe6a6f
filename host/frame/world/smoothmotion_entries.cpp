// The pacer's and the frame loop's entries to SmoothMotion: the tick's step
// with its record for the tick line, the fit state of the tick, whether a blend
// fits before a deadline (pacer counter units), a blended picture, whether the
// tick's own picture was presented, and the probe.
#include "hal/boot/cartridge_main.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/pacer.h"
#include "host/frame/world/world_render_services.h"
#include "render/smoothmotion/smoothmotion.h"

SmoothFitState smoothmotion_fit_state() {
    const SmoothPresentStats st = smoothmotion_present_stats();
    return SmoothFitState{st.measuring != 0, st.tick_blends > 0};
}

int smoothmotion_blend_fits(u64 deadline) {
    const SmoothPresentStats st = smoothmotion_present_stats();
    const double estimate = st.retry_tick ? st.retry_estimate : st.cost_estimate;
    double deadline_ms = 0.0;
    if (deadline != 0) {
        const u64 frequency = process_pacer().clock().frequency();
        deadline_ms = frequency ? static_cast<double>(deadline) * 1000.0 / static_cast<double>(frequency) : 0.0;
    }
    return smoothmotion_time_left(deadline_ms) >= estimate * 1.2 + 0.5 ? 1 : 0;
}

void smoothmotion_draw_blend(double alpha) { smoothmotion_present_blend(alpha); }

int smoothmotion_end_presented() { return smoothmotion_present_stats().tick_own_presented; }

void interp_probe() { smoothmotion_probe(static_cast<int>(host_frame_count())); }

// The tick's step; the tick's presentation record starts afresh with it.
int smoothmotion_record_view(const s32* view, int cut, SmoothViewRecord* out) {
    SmStepStats stats;
    const int entries = smoothmotion_closed_entries();
    const int blend = smoothmotion_step(view, cut, &stats);
    smoothmotion_tick_begin();
    if (out) {
        out->entries = entries;
        out->blend = blend;
        out->cut = cut;
        out->groups = stats.groups;
        out->matched = stats.paired;
        out->unmatched = stats.unpaired;
        out->teleport = stats.teleported;
        out->shape = stats.shape;
        out->snap = stats.status;
        out->eye_step = stats.eye_step;
        out->turn = stats.turn;
        out->moved = stats.moved;
    }
    return blend;
}

