// The vertical-blank handler, the 64-bit tick, the alarms, the halt's key
// sequence and the boot pieces' lines.
#include "tests/support/boot_fixture.h"

#include <csignal>
#include <string>

#include "hal/threads/boot2_thread.h"
#include "hal/boot/boot_os.h"
#include "hal/cartridge/card.h"
#include "hal/cartridge/fs_requests.h"
#include "hal/threads/irq.h"
#include "hal/cartridge/orvelfs.h"
#include "hal/cartridge/sys_lib.h"
#include "hal/threads/timer0.h"
#include "hal/boot/cartridge_main.h"
#include "hosting/seats/seat.h"
#include "hosting/seats/slots.h"
#include "src/framework/graph_callback.h"
#include "src/framework/scene.h"
#include "tests/support/cartridge_fixture.h"
#include "tests/support/game_data_fixture.h"
#include "hal/display/display_helpers.h"
#include "hal/cartridge/load_file.h"
#include "hal/display/display_services.h"
#include "src/game_services.h"
#include "src/twod/vram_banks.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// ---- Vertical blank ----

struct VBlankCase {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    u32 divider;
    // At 1 the divider decides which blank applies the registers; at 0 no blank in these cases
    // applies them and the count keeps climbing.
    u8 frame_wait;
    u32 counts[4];    // the vertical-blank count after each of four blanks
    bool applied[4];  // whether that blank applied the display registers
};

class VBlank : public testing::TestWithParam<VBlankCase> {};

// Runs four blanks in the child and hands the findings back in four groups of four values: the
// count, the register, the sleepers' word, and the blank queue packed with the IRQ check word. The
// offset differs from blank to blank, so the register also shows which blank wrote it.
TEST_P(VBlank, WakesTheFrameAndAppliesItsRegistersOnTheDividersBlank) {
    const VBlankCase c = GetParam();
    Record r;
    ChildRun run = run_boot_child({}, r, [&](Record& out) {
        game_frame_divider() = c.divider;
        data_0209d4f0() = c.frame_wait;
        GameDisplayState& d = game_display_state();
        for (int i = 0; i < 4; ++i) {
            // Cleared before each blank, so a blank that applies nothing reads back 0 and not the
            // value of the blank before.
            set_reg(0x04000018, 0);  // engine A's BG2 offset register
            d.offsets[0][2][0] = static_cast<u16>(0x10 + i);
            d.offsets[0][2][1] = 0x1FF;
            data_0209d500() = 1u << 9;  // a sleeper that is not a thread
            data_0209d4fc() = 1u << 9;
            irq_check_word() = 0;
            IRQ::VBlankHandler();
            out.values[i] = data_0209d514();
            out.values[4 + i] = reg(0x04000018);
            out.values[8 + i] = data_0209d500();
            // The queue's word stays in the low half and the check word moves to the high half, so
            // one comparison with 1 << 16 proves both: the queue is empty and just bit 0 of the
            // check word is set.
            out.values[12 + i] = data_0209d4fc() | (irq_check_word() << 16);
        }
    });
    EXPECT_CHILD_RAN(run, r);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r.values[i], c.counts[i]) << "blank " << i;
        // The horizontal offset is the low half and the vertical one the high half: for divider 2
        // the second blank (i = 1) gives 0x01FF0011.
        EXPECT_EQ(r.values[4 + i], c.applied[i] ? (0x1FFu << 16) | (0x10u + i) : 0u) << "blank " << i;
        // The frame's sleepers are released only by a blank that applies the registers, unlike the
        // blank queue below, which every blank empties.
        EXPECT_EQ(r.values[8 + i], c.applied[i] ? 0u : 1u << 9) << "blank " << i;
        EXPECT_EQ(r.values[12 + i], 1u << 16) << "blank " << i;  // the blank queue woken, IRQ check bit 0 set
    }
}

// With divider 2 the first blank counts to 1, the second reaches the divider, applies and goes
// back to 0. With divider 1 each blank applies, so the count reads 0 every time.
INSTANTIATE_TEST_SUITE_P(
    Frames, VBlank,
    testing::Values(VBlankCase{"divider2", 2, 1, {1, 0, 1, 0}, {false, true, false, true}},
                    VBlankCase{"flag_lowered", 2, 0, {1, 2, 3, 4}, {false, false, false, false}},
                    VBlankCase{"divider1", 1, 1, {0, 0, 0, 0}, {true, true, true, true}}),
    [](const testing::TestParamInfo<VBlankCase>& info) { return std::string(info.param.name); });

// What a blank calls while a scene lives: the display gate and the
// vertical-blank entry are the third and fourth slots of the graph callback the
// scene installed. The scene's own process table holds AfterInitResources and
// CleanupResources at those places, which only the process lists may run: a
// live scene's cleanup would withdraw everything its init set up.
namespace blank_calls {
// Holds nothing but the word that seat_bind ties to a function table. The test passes it off as a
// dScene_c, so the blank has no other scene data to read.
struct Scene {
    using seat_interface = ProcessInterface;
    u32 seat;
};
struct Callback {
    using seat_interface = GraphicsBlockInterface;
    u32 seat;
};
// The first four values index both g_calls and the record. kCalls is their number, and the test
// stores the register at kCalls and the frame flag at kCalls + 1.
enum { kSceneAfterInit, kSceneCleanup, kGate, kEntry, kCalls };
u32 g_calls[kCalls];
u32 g_gate_answer;
void scene_after_init(Scene*, s32) { ++g_calls[kSceneAfterInit]; }
// The comma operator counts the call first and then returns 1.
s32 scene_cleanup(Scene*) { return ++g_calls[kSceneCleanup], 1; }
// Counts the call, then gives the answer the case asked for, which decides whether the registers
// are written.
u32 gate(Callback*) { return ++g_calls[kGate], g_gate_answer; }
// The scene raises its per-frame flag inside its blank entry's frame; the
// blank clears it after the entry.
void vblank_entry(Callback*) {
    ++g_calls[kEntry];
    game_scene_frame_flag() = 1;
}
}  // namespace blank_calls

