// The pacer's decisions on a clock that only moves when slept on: the budget by
// divider, sleeping when ahead, no sleep just before the deadline, re-anchoring
// when late, the FrameRate spread of extra pictures, the wait's last
// millisecond, and the two reports with their percentiles.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>
#include <vector>

#include "fakes.h"
#include "host/frame/pacer.h"

namespace {

using ::testing::Contains;
using ::testing::Each;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr u64 kMs = 1000000;  // counter ticks of the fake clock per millisecond

class FakePaceServices : public PaceServices {
public:
    // Zero leaves the FrameRate spread off. The spread tests set 120.
    int rate = 0;
    // A step of 2 gives the 33.30 ms budget (2 x 16.65) that most tests below count with.
    int step = 2;
    int frame = 0;
    bool interpolating = false;
    SmoothFitState fit{false, false};
    // Answer of blend_fits() whatever time it is given, so a test decides directly whether a blend
    // has room.
    bool fits = false;
    bool end_done = false;
    bool end_result = true;
    // ends counts calls of present_end(), also those that end_result makes fail.
    int hand_offs = 0, blends = 0, ends = 0;
    std::vector<double> alphas;
    std::vector<int> marks;

    int frame_rate_target() override { return rate; }
    int frame_step_word() override { return step; }
    int host_frame_count() override { return frame; }
    void stage_mark(int stage) override { marks.push_back(stage); }
    void picture_hand_off() override { ++hand_offs; }
    bool interpolation_active() override { return interpolating; }
    SmoothFitState fit_state() override { return fit; }
    bool blend_fits(u64) override { return fits; }
    void draw_blend(double alpha) override {
        ++blends;
        alphas.push_back(alpha);
    }
    bool present_end(u64) override {
        ++ends;
        return end_result;
    }
    bool end_presented() override { return end_done; }
};

// Sets (or with null removes) a variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Removes the variable in either case. A value it had before the object existed is not put
    // back.
    ~ScopedEnv() { unsetenv(name_); }

private:
    // Only the pointer is kept, so the name must outlive the object. The tests pass string
    // literals.
    const char* name_;
};

// Milliseconds to ticks at 1e9 ticks per second. Adding 0.5 rounds to nearest, so a product that
// falls just under a whole number in floating point does not lose a tick: 33.30 gives 33300000.
u64 budget_ticks(double ms) { return static_cast<u64>(1e9 * ms / 1000.0 + 0.5); }

// ---- Budget and deadline ----

struct BudgetCase {
    const char* name;
    const char* divider_switch;  // VORNAX_PACE_DIVIDER, or null
    // 0 means no override, which leaves the choice to the switch and then to the frame step.
    int override_divider;
    // 1 to 3 are taken as the divider. The cases with 0 and 7 expect the budget of divider 2
    // instead.
    int frame_step;
    double budget_ms;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BudgetCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const BudgetCase& c, std::ostream* os) { *os << c.name; }

class PacerBudget : public ::testing::TestWithParam<BudgetCase> {};

// Checks the divider through its effect: the first pace() only sets the deadline to the current
// time, the second moves it by divider x 16.65 ms. The order of precedence is override, then a
// valid switch, then the frame step.
TEST_P(PacerBudget, DeadlineAdvancesByTheDividerTimesTheVideoFrame) {
    const BudgetCase& c = GetParam();
    ScopedEnv divider("VORNAX_PACE_DIVIDER", c.divider_switch);
    FakeClock clock;
    FakePaceServices services;
    services.step = c.frame_step;
    Pacer pacer(clock, services);
    pacer.set_divider_override(c.override_divider);

    u64 t0 = clock.now;
    pacer.pace();  // anchors
    EXPECT_EQ(pacer.deadline(), t0);
    EXPECT_EQ(clock.sleep_count, 0);

    pacer.pace();  // arrives at once: sleeps what is ahead, truncated
    EXPECT_EQ(pacer.deadline(), t0 + budget_ticks(c.budget_ms));
    ASSERT_EQ(clock.sleep_count, 1);
    // The cast cuts the fraction just as the sleep does: 33.30 ms ahead sleeps 33, 49.95 sleeps
    // 49.
    EXPECT_EQ(clock.sleeps[0], static_cast<unsigned>(c.budget_ms));
    EXPECT_EQ(pacer.published_deadline(), pacer.deadline());
    // The second pace() arrived at t0, since nothing moved the clock between the calls. The time
    // noted is that arrival, not the time after the sleep.
    EXPECT_EQ(pacer.last_pump_time(), t0);
}

