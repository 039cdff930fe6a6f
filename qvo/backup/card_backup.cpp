/*
 * Moves data between memory and the save chip in small chunks, hands out card lock ids, and keeps
 * the lock those ids own. One shared CardState carries it all: a transfer waits for the busy flag,
 * stores its addresses, length and callback there, then runs its loop on the calling thread or
 * hands it to the card worker. Both loops send chunks through the bounce buffer and the command
 * record and end in the same finishing step. Callers allocate an id, take the lock, transfer,
 * unlock and free the id, in that order.
 */
#include "qvo/backup/card_backup.h"

#include <cstring>

#include "hal/boot/crash.h"
#include "qvo/backup/backup.h"
#include "qvo/backup/backup_services.h"

namespace {

// Fields of a console thread record used here.
constexpr u32 kThreadNext = 0x68;
constexpr u32 kThreadId = 0x6C;
constexpr u32 kThreadPriority = 0x70;
constexpr u32 kIdleThreadId = 1;
// Fields of the thread manager.
constexpr u32 kManagerCurrent = 0x08;
constexpr u32 kManagerList = 0x0C;

// Returns a reference into the manager itself, so assigning through thread_list() replaces the
// real list head.
P32<OsThreadRecord>& manager_word(u32 offset) {
    return *reinterpret_cast<P32<OsThreadRecord>*>(reinterpret_cast<u8*>(&data_020a6134()) + offset);
}
OsThreadRecord* current_thread() { return manager_word(kManagerCurrent).get(); }
P32<OsThreadRecord>& thread_list() { return manager_word(kManagerList); }

u32 thread_field(const OsThreadRecord* thread, u32 offset) {
    u32 value;
    std::memcpy(&value, reinterpret_cast<const u8*>(thread) + offset, sizeof value);
    return value;
}

void set_thread_field(OsThreadRecord* thread, u32 offset, u32 value) {
    std::memcpy(reinterpret_cast<u8*>(thread) + offset, &value, sizeof value);
}

OsThreadRecord* thread_next(const OsThreadRecord* thread) {
    return p32_widen<OsThreadRecord>(thread_field(thread, kThreadNext));
}

// The constant is used directly as a host address, so that memory must be mapped before the first
// lock id is allocated or freed.
volatile u32* lock_id_words() { return reinterpret_cast<volatile u32*>(std::uintptr_t{kCardLockIdWords}); }

bool g_lock_ids_ready = false;

CardCommandRecord* command_record(CardState* state) { return state->command.get(); }

// Busy is cleared and the sleepers are woken with interrupts off, so the two change together. The
// callback runs last, after the flag is clear: one that starts another transfer does not sleep
// waiting for this one.
void transfer_finish(CardState* state) {
    u32 saved = irq_flag_disable();
    state->flags &= ~(kCardBusy | kCardOnWorker);
    OS_WakeupThread(&state->busy_queue);
    if (state->flags & kCardWakeWorker) OS_WakeupThreadDirect(card_worker_thread(state));
    irq_flag_restore(saved);
    if (state->callback) state->callback(state->callback_argument.get());
}

// Each chunk goes through the bounce buffer and is written, then verified.
void backup_write_loop(CardState* state) {
    CardCommandRecord* record = command_record(state);
    // A length of 600 goes out as 256, 256 and 88 bytes; a length of 0 sends no command and goes
    // straight to the finish.
    while (state->length > 0) {
        u32 chunk = state->length < kCardChunk ? state->length : kCardChunk;
        std::memcpy(state->bounce, p32_widen<const u8>(state->source), chunk);
        record->source = p32_narrow(state->bounce);
        record->destination = state->destination;
        record->length = chunk;
        // Verify uses the same record and bounce bytes as the write, so neither may change in
        // between. The position advances only after both succeed.
        if (!backup_card_command(state, 8) || !backup_card_command(state, 9)) break;
        state->source += chunk;
        state->destination += chunk;
        state->length -= chunk;
    }
    transfer_finish(state);
}

void backup_read_loop(CardState* state) {
    CardCommandRecord* record = command_record(state);
    while (state->length > 0) {
        u32 chunk = state->length < kCardChunk ? state->length : kCardChunk;
        record->source = state->source;
        record->destination = p32_narrow(state->bounce);
        record->length = chunk;
        if (!backup_card_command(state, 6)) break;
        // Copied out only after the command succeeded: a failed chunk leaves its part of the
        // destination untouched, while earlier chunks stay delivered.
        std::memcpy(p32_widen<u8>(state->destination), state->bounce, chunk);
        state->source += chunk;
        state->destination += chunk;
        state->length -= chunk;
    }
    transfer_finish(state);
}

bool backup_transfer(CardWorkerFn* loop, u32 source, u32 destination, u32 length, CardCallback* callback,
                     void* argument, bool asynchronous) {
    CardState* state = card_state();
    // Testing and setting the busy flag with interrupts off keeps two threads from both finding it
    // clear. The test repeats after each wake-up because another woken thread may have claimed the
    // card first.
    u32 saved = irq_flag_disable();
    while (state->flags & kCardBusy) OS_SleepThread(&state->busy_queue);
    state->flags |= kCardBusy;
    irq_flag_restore(saved);
    state->source = source;
    state->destination = destination;
    state->length = length;
    state->callback = callback;
    state->callback_argument = argument;
    // The loops copy one chunk at a time, so an asynchronous caller's buffer must stay valid until
    // the transfer ends.
    if (asynchronous) {
        card_worker_start(loop);
        return true;
    }
    state->running_thread = current_thread();
    loop(state);
    return command_record(state)->result == 0;
}

}  // namespace