struct BlankCallsCase {
    const char* name;
    bool callback;  // the scene installed its graph callback
    u32 gate_answer;
    u32 gate_calls, entry_calls;  // over two blanks
    bool applied;                 // the blanks wrote the display registers
};

class BlankCalls : public testing::TestWithParam<BlankCallsCase> {};

// The scene's two slots hold counting functions, so a blank that ran one of them by mistake would
// show up as a number in the record. The callback's gate and entry are counted the same way.
TEST_P(BlankCalls, ABlankCallsTheGraphCallbackAndNoSlotOfTheLiveScene) {
    using namespace blank_calls;
    const BlankCallsCase c = GetParam();
    Record r;
    ChildRun run = run_boot_child({}, r, [&](Record& out) {
        static ProcessSeat scene_seat{};
        scene_seat.put<slot::AfterInitResources>(entry<slot::AfterInitResources, &scene_after_init>);
        scene_seat.put<slot::CleanupResources>(entry<slot::CleanupResources, &scene_cleanup>);
        static GraphicsBlockSeat callback_seat{};
        callback_seat.put<graphics_slot::DisplayGate>(entry<graphics_slot::DisplayGate, &gate>);
        callback_seat.put<graphics_slot::VBlankEntry>(entry<graphics_slot::VBlankEntry, &vblank_entry>);
        static Scene scene;
        static Callback callback;
        seat_bind(&scene, scene_seat);
        seat_bind(&callback, callback_seat);
        scene_state().current = reinterpret_cast<dScene_c*>(&scene);
        game_current_graphics_block_set(c.callback ? &callback : nullptr);
        g_gate_answer = c.gate_answer;

        // Divider 1 with the wait word at 1 makes every blank an applying one, as in the divider1
        // case above, so only the gate's answer can hold the registers back.
        game_frame_divider() = 1;
        data_0209d4f0() = 1;
        set_reg(0x04000018, 0);  // engine A's BG2 offset register
        game_display_state().offsets[0][2][0] = 0x21;
        game_display_state().offsets[0][2][1] = 0x34;
        // Raised beforehand, so that the case without a callback can show the flag left alone and
        // the others show it lowered.
        game_scene_frame_flag() = 1;
        for (int blank = 0; blank < 2; ++blank) IRQ::VBlankHandler();
        for (int i = 0; i < kCalls; ++i) out.values[i] = g_calls[i];
        out.values[kCalls] = reg(0x04000018);
        out.values[kCalls + 1] = game_scene_frame_flag();
    });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_EQ(r.values[kSceneAfterInit], 0u) << "the live scene's AfterInitResources";
    EXPECT_EQ(r.values[kSceneCleanup], 0u) << "the live scene's CleanupResources";
    EXPECT_EQ(r.values[kGate], c.gate_calls);
    EXPECT_EQ(r.values[kEntry], c.entry_calls);
    EXPECT_EQ(r.values[kCalls], c.applied ? (0x34u << 16) | 0x21u : 0u);
    // The flag is down after a blank that ran a scene's entry; without a block
    // no scene is current and the flag is left alone.
    EXPECT_EQ(r.values[kCalls + 1], c.callback ? 0u : 1u);
}

// A gate that answers 0 keeps the registers from being written, but the blank entry still runs
// twice. Without a callback neither is called and the registers are written all the same.
INSTANTIATE_TEST_SUITE_P(
    LiveScene, BlankCalls,
    testing::Values(BlankCallsCase{"gate_opens", true, 1, 2, 2, true},
                    BlankCallsCase{"gate_closes", true, 0, 2, 2, false},
                    BlankCallsCase{"no_callback", false, 0, 0, 0, true}),
    [](const testing::TestParamInfo<BlankCallsCase>& info) { return std::string(info.param.name); });

TEST(DisplayRegisters, LayersAndOffsetsWithBg0ShowingThe3DLayer) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        set_reg(0x04000000, 0x0001FF08);  // engine A: mode bits, all layers, BG0 is 3D
        set_reg(0x04001000, 0x00010000);
        // A start value other than 0, because the expected result for BG0 is 0 and would otherwise
        // be found even if nothing had been written.
        set_reg(0x04000010, 0xAAAA);
        GameDisplayState& d = game_display_state();
        d.layers[0] = 0x13;
        d.layers[1] = 0xFF;  // only bits 0-4 count
        for (int e = 0; e < 2; ++e)
            for (int bg = 0; bg < 4; ++bg) {
                d.offsets[e][bg][0] = static_cast<u16>(0x200 + 16 * e + bg);  // bit 9 is dropped
                d.offsets[e][bg][1] = static_cast<u16>(8 * e + bg);
            }
        frame_display_registers_apply();
        out.values[0] = reg(0x04000000);
        out.values[1] = reg(0x04001000);
        // Each background has one 32-bit word, four bytes apart, and engine B's set starts 0x1000
        // above engine A's.
        for (int e = 0; e < 2; ++e)
            for (int bg = 0; bg < 4; ++bg) out.values[2 + 4 * e + bg] = reg((e ? 0x04001010 : 0x04000010) + 4 * bg);
    });
    EXPECT_CHILD_RAN(run, r);
    // Only bits 8 to 12 are replaced: 0x1FF08 without them is 0x1E008, and the layers 0x13 shifted
    // up by 8 add 0x1300.
    EXPECT_EQ(r.values[0], 0x0001F308u);
    // 0xFF is cut to 0x1F before the shift. Without that, bits 13 to 15 would be set too.
    EXPECT_EQ(r.values[1], 0x00011F00u);
    // BG0 shows the 3D layer: its offsets go to the 3D layer's offset word.
    const u32 offsets[8] = {0x00000, 0x10001, 0x20002, 0x30003, 0x80010, 0x90011, 0xA0012, 0xB0013};
    // For engine B's BG2 the horizontal value 0x212 loses bit 9 and leaves 0x12, and the vertical
    // value is 8 + 2 = 0xA, which together make 0xA0012.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(r.values[2 + i], offsets[i]) << "register " << i;
}

