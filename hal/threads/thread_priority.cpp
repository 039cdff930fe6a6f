/*
 * Changes a thread's priority while keeping the manager's singly linked list in ascending order of
 * priority value. With interrupts disabled, the thread is unlinked, given its new value, linked in
 * again at the matching place, and only then is the reschedule made.
 */
#include "hal/threads/thread_priority.h"

#include "hal/threads/boot2_thread.h"

namespace {

// The idle thread is the boot's id 1.
bool is_idle(const OSThreadInfo& manager, const OsThreadRecord* thread) { return manager.table[1].get() == thread; }

bool listed_in(const OSThreadInfo& manager, const OsThreadRecord* thread) {
    for (const OsThreadRecord* t = manager.list; t; t = t->next)
        if (t == thread) return true;
    return false;
}

bool list_unlink(OSThreadInfo& manager, OsThreadRecord* thread) {
    // Walks the links rather than the threads, so removing the head needs no case of its own.
    for (P32<OsThreadRecord>* link = &manager.list; *link; link = &(*link)->next) {
        if (link->get() == thread) {
            *link = thread->next.get();
            thread->next = nullptr;
            return true;
        }
    }
    return false;
}

// Ahead of the first thread of equal or greater priority value, as creation
// links a thread.
void list_insert_by_priority(OSThreadInfo& manager, OsThreadRecord* thread) {
    P32<OsThreadRecord>* link = &manager.list;
    while (*link && (*link)->priority < thread->priority) link = &(*link)->next;
    thread->next = *link;
    *link = thread;
}

}  // namespace

u32 ThreadPriority_Get(const OsThreadRecord* thread) { return thread->priority; }

u32 ThreadPriority_Set(OsThreadRecord* thread, u32 priority) {
    thread_boot();
    OSThreadInfo& manager = data_020a6134();
    if (is_idle(manager, thread)) return 0;
    const u32 saved = irq_flag_disable();
    // An equal priority leaves the list alone: linking again would move the thread ahead of its
    // equals.
    if (thread->priority == priority) {
        const bool listed = listed_in(manager, thread);
        irq_flag_restore(saved);
        return listed ? 1 : 0;
    }
    const bool listed = list_unlink(manager, thread);
    thread->priority = priority;
    // A thread found outside the list gets its new value but is not linked in.
    if (listed) list_insert_by_priority(manager, thread);
    func_02057f54();
    irq_flag_restore(saved);
    return listed ? 1 : 0;
}
