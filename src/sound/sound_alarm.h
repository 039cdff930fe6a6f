// The sound tick alarm's record and its pause switch: long loads pause the
// periodic alarm and restore its previous state afterwards. The record lives
// in the console image (the game's own data); the switch runs under the
// interrupt lock. No start or stop of its own: the alarm service
// (hal/boot) runs the alarm.
#pragma once

#include <cstddef>

#include "hal/boot/boot_os.h"
#include "hosting/types.h"

struct SoundAlarmRecord {
    OsAlarm alarm;                    // +0
    Fn32<OsAlarmHandler> callback;    // +40
    u32 argument;                     // +44
    u32 period;                       // +48
    u32 start;                        // +52
    u32 reserved[2];                  // +56
    u8 paused;                        // +64
    u8 pad[3];
};
static_assert(offsetof(SoundAlarmRecord, period) == 48);
static_assert(offsetof(SoundAlarmRecord, start) == 52);
static_assert(offsetof(SoundAlarmRecord, paused) == 64);

// Stores the paused byte; paused -> running re-arms the periodic alarm with
// the record's period, start and callback (when it has both a callback and a
// period), running -> paused cancels it.
// Returns the previous paused byte.
u32 func_0201a96c(void* record, u32 paused);
// func_0201a96c(record, 1).
u32 func_0201a9ec(void* record);