// The mask 0x5 has bits 0 and 2, so entries 0 and 2 get the handler while 1 and 3 stay as they
// were. A null handler does not leave a null entry: irq_handler_none is seated in its place.
TEST(InterruptTable, SetIrqHandlerSeatsEveryBitOfTheMask) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        IRQ::SetIRQHandler(0x5, IRQ::VBlankHandler);
        for (unsigned bit = 0; bit < 4; ++bit)
            out.values[bit] = irq_table()[bit].get() == &IRQ::VBlankHandler;
        IRQ::SetIRQHandler(0x4, nullptr);
        out.values[4] = irq_table()[2].get() == &irq_handler_none;
    });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_EQ(r.values[0], 1u);
    EXPECT_EQ(r.values[1], 0u);
    EXPECT_EQ(r.values[2], 1u);
    EXPECT_EQ(r.values[3], 0u);
    EXPECT_EQ(r.values[4], 1u);
}

// ---- Tick ----

struct TickCase {
    // The low 16 bits of the tick as the timer shows them; the overflow count supplies the bits
    // above.
    u16 counter;
    bool if_bit3;
    u64 overflows;
    u64 tick;
};

// A pending timer interrupt means that an overflow may be missing from the count. A low counter
// such as 0x0003 shows that the wrap has happened, so the read adds one; a high one such as 0x8003
// shows a value taken before it, so nothing is added.
TEST(Tick, ReadCountsAnOverflowThatIsNotCountedYet) {
    const TickCase cases[] = {
        {0x0003, true, 5, (6ull << 16) | 3},       // wrapped, not yet counted
        {0x8003, true, 5, (5ull << 16) | 0x8003},  // IF from before the wrap
        {0x0003, false, 5, (5ull << 16) | 3},
        {0xFFFF, false, 0, 0xFFFF},
    };
    constexpr int kCount = sizeof cases / sizeof cases[0];
    Record r;
    ChildRun run = run_boot_child({}, r, [&](Record& out) {
        for (int i = 0; i < kCount; ++i) {
            tick_state().overflows = cases[i].overflows;
            set_reg(kRegTm0CntL, cases[i].counter, 2);
            // Lowered for every case, since an earlier case may have left the flag raised.
            irq_if_clear(kIrqTimer0);
            if (cases[i].if_bit3) irq_if_raise(kIrqTimer0);
            out.values[i] = OS_ReadTick64();
        }
    });
    EXPECT_CHILD_RAN(run, r);
    for (int i = 0; i < kCount; ++i) EXPECT_EQ(r.values[i], cases[i].tick) << "case " << i;
}

// The timer runs at 33,514 kHz / 64, so 33,514 ticks are 64 ms. Both results round down, and
// microseconds are worked out from the ticks, not from the milliseconds: 523 ticks give 0 ms but
// 998 us. The last case needs more than 32 bits of tick.
TEST(Tick, ConversionsToMillisecondsAndMicroseconds) {
    const struct {
        u64 tick;
        u64 ms, us;
    } cases[] = {{33514, 64, 64000}, {0, 0, 0}, {523, 0, 998}, {524, 1, 1000}, {(1ull << 40) | 7, 2099682048, 2099682048639}};
    Record r;
    ChildRun run = run_boot_child({}, r, [&](Record& out) {
        int i = 0;
        for (const auto& c : cases) {
            // The tick is split into the overflow count and the 16-bit counter. The interrupt flag
            // is lowered below, or a low counter would be read as one overflow more.
            tick_state().overflows = c.tick >> 16;
            set_reg(kRegTm0CntL, static_cast<u32>(c.tick & 0xFFFF), 2);
            irq_if_clear(kIrqTimer0);
            out.values[2 * i] = ticks_to_ms();
            out.values[2 * i + 1] = ticks_to_us();
            ++i;
        }
    });
    EXPECT_CHILD_RAN(run, r);
    int i = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(r.values[2 * i], c.ms) << c.tick;
        EXPECT_EQ(r.values[2 * i + 1], c.us) << c.tick;
        ++i;
    }
}

TEST(Tick, InitStartsTimer0AndEachOverflowCountsAndReregisters) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        set_reg(kRegIme, 1);
        irq_flag_enable();
        tick_init();
        out.values[0] = reg(kRegTm0CntH, 2);
        out.values[1] = reg(kRegIe) & kIrqTimer0;
        // A marker: had the second tick_init started over, the count would not still be 7.
        tick_state().overflows = 7;
        tick_init();  // once only
        out.values[2] = tick_state().overflows;
        // Four frames of timer 0 at clock / 64: 35,011 ticks, no overflow; then enough for two.
        timer0_advance(4);
        out.values[3] = tick_state().overflows;
        for (int i = 0; i < 4; ++i) timer0_advance(4);
        out.values[4] = tick_state().overflows;
        // The overflow handler has to register itself again each time it runs, so after two
        // overflows the slot must still hold it.
        out.values[5] = data_020a60f4()[0].function.get() == &tick_overflow;
        out.values[6] = OS_ReadTick64();
    });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_EQ(r.values[0], 0xC1u);
    EXPECT_EQ(r.values[1], kIrqTimer0);
    EXPECT_EQ(r.values[2], 7u);
    EXPECT_EQ(r.values[3], 7u);
    EXPECT_EQ(r.values[4], 9u);  // 5 x 35,011 ticks = 175,059: two wraps of 65,536
    EXPECT_EQ(r.values[5], 1u);
    // The two wraps take 131,072 of the 175,059 ticks and leave 43,987 in the counter.
    EXPECT_EQ(r.values[6], (9ull << 16) | (175059 - 2 * 65536));
}