// Starts with 48 free ids: 0x40-0x5F in the first word and 0x60-0x6F in the upper half of the
// second. The guard matters because a second fill would mark ids in use as free.
void card_lock_id_init() {
    if (g_lock_ids_ready) return;
    g_lock_ids_ready = true;
    lock_id_words()[0] = 0xFFFFFFFFu;
    lock_id_words()[1] = 0xFFFF0000u;
}

s32 card_lock_id_alloc() {
    u32 saved = irq_flag_disable();
    card_lock_id_init();
    s32 id = kCardLockFree;
    for (u32 i = 0; i < 2; ++i) {
        u32 word = lock_id_words()[i];
        // A full word has to be skipped, since __builtin_clz is undefined for 0. With 0x3FFFFFFF
        // the first free bit is 2, so bit 0x20000000 is cleared and id 0x42 is returned.
        if (word == 0) continue;
        u32 bit = static_cast<u32>(__builtin_clz(word));  // counted from bit 31
        lock_id_words()[i] = word & ~(0x80000000u >> bit);
        id = kCardLockIdFirst + static_cast<s32>(i * 32 + bit);
        break;
    }
    irq_flag_restore(saved);
    return id;
}

void card_lock_id_free(s32 lock_id) {
    // Done before the id becomes free; otherwise another thread could be given the id while the
    // save lock is still held under it.
    backup_release_for_lock(lock_id);
    if (lock_id < kCardLockIdFirst || lock_id > kCardLockIdLast) return;
    u32 saved = irq_flag_disable();
    card_lock_id_init();
    u32 index = static_cast<u32>(lock_id - kCardLockIdFirst);
    // Id 0x65 has index 37, which is bit 0x04000000 of the second word.
    lock_id_words()[index / 32] = lock_id_words()[index / 32] | (0x80000000u >> (index % 32));
    irq_flag_restore(saved);
}

void card_access_lock(s32 lock_id, u32 kind) {
    CardState* state = card_state();
    u32 saved = irq_flag_disable();
    // Ownership goes by id, not by thread: any caller with the owning id gets in and only raises
    // the count, so each lock needs its own unlock.
    if (state->lock_owner == lock_id) {
        if (state->access_kind != kind) Crash();
    } else {
        while (state->lock_owner != kCardLockFree) OS_SleepThread(&state->lock_queue);
        state->lock_owner = lock_id;
        state->access_kind = kind;
    }
    ++state->lock_count;
    // Clears the previous command's result so that an old error is not taken for one of this hold.
    command_record(state)->result = 0;
    irq_flag_restore(saved);
}

