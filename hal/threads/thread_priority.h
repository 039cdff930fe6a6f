// Reading and changing a console thread's priority.
#pragma once

#include "hal/threads/os_thread.h"

u32 ThreadPriority_Get(const OsThreadRecord* thread);
// When the priority differs: unlinks the thread from the priority-ordered list,
// stores the priority, links it in again and reschedules. 1 when the thread was
// in the list, 0 otherwise; the idle thread is never changed.
u32 ThreadPriority_Set(OsThreadRecord* thread, u32 priority);