// ---- Alarms ----

int g_fired[8];
// The next free place in g_fired. With eight places there, a test may let at most eight alarms
// fire.
int g_fired_count = 0;
// The argument is a small number passed as a pointer, not an address. It tells the tests which
// alarm fired, and its place in g_fired tells in which order.
void note_alarm(void* argument) { g_fired[g_fired_count++] = static_cast<int>(reinterpret_cast<std::uintptr_t>(argument)); }

// Puts the clock at an exact tick. Tick 75,836 becomes one overflow and a counter of 10,300. The
// flag has to be lowered, as a pending overflow would add 65,536 to so low a counter.
void set_tick(u64 tick) {
    tick_state().overflows = tick >> 16;
    set_reg(kRegTm0CntL, static_cast<u32>(tick & 0xFFFF), 2);
    irq_if_clear(kIrqTimer0);
}

// Arms three alarms out of order, then cancels and fires them, and reads timer 1 after each step.
// The timer must follow whichever alarm heads the list at that moment.
TEST(Alarms, KeepFireOrderArmTimer1ForTheFirstAndFireWhenDue) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        static OsAlarm a{}, b{}, c{}, early{};
        alarm_set(&early, 10, &note_alarm, reinterpret_cast<void*>(9));  // before alarm_init: nothing
        out.values[0] = early.handler ? 1 : 0;
        alarm_init();
        set_tick(1000);
        // Due at 1300, 1100 and 1200, so the list must run b, c, a and not in the order of these
        // calls.
        alarm_set(&a, 300, &note_alarm, reinterpret_cast<void*>(1));
        alarm_set(&b, 100, &note_alarm, reinterpret_cast<void*>(2));
        alarm_set(&c, 200, &note_alarm, reinterpret_cast<void*>(3));
        OsAlarmList& list = alarm_list();
        out.values[1] = list.head.get() == &b && b.next.get() == &c && c.next.get() == &a && list.tail.get() == &a;
        out.values[2] = reg(0x04000104, 2);
        out.values[3] = reg(0x04000106, 2);
        // Cancelling the head makes c the first alarm, so its backward link must be emptied and
        // the timer set again for the 200 ticks to c.
        alarm_cancel(&b);
        out.values[4] = list.head.get() == &c && c.prev.get() == nullptr && b.handler.raw == 0;
        out.values[5] = reg(0x04000104, 2);
        // At 1250 c is 50 ticks overdue and a is still 50 ahead, so a single interrupt fires c
        // alone and sets the timer for a.
        set_tick(1250);
        OS_AlarmTimerInterrupt(nullptr);
        out.values[6] = g_fired_count;
        out.values[7] = g_fired[0];
        out.values[8] = list.head.get() == &a && c.handler.raw == 0;
        out.values[9] = reg(0x04000104, 2);
        alarm_cancel(&a);
        out.values[10] = list.head.raw == 0 && list.tail.raw == 0;
        out.values[11] = reg(0x04000106, 2);
    });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_EQ(r.values[0], 0u);
    EXPECT_EQ(r.values[1], 1u);
    // The timer counts up and interrupts when it passes 0xFFFF. A wait of 100 ticks therefore
    // loads 0xFF9B.
    EXPECT_EQ(r.values[2], 0xFFFFu - 100);  // d + 1 timer ticks to the overflow
    EXPECT_EQ(r.values[3], 0xC1u);
    EXPECT_EQ(r.values[4], 1u);
    EXPECT_EQ(r.values[5], 0xFFFFu - 200);
    EXPECT_EQ(r.values[6], 1u);
    EXPECT_EQ(r.values[7], 3);
    EXPECT_EQ(r.values[8], 1u);
    EXPECT_EQ(r.values[9], 0xFFFFu - 50);
    EXPECT_EQ(r.values[10], 1u);
    EXPECT_EQ(r.values[11], 0u);  // no alarm left: timer 1 stopped
}

