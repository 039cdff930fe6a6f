// SmoothMotion's presentation: in-between pictures drawn from the blended list
// and laid under the tick's 2D layers, handed to the display at the frame
// pump's slots when their measured cost fits what is left of the tick, the
// tick's own picture otherwise; a controller that suspends blending while blends
// do not fit and retries one tick in 32; and the in-between picture probe.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/env.h"
#include "render/capture/bitmap_writer.h"
#include "render/picture/picture_geometry.h"
#include "render/smoothmotion/smoothmotion.h"
#include "render/smoothmotion/smoothmotion_services.h"

namespace {

// Odd, so the sorted samples have one middle element: index 4 of 0..8, which cost_estimate() reads
// directly. Changing this number means changing that index too.
constexpr int kCostSlots = 9;
// The percentile indices 120, 228 and 239 in smoothmotion_present_blend() are worked out from this
// length: half of it, 95 percent of it and the last element.
constexpr int kPictureWindow = 240;

// Sums for the trace line of smoothmotion_fit(), which starts them again from zero every 240
// calls. No decision of the controller reads them.
struct PeriodCounters {
    int ticks = 0, ready = 0, drew = 0, blends = 0, no_room = 0, refused = 0, late = 0, no_picture = 0;
    int measuring = 0, measuring_drew = 0, late_slots = 0, late_ticks = 0;
};

// All the state of the presentation. Three lifetimes share it: the tick's record is cleared by
// smoothmotion_tick_begin(), the controller's fields change in smoothmotion_fit(), and the costs
// and totals run on until the test reset.
struct Present {
    SmoothPresentServices* services = nullptr;

    double cost[kCostSlots] = {};
    int cost_position = 0;
    // False until the first blend has been timed; until then both estimates answer a fixed 4.0 ms
    // instead of reading the zeroed slots.
    bool have_cost = false;
    double plain_cost = 1.0;

    // The tick's record.
    int presented = 0, own_presented = 0, blends = 0, no_room = 0, late = 0, late_started = 0;
    bool refused_by_loop = false;

    // The controller.
    bool suspended = false;
    // Ticks counted by smoothmotion_fit() that drew no blend, since the last tick that blended in
    // time. A tick whose blend ran late neither adds to it nor resets it.
    int no_blend_run = 0;
    // One bit for each tick that was ready to blend, newest in bit 0, set when a blend ended after
    // the tick's end. The 32 bits are the window in which late ticks are counted.
    u32 history = 0;
    int suspended_ticks = 0, retries = 0;
    // All three are set at the end of smoothmotion_fit() for the tick that follows, and the next
    // call reads allowed and measuring to judge that tick.
    bool retry_tick = false, measuring = false, allowed = true;
    int fit_calls = 0;
    PeriodCounters period;

