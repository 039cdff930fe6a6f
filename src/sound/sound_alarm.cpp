// The sound tick alarm's pause switch.
#include "src/sound/sound_alarm.h"

#include "hal/sdat/sound_game_services.h"
#include "hal/threads/boot2_thread.h"

namespace {

u32 audited(u32 value, const char* name, const void* return_address) {
    const u32 result = static_cast<u8>(value);
    if (narrowret_armed()) narrowret_audit(value, result, 1, name, return_address);
    return result;
}

u32 switch_alarm(void* record, u32 paused) {
    auto* r = static_cast<SoundAlarmRecord*>(record);
    if (!r) return 0;  // no record: nothing to pause
    const u32 saved = irq_flag_disable();
    const u32 previous = r->paused;
    r->paused = static_cast<u8>(paused);
    // A record that never had its alarm set up (no callback or no period) is
    // not armed: a periodic alarm of period 0 would fire without end.
    if (previous != 0 && paused == 0 && r->callback && r->period != 0)
        OS_SetPeriodicAlarm(&r->alarm, r->start, r->period, r->callback.get(), p32_widen<void>(r->argument));
    else if (previous == 0 && paused != 0)
        alarm_cancel(&r->alarm);
    irq_flag_restore(saved);
    return previous;
}

}  // namespace

u32 func_0201a96c(void* record, u32 paused) {
    return audited(switch_alarm(record, paused), "func_0201a96c", __builtin_return_address(0));
}

u32 func_0201a9ec(void* record) {
    return audited(switch_alarm(record, 1), "func_0201a9ec", __builtin_return_address(0));
}