TEST(Alarms, PeriodicAlarmsKeepTheirBeatAndAFarAlarmIsLookedAtAgain) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        static OsAlarm beat{}, far{};
        // The count is shared by the alarm tests, and this one reads both the count and g_fired
        // from the start.
        g_fired_count = 0;
        alarm_init();
        set_tick(10000);
        // Started in the past: first at the next multiple of the period after now.
        OS_SetPeriodicAlarm(&beat, 1000, 300, &note_alarm, reinterpret_cast<void*>(5));
        out.values[0] = beat.fire;
        out.values[1] = reg(0x04000104, 2);
        // 100,000 ticks away: more than the counter holds, so the longest wait.
        alarm_set(&far, 100000, &note_alarm, reinterpret_cast<void*>(6));
        out.values[2] = alarm_list().head.get() == &beat && alarm_list().tail.get() == &far;
        set_tick(10300);
        // One interrupt fires the beat and puts it back in the list with a new time. Its handler
        // stays set, while a one-shot alarm loses it.
        OS_AlarmTimerInterrupt(nullptr);
        out.values[3] = static_cast<u64>(g_fired_count);
        out.values[4] = beat.fire;  // inserted again, one period on
        out.values[5] = beat.handler ? 1 : 0;
        out.values[6] = reg(0x04000104, 2);
        // The beat cancelled: the far alarm heads the list and gets the longest wait;
        // its early interrupt finds it not due and programs the timer again.
        alarm_cancel(&beat);
        // The far alarm is 99,700 ticks away, and the 16-bit counter can wait for 65,535 at most.
        // That wait loads 0.
        out.values[7] = reg(0x04000104, 2);
        // The tick is now 75,836 and the far alarm is due at 110,000, so nothing may fire. The
        // 34,164 ticks left fit the counter, and the timer gets the exact wait this time.
        set_tick(10300 + 65536);
        OS_AlarmTimerInterrupt(nullptr);
        out.values[8] = static_cast<u64>(g_fired_count);
        out.values[9] = reg(0x04000104, 2);
        out.values[10] = reg(0x04000106, 2);
        // A fire time already passed when the timer is programmed: 0xFFFE.
        set_tick(200000);
        // Called directly, at 200,000 for an alarm due at 110,000, to see the value loaded for a
        // time already past. The interrupt after it then fires the alarm.
        OS_AlarmProgramTimer(&far);
        out.values[11] = reg(0x04000104, 2);
        OS_AlarmTimerInterrupt(nullptr);
        out.values[12] = static_cast<u64>(g_fired_count);
        out.values[13] = static_cast<u64>(g_fired[1]);
        out.values[14] = far.handler ? 1 : 0;
    });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_EQ(r.values[0], 10300u);  // 1000 + 300 x 31
    EXPECT_EQ(r.values[1], 0xFFFFu - 300);
    EXPECT_EQ(r.values[2], 1u);
    EXPECT_EQ(r.values[3], 1u);
    EXPECT_EQ(r.values[4], 10600u);
    EXPECT_EQ(r.values[5], 1u);
    EXPECT_EQ(r.values[6], 0xFFFFu - 300);
    EXPECT_EQ(r.values[7], 0u);
    EXPECT_EQ(r.values[8], 1u);  // not due yet: nothing fired
    EXPECT_EQ(r.values[9], 0xFFFFu - (110000 - 75836));
    EXPECT_EQ(r.values[10], 0xC1u);
    EXPECT_EQ(r.values[11], 0xFFFEu);
    EXPECT_EQ(r.values[12], 2u);
    EXPECT_EQ(r.values[13], 6u);
    EXPECT_EQ(r.values[14], 0u);  // a one-shot alarm loses its handler
}

// The second alarm_set for an alarm still in the list must end the process. The two marks show
// where: the first is set after the first arming, the second stays 0.
TEST(Alarms, ArmingAnAlarmTwiceStopsTheGame) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        static OsAlarm a{};
        alarm_init();
        alarm_set(&a, 100, &note_alarm, nullptr);
        out.values[0] = 1;
        alarm_set(&a, 100, &note_alarm, nullptr);
        out.values[1] = 1;  // never reached
    });
    // The child is expected to die by a signal, so the test asks only whether the record arrived
    // and checks the signal and the message itself.
    EXPECT_TRUE(r.ok) << run.err;
    EXPECT_EQ(r.values[0], 1u);
    EXPECT_EQ(r.values[1], 0u);
    EXPECT_EQ(run.signal, SIGABRT);
    EXPECT_THAT(run.err, HasSubstr("FATAL: game Crash() reached\n"));
}

u32 g_halt_frames = 0;
// The halt does not return to its caller, so this frame hook ends the child during the second halt
// frame with exit code 42, which the parent looks for. _exit does not flush the streams, so stderr
// is flushed first.
void leave_after_two_halt_frames() {
    if (++g_halt_frames == 2) {
        std::fflush(stderr);
        _exit(42);
    }
}

struct DeadlineCase {
    const char* name;
    // All three are ticks of the 64-bit clock; the deadline falls at start + duration.
    u64 start, duration, now;
    u32 status;
    bool halts;
    bool rearmed;
};

class Deadline : public testing::TestWithParam<DeadlineCase> {};

// Either deadline_alarm returns and the marks after it are recorded, or it enters the halt and the
// child leaves through the hook with those marks still 0. The exit code tells the two apart.
TEST_P(Deadline, HaltsOncePassedUnlessExcused) {
    const DeadlineCase c = GetParam();
    Record r;
    ChildRun run = run_boot_child({}, r, [&](Record& out) {
        static OsDeadlineAlarm d{};
        alarm_init();
        d.start = c.start;
        d.duration = c.duration;
        game_status_word() = c.status;
        set_tick(c.now);
        // Has to be installed before deadline_alarm, or a child that halts would have no way out.
        fatal_halt_set_frame_hook(&leave_after_two_halt_frames);
        deadline_alarm(&d);
        out.values[0] = 1;
        out.values[1] = alarm_list().head.get() == &d.alarm;
        out.values[2] = d.alarm.fire;
    });
    EXPECT_TRUE(r.ok) << run.err;
    if (c.halts) {
        EXPECT_EQ(run.exit_code, 42) << run.err;  // it sat in the halt
        EXPECT_EQ(r.values[0], 0u);
        return;
    }
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.values[1], c.rearmed ? 1u : 0u);
    if (c.rearmed) {
        // The alarm is set again for the deadline itself, not for some time after now.
        EXPECT_EQ(r.values[2], c.start + c.duration);
    }
}

// A deadline equal to the current tick counts as passed: 1000 + 5000 = 6000. At 5900 the 100 ticks
// left round down to 0 ms, yet the alarm must be set again and not halt. The status 0x2000
// prevents the halt but also the new alarm.
INSTANTIATE_TEST_SUITE_P(
    Cases, Deadline,
    testing::Values(DeadlineCase{"ahead", 1000, 5000, 2000, 0, false, true},
                    DeadlineCase{"ahead_by_less_than_a_ms", 1000, 5000, 5900, 0, false, true},
                    DeadlineCase{"passed", 1000, 5000, 6000, 0, true, false},
                    DeadlineCase{"passed_but_excused", 1000, 5000, 6000, 0x2000, false, false}),
    [](const testing::TestParamInfo<DeadlineCase>& info) { return std::string(info.param.name); });