    u64 pictures = 0, blended = 0, plain = 0;
    double build_ms[kPictureWindow] = {}, present_ms[kPictureWindow] = {};
    int window = 0;
    double replay_sum = 0, render_sum = 0, twod_sum = 0;
    double last_replay = 0, last_render = 0, last_twod = 0;
};

Present& pr() {
    static Present p;
    return p;
}

SmoothPresentServices& services() {
    static SmoothPresentServices defaults;
    Present& p = pr();
    return p.services ? *p.services : defaults;
}

// The fallback applies only when the variable is unset. Text that does not start with a decimal
// number gives 0, not the fallback.
long number_switch(const char* name, long fallback) {
    const char* v = env_get(name);
    return v ? std::strtol(v, nullptr, 10) : fallback;
}
// Read once at the first call, so a later change of the environment has no effect on the running
// process.
int trace_level() {
    static const int v = static_cast<int>(number_switch("VORNAX_INTERP_TRACE", 0));
    return v;
}

// The median of the nine samples, so a few slow pictures do not move it: with seven samples of 3
// ms and two of 9 ms it answers 3 ms.
double cost_estimate() {
    const Present& p = pr();
    if (!p.have_cost) return 4.0;
    double sorted[kCostSlots];
    std::copy(p.cost, p.cost + kCostSlots, sorted);
    std::sort(sorted, sorted + kCostSlots);
    return sorted[4];
}
// The cheapest sample, used on retry ticks. With the median alone, a run of expensive samples
// could keep refusing blends, and without blends no new sample would ever arrive to lower it.
double retry_estimate() {
    const Present& p = pr();
    return p.have_cost ? *std::min_element(p.cost, p.cost + kCostSlots) : 4.0;
}

void add_cost_sample(double ms) {
    Present& p = pr();
    // The first sample fills every slot, so the median and the minimum are meaningful at once and
    // no zero from the initial state counts as a cost.
    if (!p.have_cost) {
        std::fill(p.cost, p.cost + kCostSlots, ms);
        p.have_cost = true;
        p.cost_position = 0;
        return;
    }
    // A retry tick replaces the dearest sample instead of the oldest and leaves the ring position
    // alone. Samples are rare while blending is suspended, so this clears old peaks sooner: with
    // eight samples of 5 ms and one of 12 ms, a new 6 ms takes the place of the 12.
    if (p.retry_tick) {
        *std::max_element(p.cost, p.cost + kCostSlots) = ms;  // the first of equal largest
        return;
    }
    p.cost[p.cost_position] = ms;
    p.cost_position = (p.cost_position + 1) % kCostSlots;
}

double tick_end_ms() {
    SmoothPresentServices& s = services();
    return s.tick_start_ms() + s.tick_length_ms();
}

// Pixels of a host picture (the current picture size, rows of PICTURE_STRIDE).
template <typename F>
void each_pixel(F f) {
    // The clamp keeps the index inside a picture buffer when the current size is larger than the
    // buffer's rows or stride. Rows are PICTURE_STRIDE apart even when fewer columns are visited.
    const int rows = std::min(picture_height, PICTURE_MAX_ROWS), columns = std::min(picture_width, PICTURE_STRIDE);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) f(static_cast<std::size_t>(y) * PICTURE_STRIDE + static_cast<std::size_t>(x));
}

// Moves each of the three low bytes w sixteenths of the way to 255 or to 0 and keeps the top byte.
// For a channel of 100 and w 8, brightening gives 100 + (155 * 8 >> 4) = 177 and darkening gives
// 100 - (800 >> 4) = 50. w must be 0..16, or a channel would leave its byte.
u32 brighten(u32 c, int w, bool up) {
    u32 out = c & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int ch = static_cast<int>((c >> shift) & 0xFF);
        const int v = up ? ch + ((255 - ch) * w >> 4) : ch - (ch * w >> 4);
        out |= static_cast<u32>(v) << shift;
    }
    return out;
}

}  // namespace

// ---- Default services ----

void smoothmotion_present_services_set(SmoothPresentServices* s) { pr().services = s; }

// ---- In-between picture ----

int smoothmotion_draw_picture(double alpha) {
    SmoothPresentServices& s = services();
    Present& p = pr();
    u32* blend = s.picture(1);
    u32* bare = s.picture(2);
    u32* after_2d = s.picture(3);
    u32* before_late = s.picture(4);
    u32* after_late = s.picture(5);
    // Checked before the blend is built, so this early return leaves nothing that needs
    // smoothmotion_restore().
    if (!blend || !bare || !after_2d || !before_late || !after_late) return 0;
    const double t0 = s.now_ms();
    if (!smoothmotion_blend(alpha)) return 0;
    const double t1 = s.now_ms();
    s.render(blend);
    // The blended list is needed only for the render. It is put back before the 2D work, so every
    // path after a successful blend has restored it.
    smoothmotion_restore();
    const double t2 = s.now_ms();
    // The 2D layers are recovered by comparison: a pixel that differs between the bare 3D picture
    // and the one after the 2D pass belongs to a layer and covers the blend. This comes before the
    // brightness step, so these pixels are faded together with the 3D.
    each_pixel([&](std::size_t i) {
        if (after_2d[i] != bare[i]) blend[i] = after_2d[i];
    });
    int factor = 0, direction = 0;
    if (s.master_brightness(&factor, &direction)) {
        factor = std::clamp(factor, 0, 16);
        if (factor > 0) each_pixel([&](std::size_t i) { blend[i] = brighten(blend[i], factor, direction == 1); });
    }
    // Laid on after the brightness step, so what was drawn late keeps its own colours and is not
    // faded.
    each_pixel([&](std::size_t i) {
        if (after_late[i] != before_late[i]) blend[i] = after_late[i];
    });
    const double t3 = s.now_ms();
    p.last_replay = t1 - t0;
    p.last_render = t2 - t1;
    p.last_twod = t3 - t2;
    return 1;
}

