// The game's 64-bit tick on timer 0 (the counter's 16 bits below the overflow
// count) and its alarms: a list in fire order with timer 1 armed for the first,
// the line-alarm list, and the deadline alarm that halts a game that overran.
#include <cstdio>

#include "hal/threads/boot2_thread.h"
#include "hal/boot/boot_os.h"
#include "hal/boot/boot_services.h"
#include "hal/boot/crash.h"
#include "hal/threads/irq.h"
#include "hal/threads/irq_game.h"
#include "hal/threads/timer0.h"
#include "hal/threads/timer1.h"
#include "hosting/image_band.h"
#include "qvo/io/io.h"

// The tick's and the alarms' words, in a band of the console memory image.
namespace {
struct TickWords {
    TickState tick;
    TickRecord boot_record;
    u64 boot_time_us;
    OsAlarmList alarms;
    OsAlarmList line_alarms;
    u32 line_alarms_ready;
    u32 status_word;
};
}  // namespace

VX_IMAGE_BAND_OBJECT(TickWords, vornax_band_tick, 64);

namespace {

TickWords& k = vornax_band_tick;
TickState& g_tick = k.tick;
TickRecord& g_boot_record = k.boot_record;
u64& g_boot_time_us = k.boot_time_us;
OsAlarmList& g_alarms = k.alarms;
OsAlarmList& g_line_alarms = k.line_alarms;
u32& g_line_alarms_ready = k.line_alarms_ready;
u32& g_status_word = k.status_word;

constexpr u32 kTimerRunIrqDiv64 = 0xC1;
constexpr u32 kIrqVCount = 1u << 2;
// Ticks run at 33,514,000 / 64 Hz.
constexpr u64 kTicksPerMsDenominator = 33514;

void timer0_restart() {
    io_write(kRegTm0CntH, 0, 2);
    io_write(kRegTm0CntL, 0, 2);
    io_write(kRegTm0CntH, kTimerRunIrqDiv64, 2);
}

void timer_callback_set(unsigned timer, OsAlarmHandler* function) {
    IrqCallbackRow& row = data_020a60f4()[timer];
    row.function = function;
    row.keep_enabled = 1;
    row.argument = 0;
}

// Timer 1 counts up to the first alarm's fire tick (an alarm further away than
// one period of the counter is looked at again at its overflow).
void arm_timer1() {
    io_write(kRegTm1CntH, 0, 2);
    OsAlarm* first = g_alarms.head;
    if (!first) return;
    const u64 now = OS_ReadTick64();
    const u64 remaining = first->fire > now ? first->fire - now : 1;
    const u32 count = remaining < 0x10000 ? u32(0x10000 - remaining) : 0;
    timer_callback_set(1, &alarm_timer_fire);
    io_write(kRegTm1CntL, count, 2);
    io_write(kRegTm1CntH, kTimerRunIrqDiv64, 2);
    IRQ::EnableMask(kIrqTimer1);
}

void unlink(OsAlarm* alarm) {
    OsAlarm* prev = alarm->prev;
    OsAlarm* next = alarm->next;
    if (prev) prev->next = next;
    else g_alarms.head = next;
    if (next) next->prev = prev;
    else g_alarms.tail = prev;
    alarm->prev = nullptr;
    alarm->next = nullptr;
}

void insert_in_fire_order(OsAlarm* alarm) {
    OsAlarm* after = nullptr;
    for (OsAlarm* at = g_alarms.head; at && at->fire <= alarm->fire; at = at->next) after = at;
    OsAlarm* before = after ? after->next.get() : g_alarms.head.get();
    alarm->prev = after;
    alarm->next = before;
    if (after) after->next = alarm;
    else g_alarms.head = alarm;
    if (before) before->prev = alarm;
    else g_alarms.tail = alarm;
}

}  // namespace

TickState& tick_state() { return g_tick; }
TickRecord& boot_tick_record() { return g_boot_record; }
u64& boot_time_us() { return g_boot_time_us; }
OsAlarmList& alarm_list() { return g_alarms; }
OsAlarmList& line_alarm_list() { return g_line_alarms; }
u32& game_status_word() { return g_status_word; }