// ---- The halt ----

struct KeyStep {
    // In keys and previous a set bit is a key held down, the reverse of the hardware register.
    // previous is the state one step earlier and is what makes a key count as newly pressed.
    u32 state, keys, previous;
    u32 next;
    // action concerns the error screen itself; extra is what a key combination adds once the
    // screen is up.
    HaltAction action, extra;
};

TEST(Halt, KeySequenceOpensTheErrorScreenAndTheResetCombinationLeaves) {
    using A = HaltAction;
    // Bits 0 to 9 are A, B, Select, Start, Right, Left, Up, Down, R and L. States 0, 2 and 4 each
    // wait for a combination, 1 and 3 for every key to be released. State 5 sets up the screen
    // whatever is held, and 6 redraws it from then on.
    const KeyStep steps[] = {
        {0, 0x321, 0, 1, A::None, A::None},  // L, R, Left, A
        {0, 0x320, 0, 0, A::None, A::None},
        {1, 0x001, 0, 1, A::None, A::None},  // waits for every key up
        {1, 0, 0, 2, A::None, A::None},
        {2, 0x080, 0, 2, A::None, A::None},  // part of Down+B: waits
        {2, 0x082, 0, 3, A::None, A::None},
        {2, 0x001, 0, 0, A::None, A::None},  // a key outside Down+B starts again
        {3, 0, 0, 4, A::None, A::None},
        {4, 0x004, 0, 4, A::None, A::None},
        {4, 0x00C, 0, 5, A::None, A::None},  // Start, Select
        {4, 0x010, 0, 0, A::None, A::None},
        {5, 0x3FF, 0, 6, A::SetupScreen, A::None},
        {6, 0, 0, 6, A::Redraw, A::None},
        {6, 0x30C, 0, 6, A::Redraw, A::Reset},
        {6, 0x3FF, 0x3FF, 6, A::Redraw, A::Reset},
        {6, 0x025, 0x004, 6, A::Redraw, A::DebugLeft},  // Select, A newly, Left
        {6, 0x015, 0x004, 6, A::Redraw, A::DebugRight},
        {6, 0x045, 0x004, 6, A::Redraw, A::DebugUp},
        {6, 0x025, 0x025, 6, A::Redraw, A::None},  // A held, not new
        {6, 0x021, 0x000, 6, A::Redraw, A::None},  // no Select
    };
    // Every row gives its own start state, so the rows do not build on each other and can be
    // reordered or extended freely.
    for (const KeyStep& s : steps) {
        const HaltStep step = reset_key_step(s.state, s.keys, s.previous);
        EXPECT_EQ(step.state, s.next) << "state " << s.state << " keys " << std::hex << s.keys;
        EXPECT_EQ(step.action, s.action) << "state " << s.state << " keys " << std::hex << s.keys;
        EXPECT_EQ(step.extra, s.extra) << "state " << s.state << " keys " << std::hex << s.keys;
    }
}

TEST(Halt, EachWatchReturnsAtTheStartOfTheNextVerticalBlank) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        set_reg(0x04000130, 0x3FF, 2);  // no key pressed
        set_reg(kRegVcount, 100, 2);
        reset_key_watch();
        out.values[0] = reg(kRegVcount, 2);
        set_reg(kRegVcount, 200, 2);
        reset_key_watch();
        out.values[1] = reg(kRegVcount, 2);
        // The sequence, one key state per call.
        for (u32 keys : {0x321u, 0u, 0x82u, 0u, 0x0Cu, 0u}) {
            // The key register holds 0 for a pressed key, so the bits are inverted: 0x321 is
            // written as 0x0DE.
            set_reg(0x04000130, ~keys & 0x3FF, 2);
            reset_key_watch();
        }
        // The six key states lead from 0 to 6 one step at a time. The last one, with no key down,
        // is the step that sets up the screen read below.
        out.values[2] = halt_state().key_state;
        out.values[3] = reg(0x04000243, 1);  // the error screen maps bank D to engine A
        out.values[4] = reg(0x05000000, 2);
    });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_EQ(r.values[0], 192u);
    EXPECT_EQ(r.values[1], 192u);
    EXPECT_EQ(r.values[2], 6u);
    EXPECT_EQ(r.values[3], 0x81u);
    EXPECT_EQ(r.values[4], 0x7C00u);
}

TEST(Halt, TheErrorScreenCopiesTheFontAndPaletteTheGameDataBinds) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        static u8 font[0x2000];
        static u8 palette[96];
        // A pattern instead of a constant, so that a copy shifted by a few bytes would not compare
        // equal.
        for (u32 i = 0; i < sizeof font; ++i) font[i] = static_cast<u8>(i * 7 + 1);
        // Runs from 0xA0 to 0xFF without a zero, so the 0 expected after the copied palette cannot
        // be one of its own bytes.
        for (u32 i = 0; i < sizeof palette; ++i) palette[i] = static_cast<u8>(0xA0 + i);
        TestGameData data;
        // Bound before the key sequence, because its sixth step sets up the screen and copies
        // both.
        data.bind("error_screen.font", font).bind("error_screen.palette", palette);
        set_reg(kRegVcount, 100, 2);
        for (u32 keys : {0x321u, 0u, 0x82u, 0u, 0x0Cu, 0u}) {
            set_reg(0x04000130, ~keys & 0x3FF, 2);
            reset_key_watch();
        }
        const u8* chars = p32_widen<u8>(G2::GetBG1CharPtr());
        out.values[0] = std::memcmp(chars, font, sizeof font) == 0;
        // Byte 416 is the start of the 14th row of 16 colours, and 96 bytes fill that row and the
        // two after it, up to the end of engine A's 512-byte background palette.
        out.values[1] = std::memcmp(reinterpret_cast<const u8*>(std::uintptr_t{0x05000000 + 416}), palette, 96) == 0;
        out.values[2] = reg(0x05000000 + 416 + 96, 2);
    });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_EQ(r.values[0], 1u) << "the font in BG1's characters";
    EXPECT_EQ(r.values[1], 1u) << "the palette at byte 416";
    EXPECT_EQ(r.values[2], 0u) << "nothing past its 96 bytes";
}