// ---- Presenting ----

void smoothmotion_present_blend(double alpha) {
    SmoothPresentServices& s = services();
    Present& p = pr();
    ++p.pictures;
    const double start = s.now_ms();
    if (trace_level() > 2)
        std::fprintf(stderr, "[interp] picture t%u alpha %.4f at %.3f ms into the tick\n", s.tick_number(), alpha,
                     start - s.tick_start_ms());
    const bool staged = perf_trace_level() > 0;
    if (staged) perf_stage_push(15);
    // Counted before drawing, so a slot that falls back to the tick's own picture is included.
    if (alpha >= 1.0) ++p.late_started;
    // On failure the main picture is handed off instead and own_presented is set, which makes
    // smoothmotion_present_plain() do nothing for the rest of the tick. No cost sample is added,
    // since no blend was completed.
    if (!smoothmotion_draw_picture(alpha)) {
        if (staged) perf_stage_pop();
        ++p.plain;
        s.hand_off(nullptr);
        p.presented = p.own_presented = 1;
        return;
    }
    const double built = s.now_ms();
    s.hand_off(s.picture(1));
    const double end = s.now_ms();
    if (staged) perf_stage_pop();
    p.presented = 1;
    ++p.blends;
    ++p.blended;
    // The sample covers building and hand-off together, because smoothmotion_has_room() compares
    // it with the whole time left in the tick.
    add_cost_sample(end - start);
    if (end > tick_end_ms()) p.late = 1;

    p.build_ms[p.window] = built - start;
    p.present_ms[p.window] = end - built;
    p.replay_sum += p.last_replay;
    p.render_sum += p.last_render;
    p.twod_sum += p.last_twod;
    // The code below runs once per 240 blended pictures. The sums are cleared at the end even when
    // tracing is off, so they stay in step with the window.
    if (++p.window < kPictureWindow) return;
    p.window = 0;
    if (trace_level() >= 1) {
        double build[kPictureWindow], present[kPictureWindow];
        std::copy(p.build_ms, p.build_ms + kPictureWindow, build);
        std::copy(p.present_ms, p.present_ms + kPictureWindow, present);
        std::sort(build, build + kPictureWindow);
        std::sort(present, present + kPictureWindow);
        double build_sum = 0, present_sum = 0;
        for (int i = 0; i < kPictureWindow; ++i) {
            build_sum += build[i];
            present_sum += present[i];
        }
        std::fprintf(stderr,
                     "[interp] %d blended pictures: build ms avg %.2f p50 %.2f p95 %.2f max %.2f (replay %.2f raster %.2f 2D %.2f) | present ms avg %.2f p95 %.2f max %.2f | total pictures %llu blended %llu plain %llu\n",
                     kPictureWindow, build_sum / kPictureWindow, build[120], build[228], build[239],
                     p.replay_sum / kPictureWindow, p.render_sum / kPictureWindow, p.twod_sum / kPictureWindow,
                     present_sum / kPictureWindow, present[228], present[239],
                     static_cast<unsigned long long>(p.pictures), static_cast<unsigned long long>(p.blended),
                     static_cast<unsigned long long>(p.plain));
    }
    p.replay_sum = p.render_sum = p.twod_sum = 0;
}