// The lambda turns the case name into part of the test name, so names must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Dividers, PacerBudget,
    ::testing::Values(BudgetCase{"cartridge_idle_turn", nullptr, 1, 2, 16.65},
                      BudgetCase{"host_loop_default_step", nullptr, 0, 2, 33.30},
                      BudgetCase{"switch_5_ignored", "5", 0, 2, 33.30},
                      BudgetCase{"switch_5_falls_to_the_frame_step", "5", 0, 3, 49.95},
                      BudgetCase{"switch_1", "1", 0, 2, 16.65},
                      BudgetCase{"switch_4", "4", 0, 1, 66.60},
                      BudgetCase{"frame_step_1", nullptr, 0, 1, 16.65},
                      BudgetCase{"frame_step_out_of_range", nullptr, 0, 7, 33.30},
                      BudgetCase{"frame_step_0", nullptr, 0, 0, 33.30},
                      BudgetCase{"override_wins_over_the_switch", "3", 1, 2, 16.65}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Pacer, MarksThePacingStage) {
    FakeClock clock;
    FakePaceServices services;
    Pacer pacer(clock, services);
    pacer.pace();
    pacer.pace();
    // The anchoring call marks the stage too, hence two marks for two calls.
    EXPECT_EQ(services.marks, (std::vector<int>{13, 13}));
}

TEST(Pacer, HalfAMillisecondAheadDoesNotSleepAndKeepsTheAdvancedDeadline) {
    FakeClock clock;
    FakePaceServices services;
    Pacer pacer(clock, services);
    u64 t0 = clock.now;
    pacer.pace();
    // The deadline lies at 33.3 ms, so 0.5 ms is left, less than the smallest whole sleep.
    clock.advance_ms(32.8);
    pacer.pace();
    EXPECT_EQ(clock.sleep_count, 0);
    EXPECT_EQ(pacer.deadline(), t0 + budget_ticks(33.30));
    EXPECT_DOUBLE_EQ(pacer.last_slept_ms(), 0.0);

    pacer.pace();  // the next deadline follows the advanced one, not the arrival
    // The third call also arrives at 32.8 ms and aims at 66.6 ms. Counting from the arrival
    // instead would give 66.1 and let each early frame shift the rhythm.
    EXPECT_EQ(pacer.deadline(), t0 + 2 * budget_ticks(33.30));
    ASSERT_EQ(clock.sleep_count, 1);
    EXPECT_EQ(clock.sleeps[0], 33u);  // 33.8 ms ahead, truncated
}

TEST(Pacer, LateFrameReanchorsAndTheNextIsPacedFromThere) {
    FakeClock clock;
    FakePaceServices services;
    Pacer pacer(clock, services);
    pacer.pace();
    clock.advance_ms(50.0);  // 16.7 ms past its deadline
    u64 late = clock.now;
    pacer.pace();
    // The new deadline is the late arrival itself, with no budget added. The budget is added again
    // by the next call.
    EXPECT_EQ(pacer.deadline(), late);
    EXPECT_EQ(clock.sleep_count, 0);

    pacer.pace();
    EXPECT_EQ(pacer.deadline(), late + budget_ticks(33.30));
}

TEST(Pacer, LongStallCostsOneLateFrameAndIsNeverCaughtUp) {
    FakeClock clock;
    FakePaceServices services;
    Pacer pacer(clock, services);
    pacer.pace();
    pacer.pace();
    clock.advance_ms(2000.0);
    u64 resumed = clock.now;
    pacer.pace();
    EXPECT_EQ(pacer.deadline(), resumed);
    for (int i = 1; i <= 3; ++i) {
        pacer.pace();
        // Had the pacer kept its old deadlines, the 2000 ms stall would let about 60 frames
        // through without a sleep. Each frame after the stall must instead wait its full 33.30 ms.
        EXPECT_EQ(pacer.deadline(), resumed + i * budget_ticks(33.30)) << "frame " << i;
    }
}

TEST(Pacer, ExactDeadlineArrivalCountsAsLate) {
    FakeClock clock;
    FakePaceServices services;
    Pacer pacer(clock, services);
    u64 t0 = clock.now;
    pacer.pace();
    // Lands on the deadline to the tick, so nothing is left to sleep.
    clock.now = t0 + budget_ticks(33.30);
    pacer.pace();
    EXPECT_EQ(pacer.deadline(), clock.now);
    EXPECT_EQ(clock.sleep_count, 0);
}

