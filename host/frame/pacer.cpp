// The frame pacer. The deadline is anchored by the first pacing and advanced by
// one budget per frame; a frame that arrives after its deadline re-anchors it
// at that moment (missed time is never caught up), one that arrives early
// sleeps the difference or, with a frame-rate target, spends it handing over
// extra pictures.
#include "host/frame/pacer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <thread>

#include "hal/threads/boot2_thread.h"
#include "host/settings/env_switch.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/present/picture_hand_off.h"
#include "host/frame/frame_pump.h"
#include "host/settings/settings.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "render/smoothmotion/smoothmotion.h"

namespace {

// Holds frames back to a deadline and, when a display rate is set, fills the waiting time with
// further picture hand-offs. pace() moves the deadline on by one budget, then either sleeps or
// lets spread() walk a slot clock up to it; a picture still pending afterwards goes through
// hand_off_pending(). The deadline it publishes becomes the tick's start in tick_begin(), and
// blends measure their position from there. The free functions at the end forward to one
// process-wide pacer, built on first use.
class MonotonicClock final : public PaceClock {
public:
    u64 counter() override { return monotonic_ns(); }
    u64 frequency() override { return 1000000000u; }
    // Zero has to yield rather than sleep, because wait_until() polls with it through the last
    // millisecond.
    void sleep_ms(unsigned ms) override {
        if (ms == 0)
            std::this_thread::yield();
        else
            sleep_ns(u64{ms} * 1000000u);
    }
};

// An integer switch read with the C library's rules (unset or unreadable: 0).
long integer_switch(const char* name) {
    const char* v = env_get(name);
    return v ? std::strtol(v, nullptr, 10) : 0;
}

double sorted_at(const double* sorted, int index) { return sorted[index]; }

}  // namespace

PaceClock& pace_clock_monotonic() {
    static MonotonicClock clock;
    return clock;
}

// ---- Default services ----

int PaceServices::frame_rate_target() { return ::frame_rate_target(); }
int PaceServices::frame_step_word() { return static_cast<int>(game_frame_divider()); }
int PaceServices::host_frame_count() { return ::host_frame_count(); }
void PaceServices::stage_mark(int stage) { perf_stage_mark(stage); }
void PaceServices::picture_hand_off() { ::picture_hand_off(); }
bool PaceServices::interpolation_active() { return smoothmotion_possible() != 0; }
SmoothFitState PaceServices::fit_state() { return smoothmotion_fit_state(); }
bool PaceServices::blend_fits(u64 deadline) { return smoothmotion_blend_fits(deadline) != 0; }
void PaceServices::draw_blend(double alpha) { smoothmotion_draw_blend(alpha); }
bool PaceServices::present_end(u64 deadline) {
    int presented = 0;
    smoothmotion_present_end(&presented, deadline);
    return presented != 0;
}
bool PaceServices::end_presented() { return smoothmotion_end_presented() != 0; }

PaceServices& pace_services_default() {
    static PaceServices services;
    return services;
}

// ---- The pacer ----

Pacer::Pacer(PaceClock& clock, PaceServices& services)
    : clock_(clock), services_(services), frequency_(clock.frequency()) {
    long divider = integer_switch("VORNAX_PACE_DIVIDER");
    // A value outside 1 to 4 is stored as 0, which divider() takes as not set, so 5 or -1 leaves
    // the choice to the game's step word.
    divider_switch_ = divider >= 1 && divider <= 4 ? static_cast<int>(divider) : 0;
    trace_ = static_cast<int>(integer_switch("VORNAX_TRACE_PACE"));
}

double Pacer::ms_between(u64 from, u64 to) const {
    // Both ends become doubles before the subtraction, so a `to` earlier than `from` gives a
    // negative time instead of a huge unsigned one.
    return (static_cast<double>(to) - static_cast<double>(from)) * 1000.0 / static_cast<double>(frequency_);
}

