// The sound tick alarm's pause switch over the real alarm list: pausing
// cancels the periodic alarm, resuming re-arms it from the record's period and
// start, the previous paused byte comes back, and records that cannot be
// armed are left alone.
#include "tests/support/boot_fixture.h"

#include "hal/boot/boot_os.h"
#include "src/sound/sound_alarm.h"

namespace {

void beat(void*) {}

TEST(SoundAlarm, PauseCancelsAndResumeReArmsThePeriodicAlarm) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        static SoundAlarmRecord record{};
        alarm_init();
        record.callback = &beat;
        record.period = 500;
        record.start = 0;
        record.paused = 1;
        // Resume: armed with the record's period; the old byte (1) returned.
        out.values[0] = func_0201a96c(&record, 0);
        out.values[1] = record.alarm.handler ? 1 : 0;
        out.values[2] = record.alarm.period;
        out.values[3] = alarm_list().head.get() == &record.alarm;
        // Resume again: nothing changes, the old byte is 0.
        out.values[4] = func_0201a96c(&record, 0);
        out.values[5] = alarm_list().head.get() == &record.alarm && alarm_list().tail.get() == &record.alarm;
        // Pause: cancelled, off the list.
        out.values[6] = func_0201a9ec(&record);
        out.values[7] = record.alarm.handler ? 1 : 0;
        out.values[8] = alarm_list().head.get() == nullptr;
        out.values[9] = record.paused;
        // Paused twice: still off, the old byte is 1.
        out.values[10] = func_0201a9ec(&record);
        // The old state restored, as the loads do: paused stays paused.
        out.values[11] = func_0201a96c(&record, 1);
        out.values[12] = record.alarm.handler ? 1 : 0;
        // A record without a callback or period is not armed; no record does nothing.
        static SoundAlarmRecord bare{};
        bare.paused = 1;
        out.values[13] = func_0201a96c(&bare, 0);
        out.values[14] = bare.alarm.handler ? 1 : 0;
        out.values[15] = alarm_list().head.get() == nullptr;
        out.values[16] = func_0201a9ec(nullptr) + func_0201a96c(nullptr, 0);
    });
    EXPECT_CHILD_RAN(run, r);
    const u64 expected[17] = {1, 1, 500, 1, 0, 1, 0, 0, 1, 1, 1, 1, 0, 1, 0, 1, 0};
    for (int i = 0; i < 17; ++i) EXPECT_EQ(r.values[i], expected[i]) << i;
}

}  // namespace
