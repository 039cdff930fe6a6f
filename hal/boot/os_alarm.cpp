// The game's alarm list on timer 1: alarms in fire order, the head programming
// the timer, and the timer's interrupt firing whatever is due. One-shot and
// periodic alarms; every list change runs with interrupts held off. The list's
// words are in the tick's band of the console memory image.
#include "hal/boot/boot_os.h"
#include "hal/boot/boot_services.h"
#include "hal/boot/crash.h"
#include "hal/threads/boot2_thread.h"
#include "hal/threads/irq.h"
#include "hal/threads/irq_game.h"
#include "hal/threads/timer1.h"
#include "qvo/io/io.h"

namespace {

// The list's head and tail are words of the tick's band (boot_os_tick.cpp).
OsAlarmList& alarms() { return alarm_list(); }

constexpr u32 kTimerRunIrqDiv64 = 0xC1;

// Whether tick a lies after tick b.
bool later(u64 a, u64 b) { return static_cast<s64>(a - b) > 0; }

void timer1_stop() { io_write(kRegTm1CntH, 0, 2); }

// A lone alarm has no neighbours, so only the comparison with the head tells it from an unlisted
// one.
bool listed(const OsAlarm* alarm) { return alarm->prev || alarm->next || alarms().head.get() == alarm; }

void unlink(OsAlarm* alarm) {
    // Without this test, an unlisted alarm with two null links would set both head and tail to
    // null and drop the whole list.
    if (!listed(alarm)) return;
    OsAlarm* prev = alarm->prev;
    OsAlarm* next = alarm->next;
    if (prev) prev->next = next;
    else alarms().head = next;
    if (next) next->prev = prev;
    else alarms().tail = prev;
    alarm->prev = nullptr;
    alarm->next = nullptr;
}

}  // namespace

u16 OS_AlarmsReady() { return (tick_state().services & kTickServiceAlarm) ? 1 : 0; }

void alarm_init() {
    // A second initialisation would empty the list and lose the alarms waiting in it.
    if (tick_state().services & kTickServiceAlarm) return;
    tick_state().services |= kTickServiceAlarm;
    alarms() = OsAlarmList{};
    IRQ::DisableMask(kIrqTimer1);
    // The host's timer 1 learns of every start the alarm list makes.
    timer1_attach();
}

void OS_SetTimerHandler(u32 timer, OsAlarmHandler* handler, void* argument) {
    IrqCallbackRow& row = data_020a60f4()[timer & 3];
    row.function = handler;
    row.argument = p32_narrow(argument);
    row.keep_enabled = 1;
    // Timer interrupts begin at bit 3, so timer 1 enables bit 4.
    IRQ::EnableMask(1u << (3 + (timer & 3)));
}

void OS_AlarmProgramTimer(OsAlarm* alarm) {
    timer1_stop();
    OS_SetTimerHandler(1, &OS_AlarmTimerInterrupt, nullptr);
    // The timer counts up from the reload value and interrupts on overflow. An alarm 100 ticks
    // away gives 0xFFFF - 100 = 0xFF9B, and an overdue one gives 0xFFFE to interrupt almost at
    // once. Beyond 0xFFFF ticks the timer runs a full round from 0; the interrupt then finds
    // nothing due and programs the rest.
    const s64 d = static_cast<s64>(alarm->fire - OS_ReadTick64());
    u32 reload;
    if (d < 0) reload = 0xFFFE;
    else if (d > 0xFFFF) reload = 0;
    else reload = 0xFFFF - static_cast<u32>(d);
    io_write(kRegTm1CntL, reload, 2);
    io_write(kRegTm1CntH, kTimerRunIrqDiv64, 2);
    IRQ::EnableMask(kIrqTimer1);
}

