// The game's scheduler. Every list and queue change holds the emulated
// interrupts off, which is the only exclusion among console threads.
#include "hal/threads/os_thread.h"

#include <cstring>

#include "hal/threads/boot2_thread.h"
#include "hal/threads/boot2_thread_internal.h"

namespace {

u32 word_of(const void* pointer) { return p32_narrow(pointer); }

// Keeps the list in ascending priority value, which lets thread_select_next take the first ready
// thread it meets.
void list_insert_by_priority(OSThreadInfo& manager, OsThreadRecord* thread) {
    // Ahead of the first thread of equal or greater priority value, so a new
    // thread runs before older threads of its own priority.
    P32<OsThreadRecord>* link = &manager.list;
    while (*link && (*link)->priority < thread->priority) link = &(*link)->next;
    thread->next = *link;
    *link = thread;
}

void list_unlink(OSThreadInfo& manager, OsThreadRecord* thread) {
    for (P32<OsThreadRecord>* link = &manager.list; *link; link = &(*link)->next) {
        if (link->get() == thread) {
            *link = thread->next.get();
            thread->next = nullptr;
            return;
        }
    }
}

}  // namespace

OsThreadRecord* thread_select_next() {
    for (OsThreadRecord* t = data_020a6134().list; t; t = t->next) {
        if (t->state == kOsThreadReady) return t;
    }
    return nullptr;
}

int func_02057f54() {
    thread_boot();
    OSThreadInfo& manager = data_020a6134();
    if (manager.blocked != 0 || ARMProcessorMode() == kCpsrModeIrq) {
        // The request is only noted here, until a caller clears the flag and asks again, as the
        // vertical-blank delivery in idle_wait.cpp does.
        manager.pending = 1;
        return 1;
    }
    OsThreadRecord* next = thread_select_next();
    OsThreadRecord* current = manager.current;
    // With no ready thread the caller carries on, even one that has just marked itself waiting.
    if (!next || next == current) return 0;
    if (ARMSaveContext(current) != 0) return 0;
    if (Fn32<OsSwitchCallback> second = os_switch_callback_word()) second(current, next);
    if (manager.switch_callback) manager.switch_callback(current, next);
    // Changed after both callbacks, which still find the outgoing thread here, and before the
    // restore hands control over.
    manager.current = next;
    ARMRestoreContext(next);
    return 0;
}

void func_02058568(OsThreadRecord* thread, OsThreadEntry* entry, u32 stack_pointer) {
    u32 address = word_of(reinterpret_cast<const void*>(entry));
    // Bit 0 of the entry address selects Thumb and stays in the sum: entry 0x02001001 gives
    // 0x02001005 here and a cpsr of 0x3F.
    thread->pc_plus_4 = address + 4;
    thread->cpsr = kCpsrModeSystem | ((address & 1) ? kCpsrThumb : 0);
    thread->sp_svc = stack_pointer;
    // Leaves 64 bytes to the supervisor stack: 0x023FFFFC gives an sp of 0x023FFFBC.
    thread->sp = stack_pointer - 0x40;
    std::memset(thread->r, 0, sizeof thread->r);
    thread->lr = 0;
}