TEST(Pacer, TraceLevelTwoLogsEachPacing) {
    ScopedEnv trace("VORNAX_TRACE_PACE", "2");
    FakeClock clock;
    FakePaceServices services;
    Pacer pacer(clock, services);
    ::testing::internal::CaptureStderr();
    pacer.pace();
    pacer.pace();
    std::string err = ::testing::internal::GetCapturedStderr();
    // The first line is the anchoring call, which sleeps nothing. The second shows 33.00 rather
    // than 33.30 because only whole milliseconds are slept.
    EXPECT_EQ(err, "[pace] div=2 budget=33.30 slept=0.00\n[pace] div=2 budget=33.30 slept=33.00\n");
}

TEST(Pacer, TraceLevelOneLogsNoPacing) {
    ScopedEnv trace("VORNAX_TRACE_PACE", "1");
    FakeClock clock;
    FakePaceServices services;
    Pacer pacer(clock, services);
    ::testing::internal::CaptureStderr();
    pacer.pace();
    pacer.pace();
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), IsEmpty());
}

// ---- Pictures the frame loop left to the pump ----

TEST(PacerPending, WithoutInterpolationThePictureIsHandedOverAfterTheSleep) {
    // The rate stays 0 in this group, so there are no slots and the pending picture is settled by
    // pace() itself.
    FakeClock clock;
    FakePaceServices services;
    Pacer pacer(clock, services);
    pacer.pace();
    pacer.defer_picture();
    pacer.pace();
    EXPECT_EQ(services.hand_offs, 1);
    EXPECT_FALSE(pacer.picture_pending());
}

TEST(PacerPending, StaysPendingWhileABlendFitsAndNoneWasDrawn) {
    FakeClock clock;
    FakePaceServices services;
    services.interpolating = true;
    services.fits = true;
    Pacer pacer(clock, services);
    pacer.pace();
    pacer.defer_picture();
    pacer.pace();
    // The picture is held back so that a blend can still come before it. Neither way of showing it
    // may have been used yet.
    EXPECT_TRUE(pacer.picture_pending());
    EXPECT_EQ(services.hand_offs + services.ends, 0);

    services.fit.blend_drawn = true;  // a blend was drawn: the end picture goes now
    pacer.pace();
    EXPECT_FALSE(pacer.picture_pending());
    // With interpolation on, the picture goes out through present_end(). A plain hand-off as well
    // would show it twice.
    EXPECT_EQ(services.ends, 1);
    EXPECT_EQ(services.hand_offs, 0);
}

TEST(PacerPending, WithInterpolationAndNoTimeTheEndPictureIsPresented) {
    FakeClock clock;
    FakePaceServices services;
    // fits keeps its default of false, so there is no blend worth waiting for and the end picture
    // goes in the same call.
    services.interpolating = true;
    Pacer pacer(clock, services);
    pacer.pace();
    pacer.defer_picture();
    pacer.pace();
    EXPECT_FALSE(pacer.picture_pending());
    EXPECT_EQ(services.ends, 1);
}

// ---- The FrameRate spread ----

// Runs `ticks` ticks that take no time; each is a new host frame.
void run_ticks(Pacer& pacer, FakePaceServices& services, int ticks) {
    for (int i = 0; i < ticks; ++i) {
        // The frame number has to change before pace(). With the same number the pacer takes the
        // call for another turn of the old tick and counts no tick picture.
        ++services.frame;
        pacer.tick_begin();
        pacer.pace();
    }
}

TEST(PacerSpread, At120HzTheTickTakesTheFirstSlotAndExtrasFillTheRest) {
    FakeClock clock;
    FakePaceServices services;
    services.rate = 120;
    Pacer pacer(clock, services);
    pacer.pace();  // anchors
    u64 start = clock.now;
    run_ticks(pacer, services, 10);
    // 33.30 ms ticks, 8.33 ms slots: the tick's own picture, then 3 extra ones.
    EXPECT_EQ(pacer.window().tick_pictures, 10);
    // With the tick starting at 0, its own picture takes slot 0 and extras fall at 8.33, 16.67 and
    // 25.00 ms. The next slot, 33.33, lies past the 33.30 deadline and is left to the next tick.
    // Ten ticks give 10 x 3 = 30.
    EXPECT_EQ(pacer.window().extra_pictures, 30);
    EXPECT_EQ(services.hand_offs, 30);
    EXPECT_EQ(pacer.window().pulled_up, 0);
    // Reading the flag clears it, so the second call returns false.
    EXPECT_TRUE(pacer.take_extra_shown());
    EXPECT_FALSE(pacer.take_extra_shown());
    // Pacing still ends each tick on its deadline.
    EXPECT_EQ(pacer.deadline(), start + 10 * budget_ticks(33.30));
    EXPECT_GE(clock.now, pacer.deadline());
    // Allows 0.1 ms past the deadline, since the wait moves the clock in small steps and need not
    // hit it exactly.
    EXPECT_LT(clock.now, pacer.deadline() + 100000);
}