namespace halt_facts {
struct DebugObject {
    using seat_interface = ProcessInterface;
    u32 seat;
};
u32 g_steps = 0;
// Counts the calls, so the test can tell that the key combination stepped the object exactly once.
s32 debug_step(DebugObject*) { return ++g_steps, 1; }
// The text of the BG1 map's visible rows, one line a row.
std::string map_text() {
    const u16* map = p32_widen<const u16>(G2::GetBG1ScrPtr());
    std::string text;
    for (int row = 0; row < 24; ++row) {
        for (int col = 0; col < 32; ++col) {
            // Taking off the base tile turns a map entry back into a character code. The cast to
            // eight bits drops the entry's upper bits, which hold flips and the palette number.
            const u8 c = static_cast<u8>(map[32 * row + col] - game_map_base_tile());
            // Anything outside printable ASCII becomes a space, so each row stays 32 characters
            // long and the text can be searched.
            text += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : ' ';
        }
        text += '\n';
    }
    return text;
}
}  // namespace halt_facts

// The error screen shows the game's current level and the last file a shared
// handle named; Select+A with Left steps the first registered debug object.
TEST(Halt, TheErrorScreenShowsTheLevelAndTheLastFileAndSelectAStepsADebugObject) {
    using namespace halt_facts;
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        game_level_words().current_level = 7;
        SharedFilePtr::lastFileID = 0x795;
        static ProcessSeat seat{};
        seat.put<slot::Behavior>(entry<slot::Behavior, &debug_step>);
        static DebugObject object;
        seat_bind(&object, seat);
        halt_debug_object_set(0, &object);
        set_reg(kRegVcount, 100, 2);
        // The first six states bring up the screen. Then Select alone is followed by Select, A and
        // Left (0x025), so A is newly pressed in the last step and asks for DebugLeft.
        for (u32 keys : {0x321u, 0u, 0x82u, 0u, 0x0Cu, 0u, 0x004u, 0x025u}) {
            set_reg(0x04000130, ~keys & 0x3FF, 2);
            reset_key_watch();
        }
        const std::string text = map_text();
        // The space after the digit matters: without it a level such as 70 would match too.
        out.values[0] = text.find("LEVEL 7 ") != std::string::npos;
        out.values[1] = text.find("LAST FILE 0795") != std::string::npos;
        out.values[2] = g_steps;
        // An entry that was never set must read as null.
        out.values[3] = halt_debug_object(0) == &object && halt_debug_object(3) == nullptr;
    });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_EQ(r.values[0], 1u) << "the level line";
    EXPECT_EQ(r.values[1], 1u) << "the last file line";
    EXPECT_EQ(r.values[2], 1u) << "the debug object's step";
    EXPECT_EQ(r.values[3], 1u);
}

// ---- Boot pieces ----

// The graphics clear and the 3D defaults of the game's init: the three
// graphics pointers emptied, the main engine's fade mode 3 (its brightness
// factor kept), banks E and F for texture palettes, the toon table filled with
// white and the identity camera matrix.
TEST(BootPieces, TheGraphicsClearAndThe3DDefaultsSetTheirWords) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        // Fade mode 0 with a factor of 5, so the result shows both the new mode in bits 14 and 15
        // and the untouched factor: 0xC005.
        set_reg(0x0400006C, 0x0005, 2);
        // Three addresses other than zero, so that emptying them can be seen. They are only stored
        // here, not followed.
        for (int i = 0; i < 3; ++i) game_graphics_pointers()[i] = 0x02100000u + 4u * i;
        game_init_graphics_clear();
        out.values[0] = reg(0x0400006C, 2);
        out.values[1] = reg(0x04000244, 1);
        out.values[2] = reg(0x04000245, 1);
        u32 toon_white = 0;
        // Adds 1 for each word that holds two white colours. The 64 bytes make 16 words, so 16
        // means that all 32 entries are white.
        for (u32 a = 0x04000380; a < 0x040003C0; a += 4) toon_white += reg(a) == 0x7FFF7FFFu;
        out.values[3] = toon_white;
        // The combined value is 0 only if each of the three pointers is.
        out.values[4] = game_graphics_pointers()[0] | game_graphics_pointers()[1] | game_graphics_pointers()[2];
        const s32* camera = game_camera_matrix();
        // 0x1000 is 1.0 with 12 fraction bits, and places 0, 4 and 8 are the diagonal of the
        // matrix's 3 x 3 part.
        out.values[5] = camera[0] == 0x1000 && camera[4] == 0x1000 && camera[8] == 0x1000 && camera[1] == 0;
    });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_EQ(r.values[0], 0xC005u) << "fade mode 3, the factor kept";
    EXPECT_EQ(r.values[1], 0x83u) << "bank E: texture palette slots 0-3";
    EXPECT_EQ(r.values[2], 0x93u) << "bank F: texture palette slot 4";
    EXPECT_EQ(r.values[3], 16u) << "the toon table's 16 words";
    EXPECT_EQ(r.values[4], 0u) << "the three graphics pointers";
    EXPECT_EQ(r.values[5], 1u) << "the identity camera";
}