int Pacer::divider() {
    int d = divider_switch_;
    if (d == 0) {
        // Read afresh on each call, so the budget follows the game when it changes its step; 0 or
        // 5 becomes 2, a budget of 33.3 ms.
        int step = services_.frame_step_word();
        d = step >= 1 && step <= 4 ? step : 2;
    }
    picture_pace_note(d);
    return d;
}

bool Pacer::take_extra_shown() {
    bool shown = extra_shown_;
    extra_shown_ = false;
    return shown;
}

void Pacer::pace() {
    services_.stage_mark(13);
    u64 now = clock_.counter();
    last_pump_time_ = now;
    int div = divider_override_ != 0 ? divider_override_ : divider();
    double budget = div * kVideoFrameMs;
    double slept = 0.0;

    if (deadline_ == 0) {
        deadline_ = now;
    } else {
        // The budget is added to the old deadline, not to the present, so small sleeping errors do
        // not add up. With divider 2 on the nanosecond clock the step is 33,300,000 counts; the
        // 0.5 rounds to the nearest count.
        deadline_ += static_cast<u64>(static_cast<double>(frequency_) * budget / 1000.0 + 0.5);
        if (deadline_ <= now) {
            deadline_ = now;  // late: re-anchor here
        } else {
            double ahead = ms_between(now, deadline_);
            // Less than a millisecond early is let through without waiting. The deadline stays
            // where it is, so the next frame still has to make up that fraction.
            if (ahead >= 1.0) {
                int rate = services_.frame_rate_target();
                if (rate >= 1) {
                    slept = spread(now, deadline_, frequency_, rate, trace_);
                } else {
                    clock_.sleep_ms(static_cast<unsigned>(ahead));
                    slept = ms_between(now, clock_.counter());
                }
            }
        }
    }

    // Checked after the spread, which clears the flag when it takes the picture into its own
    // slots; checking earlier could hand the picture over before its slot.
    if (picture_pending_) hand_off_pending(deadline_);

    published_deadline_ = deadline_;
    last_slept_ms_ = slept;
    if (trace_ >= 2) std::fprintf(stderr, "[pace] div=%d budget=%.2f slept=%.2f\n", div, budget, slept);
}

// A picture the frame loop left to the pump: with interpolation, while there is
// time for a blend and none was drawn, it stays pending for the spread or the
// next turn; otherwise it is handed over now.
void Pacer::hand_off_pending(u64 deadline) {
    bool interpolating = services_.interpolation_active();
    if (interpolating && !services_.fit_state().blend_drawn && services_.blend_fits(deadline)) return;
    picture_pending_ = false;
    if (!interpolating)
        services_.picture_hand_off();
    else
        services_.present_end(0);
}

