// The versus entry's one-shot worker job: its body runs on a console thread of
// the system layer (a fiber of the thread manager), never on a host thread.
// One job at a time; a body started while one runs is simply called.
#include <cstdio>

#include "hosting/image_band.h"
#include "src/framework/heap.h"
#include "src/versus/vs_entry.h"

VX_IMAGE_BAND_OBJECT(VsJobState, vornax_band_vs_job, 176);

VsJobState& vs_job_state() { return vornax_band_vs_job; }

namespace {

// The thread manager gives the record an id of its own; with all sixteen taken
// the record is left outside its table.
bool thread_created(const OsThreadRecord& thread) {
    return thread.id < kOsThreadMax && data_020a6134().table[thread.id].get() == &thread;
}

int run_at_once(VsJobBody* body, void* argument) {
    body(argument);
    return 1;
}

}  // namespace

int VsAsyncJob(VsJobBody* body, void* argument, u32 priority, void* stack, u32 stack_bytes) {
    VsJobState& s = vornax_band_vs_job;
    if (!body) return 1;
    if (s.running) return run_at_once(body, argument);
    u8* base = static_cast<u8*>(stack);
    s.heap_stack = nullptr;
    if (!base) {
        base = static_cast<u8*>(Memory::AllocTail(stack_bytes, -4));
        if (!base) {
            std::fprintf(stderr, "[vs] worker job: no %u-byte stack in the default heap; the job runs at once\n",
                         stack_bytes);
            return run_at_once(body, argument);
        }
        s.heap_stack = base;
    }
    // The record of the last job is made again (its ended thread's fiber goes).
    func_02058200(&s.thread, body, argument, base + stack_bytes, stack_bytes, priority);
    if (!thread_created(s.thread)) {
        std::fprintf(stderr, "[vs] worker job: no free console thread; the job runs at once\n");
        if (s.heap_stack) Memory::FreeDefault(s.heap_stack.get());
        s.heap_stack = nullptr;
        return run_at_once(body, argument);
    }
    s.running = 1;
    func_02057f38();
    OS_WakeupThreadDirect(&s.thread);
    return 0;
}

int VsAsyncJobDone() {
    VsJobState& s = vornax_band_vs_job;
    if (!s.running) return 1;
    if (!thread_is_terminated(&s.thread)) return 0;
    if (s.heap_stack) Memory::FreeDefault(s.heap_stack.get());
    s.heap_stack = nullptr;
    s.running = 0;
    return 1;
}