TEST(PacerSpread, SlotsAreOneRateThOfASecond) {
    FakeClock clock;
    FakePaceServices services;
    services.rate = 120;
    Pacer pacer(clock, services);
    pacer.pace();
    u64 anchor = clock.now;
    ++services.frame;
    pacer.pace();
    // Anchored at the tick's start, one slot for the tick picture and three for extras.
    EXPECT_EQ(pacer.slot_clock(), anchor + 4 * (1000000000ull / 120));
}

TEST(PacerSpread, AStallPullsTheSlotClockUp) {
    FakeClock clock;
    FakePaceServices services;
    services.rate = 120;
    Pacer pacer(clock, services);
    pacer.pace();
    run_ticks(pacer, services, 2);
    clock.advance_ms(100.0);  // late: re-anchored without a spread
    // The slot clock stands near 66.67 ms after two ticks while the time is about 166.6. This tick
    // is late and only re-anchors, so the slot clock stays behind and nothing is counted yet.
    run_ticks(pacer, services, 1);
    EXPECT_EQ(pacer.window().pulled_up, 0);
    u64 before = clock.now;
    run_ticks(pacer, services, 1);  // the slot clock is far behind now
    EXPECT_EQ(pacer.window().pulled_up, 1);
    // Pulled up to the start of this tick in one move and counted once. The roughly 100 ms of
    // missed slots are dropped instead of being filled with a burst of pictures.
    EXPECT_EQ(pacer.slot_clock(), before + 4 * (1000000000ull / 120));
}

TEST(PacerSpread, APendingTickPictureIsHandedOverInTheFirstSlot) {
    FakeClock clock;
    FakePaceServices services;
    services.rate = 120;
    Pacer pacer(clock, services);
    pacer.pace();
    ++services.frame;
    pacer.defer_picture();
    pacer.pace();
    EXPECT_FALSE(pacer.picture_pending());
    // A tick picture is counted only when the frame loop has already shown it. Here the pump hands
    // it over itself.
    EXPECT_EQ(pacer.window().tick_pictures, 0);
    EXPECT_EQ(services.hand_offs, 4);  // the pending picture, then three repeats
}

TEST(PacerSpread, ASecondTurnOfTheSameTickOnlyHandsOverExtras) {
    FakeClock clock;
    FakePaceServices services;
    services.rate = 120;
    Pacer pacer(clock, services);
    pacer.set_divider_override(1);  // idle turns of the cartridge loop
    pacer.pace();
    ++services.frame;
    pacer.pace();
    pacer.pace();  // same host frame
    EXPECT_EQ(pacer.window().tick_pictures, 1);
    // The first turn ends at 16.65 ms and has room for one extra at 8.33. The second ends at 33.30
    // and takes those at 16.67 and 25.00.
    EXPECT_EQ(pacer.window().extra_pictures, 3);  // 16.65 ms turns: 1 + 2 slots
}

TEST(PacerSpread, InterpolationDrawsBlendsAcrossTheTick) {
    FakeClock clock;
    FakePaceServices services;
    services.rate = 120;
    services.interpolating = true;
    // This alone makes the blends happen: fits is still false, so the spread does not depend on
    // blend_fits() here.
    services.fit = {true, false};
    Pacer pacer(clock, services);
    pacer.pace();
    run_ticks(pacer, services, 1);
    ASSERT_EQ(services.blends, 3);
    EXPECT_EQ(services.hand_offs, 0);
    // Alpha is the slot's place within the tick: 8.33 / 33.30 = 0.25, 16.67 / 33.30 = 0.50, 25.00
    // / 33.30 = 0.75.
    EXPECT_NEAR(services.alphas[0], 0.25, 0.01);
    EXPECT_NEAR(services.alphas[1], 0.50, 0.01);
    EXPECT_NEAR(services.alphas[2], 0.75, 0.01);
    EXPECT_EQ(pacer.window().late_blends, 0);
    EXPECT_EQ(pacer.window().extra_pictures, 3);
}

