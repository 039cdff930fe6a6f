// What the thread host, the scheduler and the idle wait share; not for other
// units.
#pragma once

#include "hal/threads/boot2_thread.h"

ThreadCounters& thread_counters_mutable();
OsThreadRecord* thread_main_record();
// VORNAX_DET3 and VORNAX_DET2_IRQDEFER, both default-on, read once.
bool sw_det3();
bool sw_det2_irqdefer();
// Part of thread_boot: the idle wait's halt counter starts at 0.
void idle_wait_boot();
// A record that is created again after its thread ended: the ended thread's
// fiber, parked for good, is released with its slot, so the new thread starts
// on a fresh fiber. Nothing for a record without a slot or the running one.
void thread_fiber_release(OsThreadRecord* thread);