TEST(BootPieces, MainHeadStartsTickAndAlarmsAndInstallsTheHaltCallback) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        rom_main_head();
        out.values[0] = tick_state().services;
        out.values[1] = halt_state().callback.get() == &fatal_halt_with;
    });
    EXPECT_CHILD_RAN(run, r);
    // Compares the whole word, so both services must be marked as started and no other bit may be
    // set.
    EXPECT_EQ(r.values[0], kTickServiceTick | kTickServiceAlarm);
    EXPECT_EQ(r.values[1], 1u);
    EXPECT_THAT(run.err, HasSubstr("[boot] ROM main() head: tick, alarms, main-thread record\n"));
}

TEST(BootPieces, InitHeadInstallsTheVBlankHandlerAndTheTailTheOverlayHooks) {
    TempDir root;
    standard_cart().write(root);
    Record r;
    // The child finds the test cartridge through this variable, which points at the temporary
    // folder the parent filled just before.
    ChildRun run = run_boot_child({{"VORNAX_ASSET_ROOT", root.path()}}, r, [](Record& out) {
        // The fixture's file system comes up as at start-up, with the archive
        // name and separators the program carries ("/BUILDTIME" is read by path).
        card_rom_init();
        orvelfs_boot();
        // Set to a value other than 0, so that the 0 expected afterwards shows that the init head
        // cleared it.
        data_0209d4fc() = 3;
        port_boot_rom_game_init_head();
        out.values[0] = irq_table()[0].get() == &IRQ::VBlankHandler;
        // Bit 3 of the display status register enables the vertical-blank interrupt. Without it
        // the installed handler would not be called.
        out.values[1] = reg(kRegDispstat, 2) & 8;
        out.values[2] = data_0209d4fc();
        port_boot_rom_game_init_tail();
        out.values[3] = scene_overlay_load_hook().raw != 0 && scene_overlay_commit_hook().raw != 0;
        // Reads the first sprite's first two attributes. Its vertical position is 192, the first
        // line below the screen, and all other bits are 0.
        out.values[4] = reg(0x07000000);
        out.values[5] = std::string(sys_buildtime).empty() ? 0 : 1;
    });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_EQ(r.values[0], 1u);
    EXPECT_EQ(r.values[1], 8u);
    EXPECT_EQ(r.values[2], 0u);
    EXPECT_EQ(r.values[3], 1u);
    EXPECT_EQ(r.values[4], 192u);  // every sprite below the screen
    EXPECT_EQ(r.values[5], 1u);    // "/BUILDTIME" was read
    EXPECT_THAT(run.err, HasSubstr("[boot] ROM game init head (func_0201a054)\n"));
    EXPECT_THAT(run.err, HasSubstr("[boot] ROM game init tail (func_0201a054)\n"));
}

// The last argument separates the two kinds: with false rom_assert returns and the first mark is
// set, with true it traps, so the second mark stays 0 and the child ends with SIGABRT.
TEST(FatalPaths, FatalAssertTrapsAndAWarningReturns) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        rom_assert("game.c", 12, "x != 0", false);
        out.values[0] = 1;
        rom_assert("game.c", 34, "y != 0", true);
        out.values[1] = 1;  // never reached
    });
    EXPECT_TRUE(r.ok) << run.err;
    EXPECT_EQ(r.values[0], 1u);
    EXPECT_EQ(r.values[1], 0u);
    EXPECT_EQ(run.signal, SIGABRT);
    EXPECT_THAT(run.err, HasSubstr("[boot_hw] the ROM's MSL formatter was called; the port does not link it"));
    EXPECT_THAT(run.err, HasSubstr("[boot_hw] cstd::__builtin_trap reached -- ROM assert fired\n"));
}

}  // namespace

namespace {

struct ProofCase {
    const char* name;
    // When true, card_rom_init runs before the proof, so the thread already exists and the log
    // must name the card library's function as its creator. When false, the proof creates it
    // itself.
    bool card_first;  // the card library's own bring-up created the thread
    const char* creator;
};

class ThreadCreateProof : public testing::TestWithParam<ProofCase> {};

// Everything is judged by what the child prints, so the log's wording is part of the contract. The
// last line checked says that the proof put the thread and the manager back as they were.
TEST_P(ThreadCreateProof, CreatesEntersSleepsAndWakesTheCardThreadsSlot) {
    const ProofCase c = GetParam();
    Record r;
    // The proof runs only with this variable set. The test below makes the same call without it
    // and expects no line of its log.
    ChildRun run = run_boot_child({{"VORNAX_THREAD_CREATE_PROOF", "1"}}, r, [&](Record&) {
        if (c.card_first) card_rom_init();
        thread_create_proof();
    });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_THAT(run.err, HasSubstr(std::string("[thrc] CREATED by ") + c.creator + ": id="));
    EXPECT_THAT(run.err, HasSubstr("[thrc] PROOF created=1 entered=1 slept=1 woken=1 "));
    EXPECT_THAT(run.err, HasSubstr("VERDICT THREAD-RAN\n"));
    EXPECT_THAT(run.err, HasSubstr("[thrc] control: card thread put back to not-runnable, manager current repaired\n"));
}

INSTANTIATE_TEST_SUITE_P(Slots, ThreadCreateProof,
                         testing::Values(ProofCase{"card_thread", true, "func_0206002c"},
                                         ProofCase{"probe", false, "thread_create_proof"}),
                         [](const testing::TestParamInfo<ProofCase>& info) { return std::string(info.param.name); });

TEST(ThreadCreateProof, IsSilentWithoutItsSwitch) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record&) { thread_create_proof(); });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_THAT(run.err, Not(HasSubstr("[thrc]")));
}

}  // namespace