double Pacer::spread(u64 now, u64 deadline, u64 frequency, int rate, int trace) {
    // At 120 Hz a slot is 1,000,000,000 / 120 = 8,333,333 ns. A rate of zero, or one above the
    // clock's frequency, gives no slot length; the loop below would then never advance, so that
    // case is a plain wait.
    s64 slot = rate > 0 ? static_cast<s64>(frequency / static_cast<u64>(rate)) : 0;
    if (slot <= 0) {
        wait_until(deadline, frequency);
        return ms_between(now, clock_.counter());
    }
    u64 step = static_cast<u64>(slot);
    if (slot_clock_ == 0) {
        slot_clock_ = now;
    } else if (slot_clock_ + step < now) {
        // More than one whole slot behind: the clock jumps to the present, or the loop would hand
        // over a burst of pictures for the missed slots. A smaller lag is kept, which holds the
        // rhythm across calls.
        ++window_.pulled_up;
        slot_clock_ = now;
    }

    int frame = services_.host_frame_count();
    // Only the first spread of a host frame deals with the tick's own picture; further calls with
    // the same frame number go straight to the slots.
    if (!host_frame_seen_ || frame != last_host_frame_) {
        host_frame_seen_ = true;
        last_host_frame_ = frame;
        if (picture_pending_) {
            picture_pending_ = false;  // the loop below hands it over
        } else {
            // With nothing pending, the tick's picture counts as shown and uses up one slot. From
            // a slot clock equal to now, 120 Hz and a deadline 33.3 ms away leave extras at 8.3,
            // 16.7 and 25 ms; the next slot, at 33.33, is past the deadline.
            ++window_.tick_pictures;
            pace_report(now, frequency, trace, rate);
            slot_clock_ += step;
        }
    }

    // Taken from divider() and not from the override, so an idle turn with override 1 still
    // measures blends against the whole tick.
    double tick_length = divider() * kVideoFrameMs;
    while (slot_clock_ < deadline) {
        wait_until(slot_clock_, frequency);
        bool counted = true;
        if (!services_.interpolation_active()) {
            services_.picture_hand_off();
        } else if (services_.end_presented()) {
            counted = false;
        } else {
            SmoothFitState fit = services_.fit_state();
            if ((fit.blend_fits && !fit.blend_drawn) || services_.blend_fits(deadline)) {
                // How far the tick has come: 16.65 ms after its start with divider 2 gives 0.5. At
                // 1.0 or more the blend is counted as late but still drawn with that value.
                double alpha = ms_between(tick_start_, clock_.counter()) / tick_length;
                if (alpha >= 1.0) ++window_.late_blends;
                services_.draw_blend(alpha);
            } else {
                counted = services_.present_end(deadline);
            }
        }
        if (counted) {
            ++window_.extra_pictures;
            extra_shown_ = true;
            pace_report(clock_.counter(), frequency, trace, rate);
        }
        slot_clock_ += step;
    }

    wait_until(deadline, frequency);
    return ms_between(now, clock_.counter());
}

void Pacer::wait_until(u64 target, u64 frequency) {
    auto remaining = [&] {
        return (static_cast<double>(target) - static_cast<double>(clock_.counter())) * 1000.0 /
               static_cast<double>(frequency);
    };
    for (double left = remaining(); left > 0.0; left = remaining()) {
        // Sleeps stop about a millisecond short in case the system wakes the thread late, and the
        // time left is measured again each round: 7.6 ms sleeps 6, about 1.6 then sleeps 1, and
        // the last 0.6 is spent yielding.
        if (left > 2.0)
            clock_.sleep_ms(static_cast<unsigned>(left - 1.0));
        else if (left > 1.0)
            clock_.sleep_ms(1);
        else
            clock_.sleep_ms(0);
    }
}

void Pacer::pace_report(u64 now, u64 frequency, int trace, int rate) {
    if (!picture_started_) {
        picture_started_ = true;
        picture_window_start_ = now;
        last_picture_ = now;
        return;
    }
    // The index stays inside the ring because the window is cleared below as soon as it reaches
    // 120, with tracing on or off.
    picture_ring_[window_.intervals++] =
        (static_cast<double>(now) - static_cast<double>(last_picture_)) * 1000.0 / static_cast<double>(frequency);
    last_picture_ = now;
    if (window_.intervals < kPaceRingEntries) return;

    if (trace != 0) {
        double sorted[kPaceRingEntries];
        std::copy(picture_ring_, picture_ring_ + kPaceRingEntries, sorted);
        std::sort(sorted, sorted + kPaceRingEntries);
        double sum = 0.0;
        for (double v : sorted) sum += v;
        double seconds = (static_cast<double>(now) - static_cast<double>(picture_window_start_)) /
                         static_cast<double>(frequency);
        std::fprintf(stderr,
                     "[frame-pace] target %d Hz: %d picture(s) in %.3fs = %.2f/s (%d tick + %d extra) interval ms avg %.2f p50 %.2f p95 %.2f max %.2f, %d pulled-up slot(s)\n",
                     rate, kPaceRingEntries, seconds, seconds > 0.0 ? kPaceRingEntries / seconds : 0.0,
                     window_.tick_pictures, window_.extra_pictures, sum / kPaceRingEntries, sorted_at(sorted, 60),
                     sorted_at(sorted, 114), sorted_at(sorted, 119), window_.pulled_up);
    }
    window_ = {};
    picture_window_start_ = now;
}