TEST(PacerSpread, WithoutTimeForABlendTheEndPictureIsPresented) {
    FakeClock clock;
    FakePaceServices services;
    services.rate = 120;
    services.interpolating = true;
    services.end_result = false;  // the interpolation declines: nothing counted
    Pacer pacer(clock, services);
    pacer.pace();
    run_ticks(pacer, services, 1);
    EXPECT_EQ(services.blends, 0);
    // Tried again in each of the three extra slots, because a refused end picture leaves the slot
    // unfilled.
    EXPECT_EQ(services.ends, 3);
    EXPECT_EQ(pacer.window().extra_pictures, 0);
}

TEST(PacerSpread, AnEndPictureAlreadyPresentedDrawsNothingMore) {
    FakeClock clock;
    FakePaceServices services;
    services.rate = 120;
    services.interpolating = true;
    services.fit = {true, false};
    // Once the end picture of the tick is on screen, a blend would step back in time and a repeat
    // would add nothing.
    services.end_done = true;
    Pacer pacer(clock, services);
    pacer.pace();
    run_ticks(pacer, services, 1);
    EXPECT_EQ(services.blends + services.ends + services.hand_offs, 0);
    EXPECT_EQ(pacer.window().extra_pictures, 0);
}

// ---- Waiting ----

TEST(PacerWait, SleepsAllButTheLastMillisecondsThenYields) {
    FakeClock clock;
    FakePaceServices services;
    Pacer pacer(clock, services);
    u64 target = clock.now + 5 * kMs + kMs / 2;
    pacer.wait_until(target, clock.frequency());
    // Must stop the test on failure, as the lines below read two sleeps and build a range starting
    // at the third.
    ASSERT_GE(clock.sleep_count, 3);
    EXPECT_EQ(clock.sleeps[0], 4u);  // 5.5 ms left: all but the last 1.5
    EXPECT_EQ(clock.sleeps[1], 1u);  // 1.5 ms left
    // sleep_count can run past the recorded array, so the range ends at kMaxSleeps at the latest.
    std::vector<unsigned> rest(clock.sleeps + 2, clock.sleeps + std::min(clock.sleep_count, FakeClock::kMaxSleeps));
    // Sleeps of 0 only yield. They cover the final half millisecond, where a sleep of 1 would
    // overshoot.
    EXPECT_THAT(rest, Each(0u));
    EXPECT_GE(clock.now, target);
    EXPECT_LT(clock.now, target + 20000 + 1);
}

TEST(PacerWait, ATargetInThePastReturnsAtOnce) {
    FakeClock clock;
    FakePaceServices services;
    Pacer pacer(clock, services);
    // The clock is unsigned, so target minus now would wrap to a huge wait here if it were taken
    // without comparing first.
    pacer.wait_until(clock.now - kMs, clock.frequency());
    EXPECT_EQ(clock.sleep_count, 0);
}

TEST(PacerWait, OvershootingSleepsStillEndAtTheTarget) {
    FakeClock clock;
    clock.overshoot_ns = 700000;  // every sleep lands 0.7 ms late
    FakePaceServices services;
    Pacer pacer(clock, services);
    u64 target = clock.now + 10 * kMs;
    pacer.wait_until(target, clock.frequency());
    EXPECT_GE(clock.now, target);
    // Lateness must not add up: two sleeps late by 0.7 ms each would already make 1.4 ms if the
    // time left were not measured again.
    EXPECT_LT(clock.now, target + kMs);
}

// ---- Reports ----

// 1..120 ms in a scrambled order (the percentiles come from a sorted copy).
std::vector<double> scrambled_intervals() {
    std::vector<double> v(120);
    // 37 and 120 share no factor, so i * 37 % 120 meets each of 0 to 119 exactly once: 1, 38, 75,
    // 112, 29 and so on after adding 1.
    for (int i = 0; i < 120; ++i) v[i] = static_cast<double>((i * 37) % 120 + 1);
    return v;
}

