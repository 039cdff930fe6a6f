// The frame pacer: holds the process back so that frames come no faster than
// the console's video rate (16.65 ms a video frame, times the divider), spreads
// extra picture hand-offs between two ticks when a higher display rate is
// chosen, and keeps the two timing rings with their reports.
//
// All timing is in counter ticks of a clock with a fixed frequency. The process
// runs one pacer on the monotonic clock; tests and benchmarks make their own
// with a clock and services of their choosing.
#pragma once

#include "hosting/types.h"

// One console video frame in milliseconds.
inline constexpr double kVideoFrameMs = 16.65;
// Entries of the frame-interval and picture-interval rings.
inline constexpr int kPaceRingEntries = 120;

// The time source of a pacer.
class PaceClock {
public:
    virtual ~PaceClock() = default;
    virtual u64 counter() = 0;
    virtual u64 frequency() = 0;
    // Sleeps about `ms` milliseconds; 0 gives the processor away once.
    virtual void sleep_ms(unsigned ms) = 0;
};
// The monotonic clock (nanoseconds).
PaceClock& pace_clock_monotonic();

// What the interpolation says about the current tick.
struct SmoothFitState {
    bool blend_fits;   // a blended picture fits beside the tick's work
    bool blend_drawn;  // one was drawn in this tick already
};

// What the pacer uses of the rest of the host. The defaults call the services
// themselves; tests replace them.
class PaceServices {
public:
    virtual ~PaceServices() = default;
    virtual int frame_rate_target();
    // The game's frame-step word (video frames per tick).
    virtual int frame_step_word();
    virtual int host_frame_count();
    virtual void stage_mark(int stage);
    virtual void picture_hand_off();
    virtual bool interpolation_active();
    virtual SmoothFitState fit_state();
    // 1.2 x the blend cost estimate + 0.5 ms is left before the tick's end.
    virtual bool blend_fits(u64 deadline);
    // Draws and hands over one blended picture; marks the tick as blended.
    virtual void draw_blend(double alpha);
    // Hands over the tick's end picture; true when it presented it.
    virtual bool present_end(u64 deadline);
    virtual bool end_presented();
};
PaceServices& pace_services_default();

// Counters of the frame-pace report window (they start over with the window).
struct PaceWindow {
    int tick_pictures;
    int extra_pictures;
    int pulled_up;
    int late_blends;
    int intervals;  // stored in the ring
};

class Pacer {
public:
    // Reads VORNAX_PACE_DIVIDER and VORNAX_TRACE_PACE once, here.
    Pacer(PaceClock& clock, PaceServices& services);

    // Paces one frame (one idle turn, or one tick in the host loop).
    void pace();
    // 1..4: VORNAX_PACE_DIVIDER, else the frame-step word, else 2.
    int divider();
    // Hands over extra pictures until the deadline; the milliseconds since `now`.
    double spread(u64 now, u64 deadline, u64 frequency, int rate, int trace);
    // Waits until the counter reaches `target`, the last millisecond yielding.
    void wait_until(u64 target, u64 frequency);
    // Feeds the frame-pace report with the time of a picture.
    void pace_report(u64 now, u64 frequency, int trace, int rate);
    // Feeds the fps report with the time of an idle turn.
    void fps_report();

    // 1 during an idle turn of the cartridge loop, else 0.
    void set_divider_override(int divider) { divider_override_ = divider; }
    // The frame loop hands the tick's picture to the pump instead of presenting it.
    void defer_picture() { picture_pending_ = true; }
    bool picture_pending() const { return picture_pending_; }
    // The frame loop's start of a tick: the published deadline is its start time.
    void tick_begin() { tick_start_ = published_deadline_; }
    // The spread's extra-picture flag for the statistics; reading clears it.
    bool take_extra_shown();

    // The clock the pacer runs on.
    PaceClock& clock() { return clock_; }
    u64 deadline() const { return deadline_; }
    u64 published_deadline() const { return published_deadline_; }
    u64 last_pump_time() const { return last_pump_time_; }
    u64 slot_clock() const { return slot_clock_; }
    double last_slept_ms() const { return last_slept_ms_; }
    int trace_level() const { return trace_; }
    const PaceWindow& window() const { return window_; }

private:
    double ms_between(u64 from, u64 to) const;
    void hand_off_pending(u64 deadline);

    PaceClock& clock_;
    PaceServices& services_;
    u64 frequency_;
    int divider_switch_;  // 1..4, else 0
    int trace_;

    u64 deadline_ = 0;
    u64 last_pump_time_ = 0;
    u64 published_deadline_ = 0;
    u64 tick_start_ = 0;
    int divider_override_ = 0;
    double last_slept_ms_ = 0.0;

    // Spread state.
    u64 slot_clock_ = 0;
    int last_host_frame_ = -1;
    bool host_frame_seen_ = false;
    bool picture_pending_ = false;
    bool extra_shown_ = false;
    PaceWindow window_ = {};
    double picture_ring_[kPaceRingEntries] = {};
    bool picture_started_ = false;
    u64 picture_window_start_ = 0;
    u64 last_picture_ = 0;

    // fps report state.
    double frame_ring_[kPaceRingEntries] = {};
    int frame_intervals_ = 0;
    bool fps_started_ = false;
    u64 fps_window_start_ = 0;
    u64 last_turn_ = 0;
};

// ---- The process's pacer (the monotonic clock, the real services) ----

Pacer& process_pacer();
// Test hook: starts the process's pacer afresh on another clock or other
// services (null: the real ones).
void process_pacer_replace(PaceClock* clock, PaceServices* services);
// Idle turns of the frame pump since the process started.
u64 frame_idle_turns();
void frame_pacer();
int pace_divider();
// VORNAX_PACE_SELFTEST as an integer (read once; unset is 0).
int pace_selftest_enabled();
void pace_wait_until(u64 target, u64 frequency);
double frame_rate_spread(u64 now, u64 deadline, u64 frequency, int rate, int trace);
void frame_pace_report(u64 now, u64 frequency, int trace, int rate);
void frame_fps_report();