void tick_init() {
    if (g_tick.services & kTickServiceTick) return;
    g_tick.services |= kTickServiceTick;
    g_tick.overflows = 0;
    timer0_restart();
    timer_callback_set(0, &tick_overflow);
    IRQ::EnableMask(kIrqTimer0);
    g_tick.restart_pending = 0;
}

void tick_overflow(void*) {
    ++g_tick.overflows;
    if (g_tick.restart_pending) {
        timer0_restart();
        g_tick.restart_pending = 0;
    }
    timer_callback_set(0, &tick_overflow);
}

u64 OS_ReadTick64() {
    u32 saved = irq_flag_disable();
    const u32 counter = static_cast<u32>(io_read(kRegTm0CntL, 2)) & 0xFFFF;
    u64 overflows = g_tick.overflows;
    const u32 flags = irq_if_read();
    irq_flag_restore(saved);
    // An overflow that happened but is not counted yet shows as IF bit 3 with
    // the counter already past the wrap.
    if ((flags & kIrqTimer0) && !(counter & 0x8000)) ++overflows;
    return (overflows << 16) | counter;
}

namespace Tick {
void Stamp(TickRecord* record) { record->start_time = OS_ReadTick64(); }
}  // namespace Tick

u64 ticks_to_ms() {
    const unsigned __int128 tick = OS_ReadTick64();
    return static_cast<u64>(tick * 64 / kTicksPerMsDenominator);
}

u64 ticks_to_us() {
    const unsigned __int128 tick = OS_ReadTick64();
    return static_cast<u64>(tick * 64000 / kTicksPerMsDenominator);
}

void alarm_init() {
    if (g_tick.services & kTickServiceAlarm) return;
    g_tick.services |= kTickServiceAlarm;
    g_alarms = OsAlarmList{};
    IRQ::DisableMask(kIrqTimer1);
    // The host's timer 1 learns of every start the alarm list makes.
    timer1_attach();
}

void valarm_init() {
    if (g_line_alarms_ready) return;
    g_line_alarms_ready = 1;
    g_line_alarms = OsAlarmList{};
    IRQ::DisableMask(kIrqVCount);
}

void alarm_set(OsAlarm* alarm, u64 delta, OsAlarmHandler* handler, void* argument) {
    if (!(g_tick.services & kTickServiceAlarm)) return;
    if (alarm->handler) Crash();
    u32 saved = irq_flag_disable();
    alarm->handler = handler;
    alarm->argument = p32_narrow(argument);
    alarm->period = 0;
    alarm->period_start = 0;
    alarm->fire = OS_ReadTick64() + delta;
    insert_in_fire_order(alarm);
    if (g_alarms.head.get() == alarm) arm_timer1();
    irq_flag_restore(saved);
}

void alarm_cancel(OsAlarm* alarm) {
    u32 saved = irq_flag_disable();
    if (alarm->handler) {
        const bool was_first = g_alarms.head.get() == alarm;
        unlink(alarm);
        if (was_first) arm_timer1();
        alarm->handler = nullptr;
        alarm->period = 0;
        alarm->period_start = 0;
    }
    irq_flag_restore(saved);
}

void alarm_timer_fire(void*) {
    const u64 now = OS_ReadTick64();
    while (OsAlarm* first = g_alarms.head) {
        if (first->fire > now) break;
        unlink(first);
        Fn32<OsAlarmHandler> handler = first->handler;
        void* argument = p32_widen<void>(first->argument);
        first->handler = nullptr;
        if (handler) handler(argument);
    }
    arm_timer1();
}

// While the deadline lies ahead the alarm re-arms itself for the rest. The host's
// tick moves only between frames, so a rest below one millisecond is waited for
// the same way instead of by spinning on the tick, which would never end here.
void deadline_alarm(void* record) {
    auto* deadline = static_cast<OsDeadlineAlarm*>(record);
    const u64 elapsed = OS_ReadTick64() - deadline->start;
    if (elapsed < deadline->duration) {
        alarm_set(&deadline->alarm, deadline->duration - elapsed, &deadline_alarm, deadline);
        return;
    }
    if (!(g_status_word & 0x2000)) fatal_halt();
}