void smoothmotion_present_plain(int* presented) {
    SmoothPresentServices& s = services();
    Present& p = pr();
    if (presented) *presented = 0;
    // The tick's own picture is shown at most once; further slots leave it standing.
    if (p.own_presented) return;
    // After a blend, the own picture follows only if its usual cost plus 0.25 ms still fits: at a
    // plain cost of 1.0 ms, 1.25 ms must be left. When nothing has been shown in this tick, it is
    // handed off however late it is.
    if (p.presented && smoothmotion_time_left(0) < p.plain_cost + 0.25) return;
    const double start = s.now_ms();
    s.hand_off(nullptr);
    const double took = s.now_ms() - start;
    // A running average that takes a fifth of the new value: 1.0 ms followed by a hand-off of 2.0
    // ms becomes 1.2 ms.
    p.plain_cost = 0.2 * took + 0.8 * p.plain_cost;
    ++p.pictures;
    ++p.plain;
    p.presented = p.own_presented = 1;
    if (presented) *presented = 1;
}

// The deadline can only shorten the time, never extend it past the tick's end. The result is
// negative once the end has passed.
double smoothmotion_time_left(double deadline_ms) {
    SmoothPresentServices& s = services();
    double end = tick_end_ms();
    if (deadline_ms > 0 && deadline_ms < end) end = deadline_ms;
    return end - s.now_ms();
}

// Asks whether this tick could be blended at all, leaving time to smoothmotion_has_room(). The
// controller's suspension is not tested here; smoothmotion_fit() reports it by its return value.
int smoothmotion_possible() {
    SmoothPresentServices& s = services();
    const Present& p = pr();
    if (!smoothmotion_enabled() || !s.picture(1)) return 0;
    if (!smoothmotion_step_blendable() || p.refused_by_loop) return 0;
    if (s.presentation_rate() < 61) return 0;
    if (!s.main_picture_presented()) return 0;
    // A length of 0 means unknown, and without a start and a length the time left cannot be
    // computed.
    if (s.tick_start_ms() <= 0 || s.tick_length_ms() <= 0) return 0;
    return 1;
}

// Asks for a fifth more than the estimate plus half a millisecond, as a margin for slower
// pictures. With the initial 4.0 ms, 5.3 ms must be left.
int smoothmotion_has_room() {
    const double estimate = pr().retry_tick ? retry_estimate() : cost_estimate();
    return smoothmotion_time_left(0) >= estimate * 1.2 + 0.5 ? 1 : 0;
}

// Clears what smoothmotion_fit() judges the finished tick by, so that call has to come first;
// afterwards the tick would look as if it had drawn nothing. The controller's own fields are left
// as they are.
void smoothmotion_tick_begin() {
    Present& p = pr();
    p.presented = p.own_presented = p.blends = p.no_room = p.late = p.late_started = 0;
    p.refused_by_loop = false;
}

void smoothmotion_tick_refuse() { pr().refused_by_loop = true; }

// A slot that found no room for a blend (the frame pump marks it).
void smoothmotion_note_no_room() { pr().no_room = 1; }

// ---- The controller ----

