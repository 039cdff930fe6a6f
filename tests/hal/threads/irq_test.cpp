// Emulated interrupts: a switch asked for inside the vertical blank, the idle
// wait's end at the owed vertical blank, timer 0's overflows, the scan-line
// walk and the completion stubs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/thread_child.h"
#include "fixtures.h"
#include "hal/threads/irq.h"
#include "hal/threads/timer0.h"
#include "qvo/io/io.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

// The last slot of ok[], kept apart from the low ones the cases use for results. It is set when
// the layer is missing, so the zeroed Outcome of a child that died early would read as "kept";
// that is why the cases assert the exit code first.
constexpr int kRegistersMissing = 15;  // ok[] index: the register layer is not there

u32 reg(u32 address, unsigned size = 4) { return static_cast<u32>(io_read(address, size)); }
void set_reg(u32 address, u32 value, unsigned size = 4) { io_write(address, value, size); }

// Opens the common gates of `bits`: IME, IE and the interrupt-disable flag.
void open_gates(u32 bits) {
    set_reg(kRegIme, 1);
    // ORed in, so sources that are already enabled stay enabled. A case that needs a gate shut
    // closes it after this call.
    set_reg(kRegIe, reg(kRegIe) | bits);
    irq_flag_enable();
}

// Returns from the enclosing child function, so it belongs at the top of a body that returns void,
// before the first register access. ASSERT_REGISTERS_KEPT turns the mark into a failure on the
// parent's side.
#define REQUIRE_REGISTERS(out)                      \
    do {                                            \
        if (!child_registers_ready()) {             \
            (out).ok[kRegistersMissing] = true;     \
            return;                                 \
        }                                           \
    } while (0)

// A register layer that does not keep what is written is a broken layer: the
// case fails.
#define ASSERT_REGISTERS_KEPT(o) \
    ASSERT_FALSE((o).ok[kRegistersMissing]) << "the register layer does not keep register values"

// ---- A switch asked for inside the vertical blank ----

void vblank_wakes_sleep_queue() {
    // The log entries bracket the wake. If the wake switches to main at once, nothing after it has
    // run by the time main finishes: 11 is missing from the log, and values[1] and values[2] keep
    // the zeros they started with.
    g_outcome->log.add(10);
    g_outcome->values[0] = ARMProcessorMode();
    OS_WakeupThread(&data_0209d500());
    g_outcome->log.add(11);
    g_outcome->values[1] = data_020a6134().current->id;
    g_outcome->values[2] = data_020a6134().pending;
}

// The expectations describe the moment main has woken, not the end of the handler. In "at_once"
// the handler was entered but has not returned, so vbl_dispatch is still 0 although 10 is in the
// log.
struct DeferCase {
    const char* name;
    ChildEnv env;
    std::vector<int> order;  // 10/11 the handler before and after its wake, 2 main after its sleep
    u32 mode_in_handler;
    u32 current_after_wake;
    u32 pending_after_wake;
    u64 deferred;
    u64 vbl_dispatch;  // when main runs again
};
void PrintTo(const DeferCase& c, std::ostream* os) { *os << c.name; }

class SwitchInsideVblank : public ::testing::TestWithParam<DeferCase> {};

