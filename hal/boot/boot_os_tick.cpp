// The game's 64-bit tick on timer 0 (the counter's 16 bits below the overflow
// count), the line-alarm list, and the deadline alarm that halts a game that
// overran. The alarm list on timer 1 is os_alarm.cpp's; its words live in this
// unit's band with the tick's.
#include <cstdio>

#include "hal/threads/boot2_thread.h"
#include "hal/boot/boot_os.h"
#include "hal/boot/boot_services.h"
#include "hal/threads/irq.h"
#include "hal/threads/irq_game.h"
#include "hal/threads/timer0.h"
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


void valarm_init() {
    if (g_line_alarms_ready) return;
    g_line_alarms_ready = 1;
    g_line_alarms = OsAlarmList{};
    IRQ::DisableMask(kIrqVCount);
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
