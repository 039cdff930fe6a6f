// The console's thread records and the game's own scheduler: priority-ordered
// threads, sleeping on and waking from 16-bit thread queues, creation and exit.
// Records keep the console's layout (the game addresses these offsets); only the
// two context routines (ARMSaveContext, ARMRestoreContext in hal/threads/boot2_thread.h)
// are the host's.
#pragma once

#include <cstddef>

#include "hosting/p32.h"
#include "hosting/types.h"

// Bit n is set while thread n sleeps on the queue.
using OsThreadQueue = u16;

inline constexpr u32 kOsThreadWaiting = 0;
inline constexpr u32 kOsThreadReady = 1;
inline constexpr u32 kOsThreadTerminated = 2;
inline constexpr unsigned kOsThreadMax = 16;

// Guard words that creation writes at both ends of a thread's stack.
inline constexpr u32 kOsStackBottomGuard = 0x7BF9DD5B;
inline constexpr u32 kOsStackTopGuard = 0xFDDB597D;

inline constexpr u32 kCpsrModeSystem = 0x1F;
inline constexpr u32 kCpsrModeIrq = 0x12;
inline constexpr u32 kCpsrThumb = 0x20;
inline constexpr u32 kCpsrIrqDisable = 0x80;

struct OsMutex;

struct OsThreadRecord {
    u32 cpsr;                       // +0x00 bits 0-4 mode, bit 5 Thumb, bit 7 interrupt-disable
    u32 r[13];                      // +0x04 r0 (the entry argument) .. r12
    u32 sp;                         // +0x38
    u32 lr;                         // +0x3C run when the entry returns
    u32 pc_plus_4;                  // +0x40 entry address + 4
    u32 sp_svc;                     // +0x44 supervisor stack pointer
    u8 coprocessor[0x1C];           // +0x48
    u32 state;                      // +0x64 waiting, ready, terminated
    P32<OsThreadRecord> next;       // +0x68 priority-ordered list
    u32 id;                         // +0x6C 0..15
    u32 priority;                   // +0x70 smaller runs first
    u32 profiler;                   // +0x74
    u32 word_78;                    // +0x78
    P32<OsMutex> mutex_first;       // +0x7C
    P32<OsMutex> mutex_last;        // +0x80
    u32 stack_bottom;               // +0x84
    u32 stack_top;                  // +0x88
    u32 stack_warning;              // +0x8C
    OsThreadQueue join_queue;       // +0x90
    u16 pad_92;
};
static_assert(sizeof(OsThreadRecord) == 148);
static_assert(offsetof(OsThreadRecord, sp) == 0x38);
static_assert(offsetof(OsThreadRecord, pc_plus_4) == 0x40);
static_assert(offsetof(OsThreadRecord, state) == 0x64);
static_assert(offsetof(OsThreadRecord, id) == 0x6C);
static_assert(offsetof(OsThreadRecord, stack_bottom) == 0x84);
static_assert(offsetof(OsThreadRecord, join_queue) == 0x90);

struct OsMutex {
    OsThreadQueue queue;            // +0x00
    u16 pad_02;
    P32<OsThreadRecord> owner;      // +0x04
    s32 count;                      // +0x08
    P32<OsMutex> prev;              // +0x0C in the owner's list
    P32<OsMutex> next;              // +0x10
};
static_assert(sizeof(OsMutex) == 0x14);

// Called with (outgoing, incoming) on every switch.
using OsSwitchCallback = void(OsThreadRecord* outgoing, OsThreadRecord* incoming);

// The thread manager.
struct OSThreadInfo {
    u16 pending;                            // +0x00 a reschedule was held back
    u16 word_02;                            // +0x02 0x0010 at boot
    u16 blocked;                            // +0x04 while non-zero a reschedule only sets `pending`
    u16 pad_06;
    P32<OsThreadRecord> current;            // +0x08 (data_020a613c)
    P32<OsThreadRecord> list;               // +0x0C head of the priority-ordered list
    Fn32<OsSwitchCallback> switch_callback; // +0x10
    P32<OsThreadRecord> table[kOsThreadMax];  // +0x14 by id (data_020a6148)
};
static_assert(sizeof(OSThreadInfo) == 0x54);
static_assert(offsetof(OSThreadInfo, blocked) == 0x04);
static_assert(offsetof(OSThreadInfo, current) == 0x08);
static_assert(offsetof(OSThreadInfo, list) == 0x0C);
static_assert(offsetof(OSThreadInfo, switch_callback) == 0x10);
static_assert(offsetof(OSThreadInfo, table) == 0x14);

// A thread's entry routine; its argument is the record's r0 word.
using OsThreadEntry = void(void* argument);

// The game's words of the system layer (hal/threads/os_words.cpp says where they live).
OSThreadInfo& data_020a6134();                       // the thread manager
P32<P32<OsThreadRecord>>& os_current_thread_word();  // points at the manager's current field
Fn32<OsSwitchCallback>& os_switch_callback_word();   // the second switch callback

// The reschedule: switches to the first ready thread of the list. Returns 1 when
// it was held back (blocked depth or interrupt mode), else 0.
int func_02057f54();
OsThreadRecord* thread_select_next();
// Creates a waiting thread on a free id; does nothing when all sixteen are taken.
void func_02058200(OsThreadRecord* thread, OsThreadEntry* entry, void* argument, void* stack_top,
                   u32 stack_size, u32 priority);
// The context initialiser.
void func_02058568(OsThreadRecord* thread, OsThreadEntry* entry, u32 stack_pointer);
// The exit routine placed in lr of every created thread. It ends in a reschedule
// that never comes back on the console; on the host a refused switch returns, and
// the fiber's entry then parks the thread.
void thread_exit();

void OS_SleepThread(OsThreadQueue* queue);
void OS_WakeupThread(OsThreadQueue* queue);
void OS_WakeupThreadDirect(OsThreadRecord* thread);
bool thread_is_terminated(const OsThreadRecord* thread);
