// The versus entry's helpers that other scenes use too: the one-shot worker
// job on a console thread, the language index of the versus graphics, and the
// refused seams of the entry's neighbours that answer idle.
#pragma once

#include "hal/threads/os_thread.h"
#include "hosting/p32.h"
#include "hosting/types.h"

// ---- The worker job (src/versus/vs_async_job.cpp) ----

// A job's body; it gets the argument it was started with.
using VsJobBody = void(void* argument);

// Starts `body` (argument) on a console thread of the given priority, its
// stack the given buffer or, when null, `stack_bytes` taken from the tail of
// the default heap. Answers 1 when the body ran at once instead: a job is
// already running (the second body is simply called), or no thread or stack
// could be had (said on standard error); 0 when the thread was started.
int VsAsyncJob(VsJobBody* body, void* argument, u32 priority, void* stack, u32 stack_bytes);
// 1 when no job runs; 0 while the job's thread has not ended; on its end the
// stack taken from the heap is given back, the job is over and 1 answered.
int VsAsyncJobDone();

// The job's state, in the console image so that a savestate carries it: the
// running flag, the stack taken from the heap, the thread record.
struct VsJobState {
    u8 running;
    u8 pad[3];
    P32<u8> heap_stack;  // null when the caller gave the stack
    OsThreadRecord thread;
};
VsJobState& vs_job_state();

// ---- Small accessors ----

// 1, 2, 3, 4 for language bytes 2, 3, 4, 5; 0 for every other.
int VsLanguageIndex(int language);

// ---- Refused seams (src/versus/vs_refused_seams.cpp) ----

// The cartridge routines the entry's neighbours call that are not hosted:
// each says so on standard error (at most 25 lines among the three, shared
// counter) and answers idle.
void vs_refused_seam_idle(const char* name);
// The link-strength index (0) and the worker job start's system call (0).
u32 func_0203d9f4();
u32 func_02057f38();
// How many refused seam entries were seen (the lines stop at 25).
u32 vs_refused_seam_count();