void func_02058200(OsThreadRecord* thread, OsThreadEntry* entry, void* argument, void* stack_top,
                   u32 stack_size, u32 priority) {
    thread_boot();
    // The old state is read before the record is refilled, so a record reused after its thread
    // ended gives up its fiber first.
    if (thread->state == kOsThreadTerminated) thread_fiber_release(thread);
    u32 saved = irq_flag_disable();
    OSThreadInfo& manager = data_020a6134();
    // The lowest free slot becomes the id, which is also the thread's bit number in every 16-bit
    // queue.
    unsigned id = 0;
    while (id < kOsThreadMax && manager.table[id]) ++id;
    if (id == kOsThreadMax) {
        irq_flag_restore(saved);
        return;
    }
    thread->priority = priority;
    thread->id = id;
    // Creation does not reschedule; the thread stays asleep until a wake such as
    // OS_WakeupThreadDirect makes it ready.
    thread->state = kOsThreadWaiting;
    thread->profiler = 0;
    manager.table[id] = thread;
    list_insert_by_priority(manager, thread);

    u32 top = word_of(stack_top);
    thread->stack_top = top;
    thread->stack_bottom = top - stack_size;
    thread->stack_warning = 0;
    *p32_widen<u32>(top - 4) = kOsStackTopGuard;
    *p32_widen<u32>(top - stack_size) = kOsStackBottomGuard;
    thread->join_queue = 0;

    func_02058568(thread, entry, top - 4);
    // The argument and lr must be set after func_02058568, which zeroes both.
    thread->r[0] = word_of(argument);
    thread->lr = word_of(reinterpret_cast<const void*>(&thread_exit));

    // Clears what lies between the guards: a size of 0x100 clears 0xF8 bytes from top - 0xFC. At 8
    // bytes or fewer nothing lies between them, and the subtraction could wrap.
    if (stack_size > 8) std::memset(p32_widen<u8>(top - stack_size + 4), 0, stack_size - 8);
    thread->word_78 = 0;
    thread->mutex_first = nullptr;
    thread->mutex_last = nullptr;
    irq_flag_restore(saved);
}

void thread_exit() {
    irq_flag_disable();
    OSThreadInfo& manager = data_020a6134();
    OsThreadRecord* self = manager.current;
    while (OsMutex* mutex = self->mutex_first) {
        // Each mutex is fully detached before its sleepers are woken, because OS_WakeupThread may
        // switch to one of them at once.
        self->mutex_first = mutex->next.get();
        if (self->mutex_first) self->mutex_first->prev = nullptr;
        else self->mutex_last = nullptr;
        mutex->prev = nullptr;
        mutex->next = nullptr;
        mutex->owner = nullptr;
        mutex->count = 0;
        OS_WakeupThread(&mutex->queue);
    }
    list_unlink(manager, self);
    if (self->id < kOsThreadMax && manager.table[self->id].get() == self) manager.table[self->id] = nullptr;
    self->state = kOsThreadTerminated;
    // Comes after the unlink and the state change, so joiners find the thread terminated and the
    // reschedule inside cannot select it again.
    OS_WakeupThread(&self->join_queue);
    func_02057f54();
}

void OS_SleepThread(OsThreadQueue* queue) {
    thread_boot();
    u32 saved = irq_flag_disable();
    OsThreadRecord* current = data_020a6134().current;
    // Thread 3 sets 0x0008. With a null queue no bit records the sleep, so OS_WakeupThread cannot
    // find the thread.
    if (queue) *queue = static_cast<OsThreadQueue>(*queue | (1u << current->id));
    current->state = kOsThreadWaiting;
    func_02057f54();
    irq_flag_restore(saved);
}

void OS_WakeupThread(OsThreadQueue* queue) {
    thread_boot();
    u32 saved = irq_flag_disable();
    if (*queue != 0) {
        for (OsThreadRecord* t = data_020a6134().list; t; t = t->next) {
            if (t->id < kOsThreadMax && (*queue & (1u << t->id))) t->state = kOsThreadReady;
        }
        *queue = 0;
        // The queue is emptied before this call because a woken thread may run at once and sleep
        // on it again; clearing it afterwards would lose that new bit.
        func_02057f54();
    }
    irq_flag_restore(saved);
}

void OS_WakeupThreadDirect(OsThreadRecord* thread) {
    thread_boot();
    u32 saved = irq_flag_disable();
    thread->state = kOsThreadReady;
    func_02057f54();
    irq_flag_restore(saved);
}

bool thread_is_terminated(const OsThreadRecord* thread) { return thread->state == kOsThreadTerminated; }
