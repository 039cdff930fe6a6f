// What the thread host and the idle wait share; not for other units.
#pragma once

#include "hal/threads/boot2_thread.h"

ThreadCounters& thread_counters_mutable();
OsThreadRecord* thread_main_record();
// VORNAX_DET3 and VORNAX_DET2_IRQDEFER, both default-on, read once.
bool sw_det3();
bool sw_det2_irqdefer();
// Part of thread_boot: the idle wait's halt counter starts at 0.
void idle_wait_boot();