TEST(PaceReport, PrintsThePercentilesOf120PictureIntervals) {
    FakeClock clock;
    FakePaceServices services;
    Pacer pacer(clock, services);
    ::testing::internal::CaptureStderr();
    pacer.pace_report(clock.now, clock.frequency(), 1, 120);  // records the time only
    for (double ms : scrambled_intervals()) {
        clock.advance_ms(ms);
        pacer.pace_report(clock.now, clock.frequency(), 1, 120);
    }
    std::string err = ::testing::internal::GetCapturedStderr();
    // The intervals sum to 120 x 121 / 2 = 7260 ms, so the rate is 120 / 7.26 = 16.53. In the
    // sorted copy p50 is entry 60 (61 ms) and p95 is entry 114 (115 ms), counting from 0. The
    // picture counts are 0 because pace() never ran.
    EXPECT_EQ(err,
              "[frame-pace] target 120 Hz: 120 picture(s) in 7.260s = 16.53/s (0 tick + 0 extra) interval ms avg "
              "60.50 p50 61.00 p95 115.00 max 120.00, 0 pulled-up slot(s)\n");
    EXPECT_EQ(pacer.window().intervals, 0);
}

TEST(PaceReport, WithoutATraceLevelItIsSilentButTheWindowStillRestarts) {
    FakeClock clock;
    FakePaceServices services;
    services.rate = 120;
    Pacer pacer(clock, services);
    ::testing::internal::CaptureStderr();
    pacer.pace();
    run_ticks(pacer, services, 40);  // 160 pictures
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), IsEmpty());
    EXPECT_LT(pacer.window().intervals, 120);
    // The window closes at the tick picture of tick 31, which leaves 9 ticks for the new one.
    EXPECT_LT(pacer.window().tick_pictures, 40);  // the counters started over
}

TEST(PaceReport, ASpreadRunReportsItsTickAndExtraCounts) {
    ScopedEnv trace("VORNAX_TRACE_PACE", "1");
    FakeClock clock;
    FakePaceServices services;
    services.rate = 120;
    Pacer pacer(clock, services);
    ::testing::internal::CaptureStderr();
    pacer.pace();
    // Four pictures a tick; the first picture only starts the window, so the
    // 120th interval is the tick picture of tick 31.
    run_ticks(pacer, services, 31);
    std::vector<std::string> lines;
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(err, HasSubstr("[frame-pace] target 120 Hz: 120 picture(s) in "));
    // 31 + 90 is 121 pictures, one more than the 120 intervals between them.
    EXPECT_THAT(err, HasSubstr(" (31 tick + 90 extra) interval ms avg 8.3"));
    EXPECT_THAT(err, HasSubstr(", 0 pulled-up slot(s)\n"));
    EXPECT_EQ(pacer.window().tick_pictures, 0);
    // The window restarted in the middle of tick 31, so that tick's three extras are already in
    // the new one.
    EXPECT_EQ(pacer.window().extra_pictures, 3);
}

TEST(FpsReport, PrintsThePercentilesOf120TurnIntervals) {
    ScopedEnv trace("VORNAX_TRACE_PACE", "1");
    FakeClock clock;
    FakePaceServices services;
    Pacer pacer(clock, services);
    ::testing::internal::CaptureStderr();
    // Only notes the starting time. The 120 calls in the loop then give exactly one full window.
    pacer.fps_report();
    for (double ms : scrambled_intervals()) {
        clock.advance_ms(ms);
        pacer.fps_report();
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[fps] 120 frames in 7.260s = 16.53 fps (divider 2, budget 33.30ms) frame ms avg 60.50 p50 61.00 p95 "
              "115.00 max 120.00\n");
}

TEST(FpsReport, NothingUnlessTheTraceSwitchIsANonZeroNumber) {
    // The cast gives the list a single element type, since nullptr next to string literals would
    // not deduce.
    for (const char* value : {static_cast<const char*>(nullptr), "0", "abc"}) {
        ScopedEnv trace("VORNAX_TRACE_PACE", value);
        FakeClock clock;
        FakePaceServices services;
        Pacer pacer(clock, services);
        ::testing::internal::CaptureStderr();
        // 300 turns make 299 intervals, more than two full windows, so the silence comes from the
        // switch and not from a window still filling.
        for (int i = 0; i < 300; ++i) {
            clock.advance_ms(16.65);
            pacer.fps_report();
        }
        EXPECT_THAT(::testing::internal::GetCapturedStderr(), IsEmpty()) << (value ? value : "(unset)");
    }
}

}  // namespace