TEST_P(SwitchInsideVblank, TakesEffectAtTheHandlersReturn) {
    Outcome o{};
    ChildRun run = run_in_child(GetParam().env, o, [](Outcome& out) {
        REQUIRE_REGISTERS(out);
        g_outcome = &out;
        irq_table()[0] = vblank_wakes_sleep_queue;
        // Divider 2 would let an unwoken wait last three vertical blanks (the "owed_third" case
        // below). One dispatch at the time main runs therefore shows that the handler's wake
        // brought it back, and not the end of the wait.
        game_frame_divider() = 2;
        data_0209d4f0() = 1;
        out.log.add(1);
        OS_SleepThread(&data_0209d500());
        out.log.add(2);
        out.counters = thread_counter_values();
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_REGISTERS_KEPT(o);
    std::vector<int> order = {1};
    // Main logs 1 before it sleeps in each mode, so the parameter holds just the part that
    // differs.
    order.insert(order.end(), GetParam().order.begin(), GetParam().order.end());
    EXPECT_THAT(o.log.list(), ElementsAreArray(order));
    EXPECT_EQ(o.values[0], GetParam().mode_in_handler);
    EXPECT_EQ(o.values[1], GetParam().current_after_wake);
    EXPECT_EQ(o.values[2], GetParam().pending_after_wake);
    EXPECT_EQ(o.counters.deferred, GetParam().deferred);
    EXPECT_EQ(o.counters.vbl_dispatch, GetParam().vbl_dispatch);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SwitchInsideVblank,
    ::testing::Values(
        // Interrupt mode: the reschedule only marks itself pending.
        DeferCase{"irq_mode", {}, {10, 11, 2}, kCpsrModeIrq, 1, 1, 1, 1},
        // No interrupt mode: the context switch itself is deferred.
        DeferCase{"deferred_switch", {{"VORNAX_DET3", "0"}}, {10, 11, 2}, kCpsrModeSystem, 1, 1, 1, 1},
        // Neither: main runs at once, before the rest of the handler.
        DeferCase{"at_once", {{"VORNAX_DET3", "0"}, {"VORNAX_DET2_IRQDEFER", "0"}}, {10, 2}, kCpsrModeSystem, 0, 0,
                  0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The idle wait ----

void vblank_counts() { ++g_outcome->values[20]; }

// Counts its own calls so that the framepump counter can be checked against calls that really
// arrived.
int frame_pump_counts(u32 halts) {
    ++g_outcome->values[21];
    g_outcome->values[22] += halts;
    return 1;
}

struct WaitCase {
    const char* name;
    ChildEnv env;
    u32 divider;
    u8 frame_wait;
    u64 vblanks;     // delivered before the wait ended
    u64 halts;
    u64 framepumps;
    u32 owed_after;  // the owed rule zeroes it; the halt budget leaves it
};
void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class IdleWait : public ::testing::TestWithParam<WaitCase> {};

TEST_P(IdleWait, EndsWhenItHasLastedLongEnough) {
    // The child's lambda has no captures and cannot read the test's locals. The parameters go
    // through statics, filled before run_in_child() so that the child starts with them.
    static u32 divider;
    static u8 frame_wait;
    divider = GetParam().divider;
    frame_wait = GetParam().frame_wait;
    Outcome o{};
    ChildRun run = run_in_child(GetParam().env, o, [](Outcome& out) {
        REQUIRE_REGISTERS(out);
        g_outcome = &out;
        irq_table()[0] = vblank_counts;
        thread_set_frame_pump(frame_pump_counts);
        game_frame_divider() = divider;
        data_0209d4f0() = frame_wait;
        // The count has to start from zero, since the halts of this one wait are compared with
        // exact numbers.
        halt_counters_reset();
        OS_SleepThread(&data_0209d500());  // nothing wakes this queue but the end of the wait
        out.log.add(1);
        out.values[0] = owed_vblank_counter();
        out.values[1] = halt_counter();
        out.counters = thread_counter_values();
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_REGISTERS_KEPT(o);
    EXPECT_THAT(o.log.list(), ElementsAre(1));
    EXPECT_EQ(o.counters.vbl_dispatch, GetParam().vblanks);
    EXPECT_EQ(o.values[20], GetParam().vblanks);
    EXPECT_EQ(o.counters.halts, GetParam().halts);
    EXPECT_EQ(o.counters.framepump, GetParam().framepumps);
    EXPECT_EQ(o.values[21], GetParam().framepumps);
    // One wait was ended without a wake. The vertical-blank queue case below is the counterpart:
    // there vbl_wakes is 1 and starved stays 0.
    EXPECT_EQ(o.counters.starved, 1u);
    EXPECT_EQ(o.values[0], GetParam().owed_after);
    EXPECT_EQ(o.values[1], 0u);  // the halt counter starts over
}

// The owed rule waits for divider + 1 vertical blanks: 2 + 1 = 3 for "owed_third", 1 + 1 = 2 for
// "divider_one". Divider 9 gives the same 2 as divider 1. In "halt_budget" the wait stops at the
// second halt and the two owed vertical blanks stay on the counter.
INSTANTIATE_TEST_SUITE_P(
    Waits, IdleWait,
    ::testing::Values(
        // Divider 2 and one owed vertical blank more: the third one ends it.
        WaitCase{"owed_third", {}, 2, 1, 3, 3, 3, 0},
        WaitCase{"owed_without_extra", {{"VORNAX_DET2_OWED1", "0"}}, 2, 1, 2, 2, 2, 0},
        WaitCase{"divider_one", {}, 1, 1, 2, 2, 2, 0},
        WaitCase{"divider_out_of_range", {}, 9, 1, 2, 2, 2, 0},
        // Without the owed rule the halt budget (the divider) ends it.
        WaitCase{"halt_budget", {{"VORNAX_DET_FRAMEWAIT", "0"}}, 2, 1, 2, 2, 2, 2},
        // Flag lowered: no vertical blank, no frame pump; the budget ends it.
        WaitCase{"flag_lowered", {}, 3, 0, 0, 3, 0, 0},
        // Vertical blanks at every halt, whatever the flag.
        WaitCase{"every_halt", {{"VORNAX_DET_VBLFRAME", "0"}}, 2, 0, 2, 2, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Samples the state from inside the handler, because both words have changed again by the time
// main could look at them.
void vblank_sees_if() {
    g_outcome->values[0] = reg(kRegIf) & kIrqVBlank;
    g_outcome->values[1] = data_0209d4fc();
    ++g_outcome->values[2];
}

TEST(IdleWaitHalt, WakesTheVblankQueueAfterTheDelivery) {
    Outcome o{};
    ChildRun run = run_in_child({}, o, [](Outcome& out) {
        REQUIRE_REGISTERS(out);
        g_outcome = &out;
        irq_table()[0] = vblank_sees_if;
        data_0209d4f0() = 1;
        game_frame_divider() = 2;
        // Puts main to sleep on the vertical-blank queue and returns after a single halt. The owed
        // counter is then 1, short of the three that would end a wait at divider 2, so it was the
        // queue's wake that ended it; the halt counter starts over here too.
        func_0201a4d0();
        out.values[3] = reg(kRegIf) & kIrqVBlank;
        out.values[4] = halt_counter();
        out.values[5] = owed_vblank_counter();
        out.counters = thread_counter_values();
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_REGISTERS_KEPT(o);
    EXPECT_EQ(o.values[0], kIrqVBlank);  // IF bit 0 is set while the handler runs
    EXPECT_EQ(o.values[1], 1u);          // main still sleeps on the queue then
    EXPECT_EQ(o.values[2], 1u);
    EXPECT_EQ(o.values[3], 0u);
    EXPECT_EQ(o.values[4], 0u);
    EXPECT_EQ(o.values[5], 1u);
    EXPECT_EQ(o.counters.halts, 1u);
    EXPECT_EQ(o.counters.vbl_wakes, 1u);
    EXPECT_EQ(o.counters.starved, 0u);
}

// The frame-wait flag is up, so only the missing handler holds the delivery back. The halt is
// still counted, but no vertical blank is entered or owed, IF stays clear and no thread switch
// takes place.
TEST(IdleWaitHalt, NoHandlerDeliversNothing) {
    Outcome o{};
    ChildRun run = run_in_child({}, o, [](Outcome& out) {
        REQUIRE_REGISTERS(out);
        data_0209d4f0() = 1;
        game_frame_divider() = 2;
        idle_halt_step();  // the frame loop's direct call on the main thread
        out.values[0] = reg(kRegIf) & kIrqVBlank;
        out.values[1] = owed_vblank_counter();
        out.counters = thread_counter_values();
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_REGISTERS_KEPT(o);
    EXPECT_EQ(o.values[0], 0u);
    EXPECT_EQ(o.values[1], 0u);
    EXPECT_EQ(o.counters.vbl_enter, 0u);
    EXPECT_EQ(o.counters.halts, 1u);
    EXPECT_EQ(o.counters.switches, 0u);
}

// ---- Timer 0 ----

void timer_handler_counts() { ++g_outcome->values[20]; }

// One frame is 560,190 clocks. The low two bits of control choose the prescaler (1, 64, 256 or
// 1024 clocks a tick), 0x40 asks for the interrupt and 0x80 runs the timer. The carry is the
// clocks left over below one tick.
struct TimerCase {
    const char* name;
    u16 reload;
    u16 control;
    u32 frames;
    u64 delivered;
    u16 counter;
    u32 carry;
};
void PrintTo(const TimerCase& c, std::ostream* os) { *os << c.name; }

class Timer0Advance : public ::testing::TestWithParam<TimerCase> {};

TEST_P(Timer0Advance, CountsOverflowsAndCarry) {
    static TimerCase c;
    c = GetParam();
    Outcome o{};
    ChildRun run = run_in_child({}, o, [](Outcome& out) {
        REQUIRE_REGISTERS(out);
        g_outcome = &out;
        irq_table()[3] = timer_handler_counts;
        open_gates(kIrqTimer0);
        set_reg(kRegTm0CntL, c.reload, 2);
        set_reg(kRegTm0CntH, c.control, 2);
        timer0_advance(c.frames);
        // Brings the record up to date before the carry is read from it.
        timer0_state_save();
        out.values[0] = reg(kRegTm0CntL, 2);
        out.values[1] = timer0_record().carry;
        out.values[2] = reg(kRegIf) & kIrqTimer0;
        out.values[3] = static_cast<u32>(timer0_delivered());
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_REGISTERS_KEPT(o);
    EXPECT_EQ(o.values[20], GetParam().delivered);
    EXPECT_EQ(o.values[3], GetParam().delivered);
    EXPECT_EQ(o.values[0], GetParam().counter);
    EXPECT_EQ(o.values[1], GetParam().carry);
    EXPECT_EQ(o.values[2], 0u);
}

// Two frames are 1,120,380 clocks, which is 1,094 ticks of 1024 and 124 clocks over; frame counts
// 0 and 7 both give this result, while 1 and 4 are taken as they are. For "four_frames", 2,240,760
// ticks are 547 periods of 0x1000 and 248 over, so the counter reads 0xF0F8.
INSTANTIATE_TEST_SUITE_P(
    Cases, Timer0Advance,
    ::testing::Values(
        // 560,190 ticks wrap by 256: 2,188 overflows and 0xFF00 + 560,190 mod 256.
        TimerCase{"reload_ff00", 0xFF00, 0xC0, 1, 2188, 0xFF3E, 0},
        TimerCase{"prescaler_64", 0, 0xC1, 1, 0, 8752, 62},
        TimerCase{"prescaler_256", 0, 0xC2, 1, 0, 2188, 62},
        // Shift 10: 547 ticks, 62 clocks carried.
        TimerCase{"prescaler_1024", 0, 0xC3, 1, 0, 547, 62},
        TimerCase{"zero_frames_is_two", 0, 0xC3, 0, 0, 1094, 124},
        TimerCase{"seven_frames_is_two", 0, 0xC3, 7, 0, 1094, 124},
        TimerCase{"four_frames", 0xF000, 0xC0, 4, 547, 0xF000 + (4 * 560190 - 0x1000) % 0x1000, 0},
        // Without its interrupt enable the timer still counts.
        TimerCase{"no_irq", 0xFF00, 0x80, 1, 0, 0xFF3E, 0},
        TimerCase{"stopped", 0x1234, 0x40, 1, 0, 0x1234, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Timer0, CarryCountsTowardTheNextAdvance) {
    Outcome o{};
    ChildRun run = run_in_child({}, o, [](Outcome& out) {
        REQUIRE_REGISTERS(out);
        set_reg(kRegTm0CntL, 0, 2);
        set_reg(kRegTm0CntH, 0x83, 2);
        timer0_advance(1);
        // The second advance starts with the 62 clocks of the first. At 62 clocks a frame the
        // carry would pass 1024 and give an extra tick in the 17th advance, so two advances have
        // to be judged by the carry itself and not by the tick count.
        timer0_advance(1);
        timer0_state_save();
        out.values[0] = reg(kRegTm0CntL, 2);
        out.values[1] = timer0_record().carry;
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_REGISTERS_KEPT(o);
    EXPECT_EQ(o.values[0], 547u + 547u);  // 560,190 + 62 clocks give 547 ticks again
    EXPECT_EQ(o.values[1], 124u);
}

TEST(Timer0, RestartLatchesANewReload) {
    Outcome o{};
    ChildRun run = run_in_child({}, o, [](Outcome& out) {
        REQUIRE_REGISTERS(out);
        g_outcome = &out;
        irq_table()[3] = timer_handler_counts;
        open_gates(kIrqTimer0);
        set_reg(kRegTm0CntL, 0xFF00, 2);
        set_reg(kRegTm0CntH, 0xC0, 2);
        timer0_advance(1);
        out.values[0] = out.values[20];
        set_reg(kRegTm0CntH, 0x40, 2);  // stopped at the next advance
        // This advance has to stand between stop and restart: it is where the stop takes effect,
        // and the next start then latches 0xF000. It delivers nothing, so the total stays at
        // 2,188.
        timer0_advance(1);
        out.values[1] = out.values[20];
        set_reg(kRegTm0CntL, 0xF000, 2);
        set_reg(kRegTm0CntH, 0xC0, 2);
        timer0_advance(1);
        out.values[2] = out.values[20];
        out.values[3] = reg(kRegTm0CntL, 2);
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_REGISTERS_KEPT(o);
    EXPECT_EQ(o.values[0], 2188u);
    EXPECT_EQ(o.values[1], 2188u);
    // 0xF000 + 560,190 ticks with a period of 0x1000: 136 overflows.
    EXPECT_EQ(o.values[2], 2188u + 136u);
    // 560,190 is 136 periods of 0x1000 and 0xC3E over, so the counter ends at 0xF000 + 0xC3E. The
    // old reload would have left it above 0xFF00.
    EXPECT_EQ(o.values[3], 0xFC3Eu);
}

TEST(Timer0, ShutGateLeavesIfSetForALaterAdvance) {
    Outcome o{};
    ChildRun run = run_in_child({}, o, [](Outcome& out) {
        REQUIRE_REGISTERS(out);
        g_outcome = &out;
        irq_table()[3] = timer_handler_counts;
        // IE and the disable flag are open here and only IME is shut, so each gate is tried by
        // itself.
        set_reg(kRegIe, kIrqTimer0);
        set_reg(kRegIme, 0);
        irq_flag_enable();
        set_reg(kRegTm0CntL, 0xFF00, 2);
        set_reg(kRegTm0CntH, 0xC0, 2);
        timer0_advance(1);
        out.values[0] = out.values[20];
        out.values[1] = reg(kRegIf) & kIrqTimer0;
        // The disable flag shuts it as well.
        set_reg(kRegIme, 1);
        irq_flag_disable();
        timer0_advance(1);
        out.values[2] = out.values[20];
        irq_flag_enable();
        // The gates are open again, but the overflows of the two shut advances left just one IF
        // bit and no count. The total is therefore 2,188 and not three times that, and the open
        // advance leaves IF clear.
        timer0_advance(1);
        out.values[3] = out.values[20];
        out.values[4] = reg(kRegIf) & kIrqTimer0;
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_REGISTERS_KEPT(o);
    EXPECT_EQ(o.values[0], 0u);
    EXPECT_EQ(o.values[1], kIrqTimer0);
    EXPECT_EQ(o.values[2], 0u);
    // Each advance that finds the gate open delivers its own overflows.
    EXPECT_EQ(o.values[3], 2188u);
    EXPECT_EQ(o.values[4], 0u);
}

// The game's tick re-arms its callback row after every overflow, as the
// completion routine clears it.
void tick_like_callback(void* argument) {
    ++g_outcome->values[20];
    g_outcome->values[21] = static_cast<u32>(reinterpret_cast<std::uintptr_t>(argument));
    // Without this line the completion would find an empty row at the next overflow, and the count
    // would stop at 1.
    data_020a60f4()[0].function = tick_like_callback;
}

// The two rows differ in keep_enabled alone. It decides whether the completion leaves the source's
// bit in IE, and through that whether later overflows of the same advance still find an open gate.
struct CompletionCase {
    const char* name;
    u32 keep_enabled;
    u32 calls;
    u32 ie_after;
    u32 if_after;
};
void PrintTo(const CompletionCase& c, std::ostream* os) { *os << c.name; }

class Timer0Completion : public ::testing::TestWithParam<CompletionCase> {};

TEST_P(Timer0Completion, RunsTheCallbackRow) {
    static u32 keep;
    keep = GetParam().keep_enabled;
    Outcome o{};
    ChildRun run = run_in_child({}, o, [](Outcome& out) {
        REQUIRE_REGISTERS(out);
        g_outcome = &out;
        // Seats the completion stub in entry 3, so each delivered overflow goes from the table
        // through the stub to row 0 of data_020a60f4(). The timer cases above put their handler
        // straight into the table and bypass the row.
        irq_table_seat();
        // The vertical blank is enabled as well, to show that the completion takes only timer 0's
        // bit out of IE.
        open_gates(kIrqTimer0 | kIrqVBlank);
        IrqCallbackRow& row = data_020a60f4()[0];
        row.function = tick_like_callback;
        row.keep_enabled = keep;
        row.argument = 0x77;
        set_reg(kRegTm0CntL, 0xFF00, 2);
        set_reg(kRegTm0CntH, 0xC0, 2);
        timer0_advance(1);
        out.values[0] = irq_check_word();
        out.values[1] = reg(kRegIe);
        out.values[2] = reg(kRegIf) & kIrqTimer0;
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_REGISTERS_KEPT(o);
    EXPECT_EQ(o.values[20], GetParam().calls);
    EXPECT_EQ(o.values[21], 0x77u);
    EXPECT_EQ(o.values[0], kIrqTimer0);
    EXPECT_EQ(o.values[1], GetParam().ie_after);
    EXPECT_EQ(o.values[2], GetParam().if_after);
}

// In "disabled_after_one" the first of the 2,188 overflows runs the callback and shuts the gate.
// The other 2,187 come down to one set bit in IF.
INSTANTIATE_TEST_SUITE_P(
    Rows, Timer0Completion,
    ::testing::Values(CompletionCase{"kept_enabled", 1, 2188, kIrqTimer0 | kIrqVBlank, 0},
                      // The first completion switches timer 0 off in IE; the rest wait in IF.
                      CompletionCase{"disabled_after_one", 0, 1, kIrqVBlank, kIrqTimer0}),
    [](const auto& info) { return std::string(info.param.name); });

// The register values are those of "reload_ff00", where one frame moves the counter to 0xFF3E.
// Reading 0xFF00 after the advance shows that the timer stood still.
TEST(Timer0, OffSwitchFreezesIt) {
    Outcome o{};
    ChildRun run = run_in_child({{"VORNAX_TIMER0_OFF", ""}}, o, [](Outcome& out) {
        REQUIRE_REGISTERS(out);
        set_reg(kRegTm0CntL, 0xFF00, 2);
        set_reg(kRegTm0CntH, 0xC0, 2);
        timer0_advance(1);
        out.values[0] = reg(kRegTm0CntL, 2);
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_REGISTERS_KEPT(o);
    EXPECT_EQ(o.values[0], 0xFF00u);
}

TEST(Timer0, StateRoundTripsThroughItsRecord) {
    Outcome o{};
    ChildRun run = run_in_child({{"VORNAX_IRQ_CENSUS", "1"}}, o, [](Outcome& out) {
        REQUIRE_REGISTERS(out);
        // With IE clear the overflow cannot be delivered, so it stays in IF and the record has a
        // pending bit to carry. It is also why the census reports no delivered interrupts.
        set_reg(kRegIe, 0);
        set_reg(kRegTm0CntL, 0xFF00, 2);
        set_reg(kRegTm0CntH, 0xC3, 2);
        timer0_advance(1);  // 547 ticks, one overflow left pending in IF
        timer0_state_save();
        Timer0Record saved = timer0_record();
        out.values[0] = saved.magic;
        out.values[1] = saved.cnt_l;
        out.values[2] = saved.if_bit3;

        // Another timeline, then the saved one back.
        set_reg(kRegTm0CntH, 0x00, 2);
        timer0_advance(1);
        set_reg(kRegTm0CntL, 0x0001, 2);
        // Writing the bit to IF acknowledges it, so the bit read after the restore must come from
        // the record.
        set_reg(kRegIf, kIrqTimer0);
        timer0_state_restore();
        out.values[3] = reg(kRegTm0CntL, 2);
        out.values[4] = reg(kRegTm0CntH, 2);
        out.values[5] = reg(kRegIf) & kIrqTimer0;
        // Taking the restored 0xFF23 as a new reload would shorten the period from 0x100 to 0xDD.
        // With the saved reload, 0xFF23 + 547 wraps twice and ends at 0xFF46.
        timer0_advance(1);  // continues with the saved reload and carry, no new latch
        out.values[6] = reg(kRegTm0CntL, 2);

        // A record with the wrong magic changes nothing.
        timer0_record().magic = 0x12345678;
        timer0_record().cnt_l = 0x4444;
        set_reg(kRegTm0CntL, 0x0101, 2);
        timer0_state_restore();
        out.values[7] = reg(kRegTm0CntL, 2);
        // The census is printed on the way out of the process, so the child exits here and does
        // not return from the lambda. The results have to be in the record by now; the printed
        // registers are those of the refused restore.
        std::exit(0);  // the census line
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_REGISTERS_KEPT(o);
    EXPECT_EQ(o.values[0], kTimer0RecordMagic);
    EXPECT_EQ(o.values[1], 0xFF23u);  // 0xFF00 + 547 wraps twice with period 0x100
    EXPECT_EQ(o.values[2], kIrqTimer0);
    EXPECT_EQ(o.values[3], o.values[1]);
    EXPECT_EQ(o.values[4], 0xC3u);
    EXPECT_EQ(o.values[5], kIrqTimer0);
    // 547 ticks and the carried 62 clocks: (0xFF23 + 547) wraps with period 0x100.
    u32 expected = 0xFF23u + 547u;
    while (expected >= 0x10000) expected -= 0x100;
    EXPECT_EQ(o.values[6], expected);
    EXPECT_EQ(o.values[7], 0x0101u);
    EXPECT_THAT(run.err, HasSubstr("[timer0] census: overflow irqs delivered=0 TM0CNT_L=0101 TM0CNT_H=00c3\n"));
}

// ---- The scan-line walk ----

void hblank_moves_window() {
    // Counts each call, and separately the calls that see both the IF bit and the DISPSTAT flag
    // raised. Equal totals show that both were up during every delivery.
    Outcome& out = *g_outcome;
    ++out.values[20];
    if ((reg(kRegIf) & kIrqHBlank) && (reg(kRegDispstat, 2) & 2)) ++out.values[21];
    // Each line leaves a different value, so an entry of the window log can be traced to the line
    // whose handler wrote it.
    set_reg(kRegWindowA, 0x1000 + reg(kRegVcount, 2));
}

// Opens every gate the scan-line delivery checks. The window start values cannot come from the
// handler, which writes 0x1000 plus the line number, so an untouched word is easy to tell.
void setup_hblank() {
    irq_table()[1] = hblank_moves_window;
    open_gates(kIrqHBlank);
    set_reg(kRegDispstat, 1u << 4, 2);
    set_reg(kRegWindowA, 0xAAAA0000);
    set_reg(kRegWindowB, 0xBBBB0000);
}

TEST(HBlank, OpenGateDelivers263TimesAFrame) {
    // Adds room for the window words of the 192 drawn lines, which do not fit into Outcome's
    // values.
    struct Walk {
        Outcome o;
        u32 lines_a[192];
        u32 lines_b[192];
    };
    Walk w{};
    ChildRun run = run_in_child({}, w, [](Walk& walk) {
        REQUIRE_REGISTERS(walk.o);
        g_outcome = &walk.o;
        setup_hblank();
        hblank_frame_walk();
        walk.o.ok[0] = hblank_window_lines(0, walk.lines_a);
        walk.o.ok[1] = hblank_window_lines(1, walk.lines_b);
        // There are only windows 0 and 1. The call passes lines_b on purpose: if a refused call
        // wrote to it, the check of lines_b against 0xBBBB0000 would fail.
        walk.o.ok[2] = hblank_window_lines(2, walk.lines_b);
        walk.o.values[0] = reg(kRegVcount, 2);
        walk.o.values[1] = reg(kRegIf) & kIrqHBlank;
        walk.o.values[2] = reg(kRegDispstat, 2) & 2;
        u64 dispatches = 0, changes = 0;
        hblank_counters(&dispatches, &changes);
        walk.o.values[3] = static_cast<u32>(dispatches);
        walk.o.values[4] = static_cast<u32>(changes);
        hblank_frame_walk();
        // The counters run on from walk to walk, so the second reading is 2 x 263. A null pointer
        // leaves out the number that is not wanted.
        hblank_counters(&dispatches, nullptr);
        walk.o.values[5] = static_cast<u32>(dispatches);
        std::exit(0);  // the exit report
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_REGISTERS_KEPT(w.o);
    EXPECT_EQ(w.o.values[20], 2u * 263u);
    EXPECT_EQ(w.o.values[21], 2u * 263u);  // IF bit 1 and DISPSTAT bit 1 during every call
    EXPECT_EQ(w.o.values[3], 263u);
    EXPECT_EQ(w.o.values[4], 263u);
    EXPECT_EQ(w.o.values[5], 526u);
    EXPECT_EQ(w.o.values[0], 262u);
    EXPECT_EQ(w.o.values[1], 0u);
    EXPECT_EQ(w.o.values[2], 0u);
    EXPECT_TRUE(w.o.ok[0]);
    EXPECT_TRUE(w.o.ok[1]);
    EXPECT_FALSE(w.o.ok[2]);
    // Entry 0 is the word before line 0's delivery; entry k the word line k-1's
    // handler left, which is in force while line k is drawn.
    EXPECT_EQ(w.lines_a[0], 0xAAAA0000u);
    for (u32 k = 1; k < 192; ++k) ASSERT_EQ(w.lines_a[k], 0x1000u + (k - 1)) << k;
    for (u32 k = 0; k < 192; ++k) ASSERT_EQ(w.lines_b[k], 0xBBBB0000u) << k;
    EXPECT_THAT(run.err, HasSubstr("[irq2] HBlank edge live: handler 0x"));
    EXPECT_THAT(run.err, HasSubstr(", first delivery at VCOUNT 0\n"));
    EXPECT_THAT(run.err, HasSubstr("[det4] hblank: 526 dispatch(es), 0 of them saw the manager's pending flag"));
}

// Each case starts with all gates open and closes one of them through shut, so a delivery that
// still arrives points to that gate.
struct GateCase {
    const char* name;
    ChildEnv env;
    void (*shut)();
    const char* trace_line;  // printed under VORNAX_IRQ2_TRACE, or empty
};
void PrintTo(const GateCase& c, std::ostream* os) { *os << c.name; }

// In the expected text the gate that was closed reads 0 and the others 1; the disable flag shows
// up as cpsr. "no_handler" has the trace on and still expects silence, since the line is for a
// registered handler only.
const GateCase kShutGates[] = {
    {"ie", {{"VORNAX_IRQ2_TRACE", ""}}, [] { set_reg(kRegIe, 0); },
     "[irq2] mask-2 handler registered but the edge is SHUT: gates handler=1 ie=0 cpsr=1 ime=1 dispstat=1\n"},
    {"ime", {{"VORNAX_IRQ2_TRACE", ""}}, [] { set_reg(kRegIme, 0); },
     "[irq2] mask-2 handler registered but the edge is SHUT: gates handler=1 ie=1 cpsr=1 ime=0 dispstat=1\n"},
    {"disable_flag", {{"VORNAX_IRQ2_TRACE", ""}}, [] { irq_flag_disable(); },
     "[irq2] mask-2 handler registered but the edge is SHUT: gates handler=1 ie=1 cpsr=0 ime=1 dispstat=1\n"},
    {"dispstat", {}, [] { set_reg(kRegDispstat, 0, 2); }, ""},
    {"no_handler", {{"VORNAX_IRQ2_TRACE", ""}}, [] { irq_table()[1] = irq_handler_none; }, ""},
    {"switched_off", {{"VORNAX_IRQ2_OFF", ""}}, [] {}, ""},
};

class HBlankShut : public ::testing::TestWithParam<GateCase> {};

TEST_P(HBlankShut, DeliversNothingButStillWalksVcount) {
    static void (*shut)();
    shut = GetParam().shut;
    Outcome o{};
    ChildRun run = run_in_child(GetParam().env, o, [](Outcome& out) {
        REQUIRE_REGISTERS(out);
        g_outcome = &out;
        setup_hblank();
        // Has to follow setup_hblank(), which would open the gate again. The pointer is a static
        // for the same reason as the parameters of the idle wait.
        shut();
        // Two walks pass the shut gate on 526 lines, which gives a repeated trace line every
        // chance to appear; the parent accepts exactly one.
        hblank_frame_walk();
        hblank_frame_walk();
        // Without a delivery there is no window log to hand out, so the call returns false and the
        // null buffer is enough.
        out.ok[0] = hblank_window_lines(0, nullptr);
        out.values[0] = reg(kRegVcount, 2);
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_REGISTERS_KEPT(o);
    EXPECT_EQ(o.values[20], 0u);
    EXPECT_FALSE(o.ok[0]);
    EXPECT_EQ(o.values[0], 262u);
    std::string line = GetParam().trace_line;
    if (!line.empty()) {
        // Once for a gate state, not once a line.
        std::size_t first = run.err.find(line);
        ASSERT_NE(first, std::string::npos) << run.err;
        EXPECT_EQ(run.err.find(line, first + 1), std::string::npos);
    } else {
        EXPECT_THAT(run.err, Not(HasSubstr("edge is SHUT")));
    }
}

INSTANTIATE_TEST_SUITE_P(Gates, HBlankShut, ::testing::ValuesIn(kShutGates),
                         [](const auto& info) { return std::string(info.param.name); });

// Makes the thread ready by hand and asks for a reschedule on every line. Only the first request
// moves the flag from 0 to 1; the other 262 find it already up.
void hblank_readies_a_thread() {
    ++g_outcome->values[20];
    g_threads[0].record.state = kOsThreadReady;
    func_02057f54();  // held: the handler runs in interrupt mode
}

TEST(HBlank, CountsHandlersThatRaiseThePendingFlag) {
    Outcome o{};
    ChildRun run = run_in_child({}, o, [](Outcome& out) {
        REQUIRE_REGISTERS(out);
        g_outcome = &out;
        setup_hblank();
        // Replaces the handler that setup_hblank() has just installed, so it has to come after it.
        irq_table()[1] = hblank_readies_a_thread;
        create_thread(0, entry_log, 1, 4);
        hblank_frame_walk();
        u64 pending = 0;
        hblank_pending_counter(&pending);
        out.values[0] = static_cast<u32>(pending);
        out.values[1] = data_020a6134().pending;
        out.counters = thread_counter_values();
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_REGISTERS_KEPT(o);
    EXPECT_EQ(o.values[20], 263u);
    EXPECT_EQ(o.values[0], 1u);  // 0 -> 1 once; the flag stays up for the vertical blank's return
    EXPECT_EQ(o.values[1], 1u);
    // The readied thread never got to run: the walk by itself does not carry out the pending
    // reschedule.
    EXPECT_EQ(o.counters.switches, 0u);
}

// ---- IME default and the completion stubs ----

TEST(Irq, ImeDefaultEnablesVblank) {
    Outcome o{};
    ChildRun run = run_in_child({}, o, [](Outcome& out) {
        REQUIRE_REGISTERS(out);
        // A bit other than the vertical blank's is set beforehand, to show that the default adds
        // to IE and does not overwrite it: 0x100 becomes 0x101.
        set_reg(kRegIe, 0x100);
        irq_ime_default();
        out.values[0] = reg(kRegIme);
        out.values[1] = reg(kRegIe);
        // Cleared by hand so that a second default would be visible. The once-only rule holds per
        // process, and each case runs in its own child, so the cases do not affect one another.
        set_reg(kRegIme, 0);
        irq_ime_default();  // once per process
        out.values[2] = reg(kRegIme);
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_REGISTERS_KEPT(o);
    EXPECT_EQ(o.values[0], 1u);
    EXPECT_EQ(o.values[1], 0x101u);
    EXPECT_EQ(o.values[2], 0u);
}

// Starts from registers that read 0 and expects both to stay so, which covers the vertical blank's
// bit in IE as well as IME.
TEST(Irq, ImeDefaultCanBeSwitchedOff) {
    Outcome o{};
    ChildRun run = run_in_child({{"VORNAX_IRQ2_NO_IME", "1"}}, o, [](Outcome& out) {
        REQUIRE_REGISTERS(out);
        irq_ime_default();
        out.values[0] = reg(kRegIme);
        out.values[1] = reg(kRegIe);
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_REGISTERS_KEPT(o);
    EXPECT_EQ(o.values[0], 0u);
    EXPECT_EQ(o.values[1], 0u);
    EXPECT_THAT(run.err, HasSubstr("[irq2] VORNAX_IRQ2_NO_IME=1: IME left at its host default (the pre-fix behaviour)\n"));
}

// Unlike tick_like_callback it does not put itself back into its row, so a second completion finds
// the row empty.
void dma_callback(void* argument) {
    ++g_outcome->values[20];
    g_outcome->values[21] = static_cast<u32>(reinterpret_cast<std::uintptr_t>(argument));
}

TEST(Irq, TableSeatsTheStubsAndEachCallbackRunsOnce) {
    Outcome o{};
    ChildRun run = run_in_child({}, o, [](Outcome& out) {
        REQUIRE_REGISTERS(out);
        g_outcome = &out;
        irq_table_seat();
        // Every entry is counted as one or the other: 8 stubs and 14 empty handlers make up the 22
        // entries. The next check looks at the first and last stub of each group of four.
        int stubs = 0, none = 0;
        for (unsigned bit = 0; bit < kIrqTableEntries; ++bit) {
            if (irq_table()[bit].get() == &irq_handler_none) ++none;
            else ++stubs;
        }
        out.values[0] = static_cast<u32>(stubs);
        out.values[1] = static_cast<u32>(none);
        out.values[2] = irq_table()[3].get() == &irq_completion_stub_4 && irq_table()[6].get() == &irq_completion_stub_7 &&
                        irq_table()[8].get() == &irq_completion_stub_0 && irq_table()[11].get() == &irq_completion_stub_3;
        out.values[3] = irq_handler_installed(0);

        set_reg(kRegIme, 1);
        // DMA 0 is bit 8 and the vertical blank bit 0. With keep_enabled at 0 the completion
        // removes bit 8 and leaves the other, so 0x101 becomes 0x001.
        set_reg(kRegIe, 0x101);
        IrqCallbackRow& dma0 = data_020a60c4()[0];
        dma0.function = dma_callback;
        dma0.argument = 0x42;
        dma0.keep_enabled = 0;
        // Called straight from the table, with no transfer and no IF bit, so the effects checked
        // below are the stub's own: the row cleared, the check word set to 1 << 8 and the source
        // taken out of IE.
        irq_table()[8]();  // DMA 0 completes
        out.values[4] = dma0.function.raw;
        out.values[5] = irq_check_word();
        out.values[6] = reg(kRegIe);
        out.values[7] = reg(kRegIme);
        irq_table()[8]();  // no callback left: nothing runs
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_REGISTERS_KEPT(o);
    EXPECT_EQ(o.values[0], 8u);
    EXPECT_EQ(o.values[1], 14u);
    EXPECT_EQ(o.values[2], 1u);
    EXPECT_EQ(o.values[3], 0u);
    EXPECT_EQ(o.values[20], 1u);
    EXPECT_EQ(o.values[21], 0x42u);
    EXPECT_EQ(o.values[4], 0u);
    EXPECT_EQ(o.values[5], 1u << 8);
    EXPECT_EQ(o.values[6], 0x001u);  // IE bit 8 off, IME back on
    EXPECT_EQ(o.values[7], 1u);
}

}  // namespace