void card_access_unlock(s32 lock_id, u32 kind) {
    CardState* state = card_state();
    u32 saved = irq_flag_disable();
    // The zero test comes before the decrement, which would otherwise wrap the unsigned count.
    if (state->lock_owner != lock_id || state->lock_count == 0 || state->access_kind != kind) Crash();
    if (--state->lock_count == 0) {
        state->lock_owner = kCardLockFree;
        state->access_kind = 0;
        OS_WakeupThread(&state->lock_queue);
    }
    command_record(state)->result = 0;
    irq_flag_restore(saved);
}

// Neither transfer function takes the card lock; the caller must already hold it. The busy flag
// only keeps single transfers apart.
bool card_backup_write(u32 chip_offset, const void* source, u32 length, CardCallback* callback, void* argument,
                       bool asynchronous) {
    return backup_transfer(backup_write_loop, p32_narrow(source), chip_offset, length, callback, argument,
                           asynchronous);
}

bool card_backup_read(u32 chip_offset, void* destination, u32 length, CardCallback* callback, void* argument,
                      bool asynchronous) {
    return backup_transfer(backup_read_loop, chip_offset, p32_narrow(destination), length, callback, argument,
                           asynchronous);
}

void card_worker_start(CardWorkerFn* worker) {
    CardState* state = card_state();
    OsThreadRecord* thread = card_worker_thread(state);
    u32 priority = state->worker_priority;
    // A caller at priority 10 gives the worker 9 for 32 and 11 for 33. The ends are clamped, so 0
    // stays 0 and 31 stays 31.
    if (priority == 32 || priority == 33) {
        OsThreadRecord* caller = current_thread();
        u32 own = caller ? os_thread_priority(caller) : 0;
        if (priority == 32) {
            priority = own != 0 ? own - 1 : own;
        } else {
            priority = own < 31 ? own + 1 : own;
        }
    }
    os_thread_set_priority(thread, priority);
    // The function and flags are stored before the wake-up, with interrupts off, so the worker
    // cannot run before its job is complete.
    u32 saved = irq_flag_disable();
    state->flags |= kCardOnWorker;
    state->running_thread = thread;
    state->worker_function = worker;
    OS_WakeupThreadDirect(thread);
    irq_flag_restore(saved);
}

u32 os_thread_priority(OsThreadRecord* thread) { return thread_field(thread, kThreadPriority); }

// Goes in ahead of threads with an equal priority, because the walk passes only smaller numbers.
// The thread must already be unlinked and interrupts off, as os_thread_set_priority arranges.
void os_thread_insert_by_priority(OsThreadRecord* thread) {
    const u32 priority = os_thread_priority(thread);
    OsThreadRecord* previous = nullptr;
    OsThreadRecord* at = thread_list().get();
    while (at && os_thread_priority(at) < priority) {
        previous = at;
        at = thread_next(at);
    }
    set_thread_field(thread, kThreadNext, p32_narrow(at));
    if (previous) {
        set_thread_field(previous, kThreadNext, p32_narrow(thread));
    } else {
        thread_list() = thread;
    }
}

bool os_thread_set_priority(OsThreadRecord* thread, u32 priority) {
    u32 saved = irq_flag_disable();
    OsThreadRecord* previous = nullptr;
    OsThreadRecord* at = thread_list().get();
    while (at && at != thread) {
        previous = at;
        at = thread_next(at);
    }
    // A thread that is not in the list, or the idle thread, is refused and nothing changes.
    if (!at || thread_field(thread, kThreadId) == kIdleThreadId) {
        irq_flag_restore(saved);
        return false;
    }
    // An unchanged priority keeps the thread's place among its equals and skips the reschedule.
    // Otherwise it is unlinked before its priority changes, and the reschedule waits until the
    // list is in order again.
    if (os_thread_priority(thread) != priority) {
        if (previous) {
            set_thread_field(previous, kThreadNext, thread_field(thread, kThreadNext));
        } else {
            thread_list() = thread_next(thread);
        }
        set_thread_field(thread, kThreadPriority, priority);
        os_thread_insert_by_priority(thread);
        func_02057f54();
    }
    irq_flag_restore(saved);
    return true;
}