void Pacer::fps_report() {
    if (trace_ == 0) return;
    u64 now = clock_.counter();
    if (!fps_started_) {
        fps_started_ = true;
        fps_window_start_ = now;
        last_turn_ = now;
        return;
    }
    frame_ring_[frame_intervals_++] = ms_between(last_turn_, now);
    last_turn_ = now;
    if (frame_intervals_ < kPaceRingEntries) return;

    double sorted[kPaceRingEntries];
    std::copy(frame_ring_, frame_ring_ + kPaceRingEntries, sorted);
    std::sort(sorted, sorted + kPaceRingEntries);
    double sum = 0.0;
    for (double v : sorted) sum += v;
    double seconds = ms_between(fps_window_start_, now) / 1000.0;
    int div = divider();
    std::fprintf(stderr,
                 "[fps] %d frames in %.3fs = %.2f fps (divider %d, budget %.2fms) frame ms avg %.2f p50 %.2f p95 %.2f max %.2f\n",
                 kPaceRingEntries, seconds, seconds > 0.0 ? kPaceRingEntries / seconds : 0.0, div,
                 div * kVideoFrameMs, sum / kPaceRingEntries, sorted_at(sorted, 60), sorted_at(sorted, 114),
                 sorted_at(sorted, 119));
    // Sends the index back to the ring's start; without it the next turn would write past the last
    // entry.
    frame_intervals_ = 0;
    fps_window_start_ = now;
}

// ---- The process's pacer ----

namespace {
alignas(Pacer) unsigned char g_pacer_storage[sizeof(Pacer)];
Pacer* g_pacer = nullptr;
}  // namespace

Pacer& process_pacer() {
    if (!g_pacer) g_pacer = new (g_pacer_storage) Pacer(pace_clock_monotonic(), pace_services_default());
    return *g_pacer;
}

void process_pacer_replace(PaceClock* clock, PaceServices* services) {
    // The old pacer is ended before the new one takes over its storage. The caller's clock and
    // services are kept by reference, so they must outlive the pacer; deadline, slots and rings
    // start from zero.
    if (g_pacer) g_pacer->~Pacer();
    g_pacer = new (g_pacer_storage)
        Pacer(clock ? *clock : pace_clock_monotonic(), services ? *services : pace_services_default());
}

void frame_pacer() { process_pacer().pace(); }
int pace_divider() { return process_pacer().divider(); }

int pace_selftest_enabled() {
    static const int value = static_cast<int>(integer_switch("VORNAX_PACE_SELFTEST"));
    return value;
}

void pace_wait_until(u64 target, u64 frequency) { process_pacer().wait_until(target, frequency); }

double frame_rate_spread(u64 now, u64 deadline, u64 frequency, int rate, int trace) {
    return process_pacer().spread(now, deadline, frequency, rate, trace);
}

void frame_pace_report(u64 now, u64 frequency, int trace, int rate) {
    process_pacer().pace_report(now, frequency, trace, rate);
}

void frame_fps_report() { process_pacer().fps_report(); }

int frame_rate_target() {
    static bool read = false;
    static int rate = 0;
    // The setting is read once and kept, so the notice prints a single time and a later change of
    // the setting has no effect in this process.
    if (read) return rate;
    read = true;
    rate = settings_frame_rate();
    if (rate == 0) return 0;
    if (settings_smooth_motion())
        std::fprintf(stderr,
                     "[frame-pace] FrameRate %d: pictures are handed to the display %d times a second. The game tick is untouched; SmoothMotion draws the ones between two course ticks.\n",
                     rate, rate);
    else
        std::fprintf(stderr,
                     "[frame-pace] FrameRate %d: the finished picture is handed to the display %d times a second. The game tick is untouched and nothing is interpolated at this rung, so the same picture repeats.\n",
                     rate, rate);
    return rate;
}