int smoothmotion_fit() {
    SmoothPresentServices& s = services();
    Present& p = pr();
    PeriodCounters& c = p.period;
    ++c.ticks;
    const double tick_ms = s.tick_length_ms();
    // Ticks in which blending was refused or impossible are left out, so they neither fill the run
    // of ticks without a blend nor push late ticks out of the history.
    if (p.allowed && !p.refused_by_loop && smoothmotion_step_blendable() && s.presentation_rate() >= 61 &&
        tick_ms > 0) {
        ++c.ready;
        c.blends += p.blends;
        if (p.blends > 0) ++c.drew;
        if (p.no_room) ++c.no_room;
        if (p.late) ++c.late;
        if (!p.presented) ++c.no_picture;
        if (p.measuring) {
            ++c.measuring;
            if (p.blends > 0) ++c.measuring_drew;
        }
        if (p.late_started) {
            c.late_slots += p.late_started;
            ++c.late_ticks;
        }
        p.history = (p.history << 1) | (p.late ? 1u : 0u);
        // One blend in time is enough to end a suspension; while suspended this can happen only on
        // a retry tick.
        if (p.blends > 0 && !p.late) {
            p.no_blend_run = 0;
            if (p.suspended) {
                p.suspended = false;
                // Late retry ticks also enter the history. After three of them the count would
                // still be 3, and the test below would suspend blending again in this same call.
                p.history = 0;
                std::fprintf(stderr,
                             "[interp] fit: a blend fits again (%.2f ms beside %.2f ms of tick work in %.2f ms): smooth motion is back on\n",
                             cost_estimate(), s.tick_work_ms(), tick_ms);
            }
        }
        if (!p.suspended) {
            if (p.blends == 0) ++p.no_blend_run;
            const bool run = p.no_blend_run >= 16;
            // Two ways to be suspended: 16 counted ticks without a blend, or a third late tick
            // among the last 32. Two late ticks are tolerated.
            if (run || std::popcount(p.history) > 2) {
                p.suspended = true;
                p.suspended_ticks = 0;
                p.retries = 0;
                std::fprintf(stderr,
                             "[interp] fit: %s (a blend %.2f ms, the tick's own work %.2f ms, the tick %.2f ms): pictures repeat, and one tick in %d tries again\n",
                             run ? "no blend fitted in 16 ticks in a row"
                                 : "blends ran past the tick's end 3 times in 32 ticks",
                             cost_estimate(), s.tick_work_ms(), tick_ms, 32);
                p.history = 0;
                p.no_blend_run = 0;
            }
        }
    }

    int refused = 0;
    p.retry_tick = false;
    p.measuring = false;
    // Also runs in the call that has just suspended blending, so the very next tick is already
    // refused. The count then goes from 1 to 31 with refusals, and the 32nd call allows a retry.
    if (p.suspended) {
        ++p.suspended_ticks;
        if (p.suspended_ticks % 32 == 0) {
            ++p.retries;
            p.retry_tick = true;
            // Every fourth retry is marked as measuring, that is at 128, 256 and so on suspended
            // ticks. In this code the mark only feeds the counters and the statistics.
            p.measuring = p.retries % 4 == 0;
            p.allowed = true;
        } else {
            ++c.refused;
            p.allowed = false;
            refused = 1;
        }
    } else {
        p.allowed = true;
    }

    if (++p.fit_calls % 240 == 0) {
        if (trace_level() >= 1)
            std::fprintf(stderr,
                         "[interp] fit: %d ticks: %d ready to blend, %d drew a blend (%d blends), %d had a slot with no room, %d in the slow fallback, %d ran late | blend %.2f ms, tick work %.2f ms, plain present %.2f ms | %d showed no picture, %d measuring (%d drew), blends started after the tick's end: %d slot %d tick\n",
                         c.ticks, c.ready, c.drew, c.blends, c.no_room, c.refused, c.late, cost_estimate(),
                         s.tick_work_ms(), p.plain_cost, c.no_picture, c.measuring, c.measuring_drew, c.late_slots,
                         c.late_ticks);
        // c refers to p.period, so this clears the stored counters. It happens whether or not the
        // line was printed, which keeps a period at 240 calls.
        c = PeriodCounters{};
    }
    return refused;
}

// ---- The probe ----