void OS_AlarmInsert(OsAlarm* alarm, u64 fire) {
    if (alarm->period) {
        const u64 now = OS_ReadTick64();
        fire = alarm->period_start;
        // Takes the first period boundary strictly after now, replacing the fire argument. With
        // start 1000, period 300 and now 1700, 700 / 300 + 1 = 3 periods give 1900, so missed
        // periods are skipped.
        if (!later(alarm->period_start, now))
            fire = alarm->period_start + alarm->period * ((now - alarm->period_start) / alarm->period + 1);
    }
    alarm->fire = fire;
    for (OsAlarm* at = alarms().head; at; at = at->next) {
        // Alarms with an equal fire tick are passed over, so they fire in the order they were
        // inserted.
        if (!later(at->fire, fire)) continue;
        alarm->prev = at->prev;
        alarm->next = at;
        if (OsAlarm* prev = at->prev) prev->next = alarm;
        else alarms().head = alarm;
        at->prev = alarm;
        // Only a new head changes when the timer must next interrupt.
        if (alarms().head.get() == alarm) OS_AlarmProgramTimer(alarm);
        return;
    }
    const bool was_empty = !alarms().head;
    alarm->next = nullptr;
    alarm->prev = alarms().tail;
    if (OsAlarm* tail = alarms().tail) tail->next = alarm;
    else alarms().head = alarm;
    alarms().tail = alarm;
    if (was_empty) OS_AlarmProgramTimer(alarm);
}

void alarm_set(OsAlarm* alarm, u64 delta, OsAlarmHandler* handler, void* argument) {
    if (!OS_AlarmsReady()) return;
    // A nonzero handler marks an alarm as in use, so the caller must supply it zeroed, expired or
    // cancelled.
    if (alarm->handler) Crash();
    const u32 saved = irq_flag_disable();
    alarm->handler = handler;
    alarm->argument = p32_narrow(argument);
    alarm->period = 0;
    alarm->period_start = 0;
    OS_AlarmInsert(alarm, OS_ReadTick64() + delta);
    irq_flag_restore(saved);
}

void OS_SetPeriodicAlarm(OsAlarm* alarm, u64 start, u64 period, OsAlarmHandler* handler, void* argument) {
    if (!OS_AlarmsReady()) return;
    // A zero period would read as one-shot in OS_AlarmInsert.
    if (alarm->handler || period == 0) Crash();
    const u32 saved = irq_flag_disable();
    alarm->handler = handler;
    alarm->argument = p32_narrow(argument);
    alarm->period = period;
    alarm->period_start = start;
    OS_AlarmInsert(alarm, 0);
    irq_flag_restore(saved);
}

void alarm_cancel(OsAlarm* alarm) {
    const u32 saved = irq_flag_disable();
    if (alarm->handler) {
        // Read before unlink, which moves the head on.
        const bool was_first = alarms().head.get() == alarm;
        unlink(alarm);
        if (was_first) {
            if (OsAlarm* head = alarms().head) OS_AlarmProgramTimer(head);
            else timer1_stop();
        }
        alarm->handler = nullptr;
        alarm->period = 0;
        alarm->period_start = 0;
    }
    irq_flag_restore(saved);
}

void OS_AlarmTimerInterrupt(void*) {
    timer1_stop();
    IRQ::DisableMask(kIrqTimer1);
    irq_check_word() |= kIrqTimer1;
    // The head and the clock are read again on each pass, because a handler takes time and may add
    // or cancel alarms.
    for (OsAlarm* head = alarms().head; head && !later(head->fire, OS_ReadTick64()); head = alarms().head) {
        unlink(head);
        Fn32<OsAlarmHandler> handler = head->handler;
        void* argument = p32_widen<void>(head->argument);
        // Cleared before the call so that the handler can set this same alarm again without
        // reaching Crash.
        head->handler = nullptr;
        if (handler) handler(argument);
        // A periodic alarm goes back in only if its handler has not already listed it.
        if (head->period && !listed(head)) {
            head->handler = handler;
            OS_AlarmInsert(head, 0);
        }
    }
    if (OsAlarm* head = alarms().head) OS_AlarmProgramTimer(head);
}