void smoothmotion_probe(int frame) {
    static const long pictures = number_switch("VORNAX_INTERP_PROBE", 0);
    static const long from = number_switch("VORNAX_INTERP_PROBE_FROM", 0);
    static const long to = number_switch("VORNAX_INTERP_PROBE_TO", 2147483647L);
    static const long chosen_group = number_switch("VORNAX_INTERP_PROBE_GROUP", -1);
    static const long bitmaps = number_switch("VORNAX_INTERP_PROBE_BMP", 1);
    if (pictures <= 0 || frame < from || frame > to || !smoothmotion_enabled()) return;
    SmoothPresentServices& s = services();
    const int n = static_cast<int>(pictures);
    if (!smoothmotion_step_blendable()) {
        std::fprintf(stderr, "[interp] probe f%d SNAP: all %d pictures of this tick are the tick's own picture\n", frame, n);
        return;
    }
    if (trace_level() > 1) smoothmotion_log_groups(stderr, frame);
    for (int j = 1; j <= n; ++j) {
        // Runs from 1/n to exactly 1: with four pictures 0.25, 0.5, 0.75 and 1. The last one can
        // therefore be compared with the tick's own picture.
        const double alpha = static_cast<double>(j) / n;
        double eye[3];
        smoothmotion_eye(alpha, eye);
        if (!smoothmotion_blend(alpha)) {
            std::fprintf(stderr, "[interp] probe f%d j%d/%d SNAP (the tick's own picture)\n", frame, j, n);
            continue;
        }
        const int groups = smoothmotion_group_count();
        int group = static_cast<int>(chosen_group), most = -1, last = -1;
        float box[4];
        for (int g = 0; g < groups; ++g) {
            const int count = smoothmotion_group_bounds(g, box);
            // Without a chosen group, the one with the most triangles is followed; on a tie the
            // first is kept, because only a larger count replaces it.
            if (count > most) {
                most = count;
                if (chosen_group < 0) group = g;
            }
            if (count > 0) last = g;
        }
        const int tris = smoothmotion_group_bounds(group, box);
        const float cx = (box[0] + box[2]) / 2, cy = (box[1] + box[3]) / 2;
        const int last_tris = smoothmotion_group_bounds(last, box);
        const float lx = (box[0] + box[2]) / 2, ly = (box[1] + box[3]) / 2;
        // The bounds and this count describe the blended list, so they are taken before the
        // restore. smoothmotion_draw_picture() then builds the same blend again for itself.
        const std::size_t all = gx_state().triangles.size();
        smoothmotion_restore();
        smoothmotion_draw_picture(alpha);
        u32* picture = s.picture(1);
        u32 hash = 2166136261u;
        // Covers the visible pixels in row order, so equal pictures give equal values and two runs
        // can be compared from their logs.
        if (picture) each_pixel([&](std::size_t i) { hash = (hash ^ picture[i]) * 16777619u; });
        std::fprintf(stderr,
                     "[interp] probe f%d j%d/%d alpha %.4f eye %.3f %.3f %.3f group%d tris %d center %.3f %.3f | last group%d tris %d center %.3f %.3f | alltris %zu pic %08x\n",
                     frame, j, n, alpha, eye[0], eye[1], eye[2], group, tris, cx, cy, last, last_tris, lx, ly, all, hash);
        if (j == n && picture && s.picture(5)) {
            const u32* own = s.picture(5);
            long differ = 0;
            each_pixel([&](std::size_t i) { differ += picture[i] != own[i] ? 1 : 0; });
            std::fprintf(stderr, "[interp] probe f%d alpha 1 vs the tick's own picture: %ld pixel(s) differ\n", frame, differ);
        }
        if (bitmaps && picture) {
            char name[64];
            std::snprintf(name, sizeof name, "interp_f%05d_%02d.bmp", frame, j);
            ppu_write_bmp(name, picture);
        }
    }
}

// ---- Statistics ----

SmoothPresentStats smoothmotion_present_stats() {
    const Present& p = pr();
    SmoothPresentStats st{};
    st.cost_estimate = cost_estimate();
    st.retry_estimate = retry_estimate();
    st.plain_cost = p.plain_cost;
    st.tick_presented = p.presented;
    st.tick_own_presented = p.own_presented;
    st.tick_blends = p.blends;
    st.tick_no_room = p.no_room;
    st.tick_late = p.late;
    st.suspended = p.suspended ? 1 : 0;
    st.retry_tick = p.retry_tick ? 1 : 0;
    st.measuring = p.measuring ? 1 : 0;
    st.allowed = p.allowed ? 1 : 0;
    st.pictures = p.pictures;
    st.blended = p.blended;
    st.plain = p.plain;
    return st;
}

// The installed services survive the reset, so a test can set its replacements once. Switches
// already read from the environment keep their values as well.
void smoothmotion_present_reset_for_test() {
    SmoothPresentServices* keep = pr().services;
    pr() = Present{};
    pr().services = keep;
}
