// hal/threads: console threads and interrupts. The game's thread manager and
// scheduler, every console thread as a fiber of the main thread, the emulated
// interrupt flag, table and delivery, timer 0, the idle wait that paces the frame,
// the horizontal-blank walk and thread priorities. Calls the platform layer
// (fibers, clock), the register layer (qvo/io), the 32-bit toolkit (hosting) and
// the environment switches (host/settings); the game's interrupt routines
// (irq_game.h) and the online pump (hal/threads/threads_services.h) only through those
// headers.
//
// Console threads on fibers and the console's idle wait. Every console thread is
// a fiber of the process's main thread; the game's scheduler (hal/threads/os_thread.h)
// switches between them through the two context routines below. The idle
// thread's wait is where the host paces the frame and delivers the vertical
// blank.
#pragma once

#include "hal/threads/os_thread.h"
#include "hosting/init/init_services.h"
#include "hosting/types.h"


// 0 when the outgoing thread's context is saved, 1 when the switch must not
// happen (the current thread then keeps running).
int ARMSaveContext(OsThreadRecord* thread);
// Switches to the thread's fiber; returns when the caller is switched back to.
void ARMRestoreContext(OsThreadRecord* thread);

// Gives a record made by func_02058200 a fiber slot; false when refused.
bool thread_adopt(OsThreadRecord* thread);
// The first free slot takes the record and the entry; -1 when all are taken.
int fiber_slot_alloc(OsThreadRecord* thread, OsThreadEntry* entry);
// A console thread's fiber function (the slot index is the argument).
void fiber_entry(void* slot);

// The emulated interrupt-disable flag (0 or 0x80).
u32 irq_flag_disable();             // sets 0x80, returns the previous value
u32 irq_flag_enable();              // sets 0, returns the previous value
u32 irq_flag_restore(u32 value);    // sets value & 0x80, returns the previous value
bool irq_flag_query();              // true while interrupts are disabled
u32 irq_flag_set(bool enable);      // enable or disable, returns the previous value
u32 irq_flag_disable_was_enabled(); // disables; 1 when interrupts had been enabled

// 0x12 (IRQ) while an emulated interrupt is dispatched, else 0x1F (system).
u32 ARMProcessorMode();
// The interrupt hooks: raise and lower the IRQ-mode depth (with VORNAX_DET3 on),
// and the manager's reschedule-pending flag.
void irq_mode_enter();
void irq_mode_leave();
bool thread_reschedule_pending();
// The in-interrupt count, raised around each handler a delivery runs.
void irq_in_interrupt_raise();
void irq_in_interrupt_lower();
u32 irq_in_interrupt_count();

// Makes the game's current thread the host's and marks it ready.
void thread_resync_current();
// The host's current thread (the one whose fiber runs).
OsThreadRecord* thread_host_current();

// Switch counters, named as in the switch report.
struct ThreadCounters {
    u64 saves, switches, resumes, refused, halts, pump, framepump, vbl_enter, vbl_dispatch, vbl_wakes,
        starved, unknown, adopted, entered, exited, rejected, nocreate, deferred, irqswitch;
    u64 foreign;  // switches refused for a foreign operating-system thread
};
const ThreadCounters& thread_counter_values();
void thread_counters(u64* adopted, u64* entered, u64* switches, u64* rejected, u64* nocreate);
void thread_switch_report(const char* name);
void thread_trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The start-up proof (VORNAX_THREAD_PROOF): main sleeps on the vertical-blank
// queue and the idle wait must bring it back.
void thread_startup_proof();
// Registers the "EXIT-STATS" report (printed when VORNAX_THREAD_TRACE or
// VORNAX_THREAD_PROOF is set). Idempotent.
void thread_exit_report_register();

// ---- The idle wait ----

// Game words of the wait (hal/threads/os_words.cpp says where they live).
u8& data_0209d4f0();             // frame-wait flag: raised around the frame foot's sleep
OsThreadQueue& data_0209d4fc();  // the vertical-blank queue
OsThreadQueue& data_0209d500();  // the frame's sleep queue
u32& game_frame_divider();       // console frames per game frame

// The host frame pump, called as pump(halt counter) in each halt while the
// frame-wait flag is raised. Its result is not used.
using HostFramePump = int (*)(u32 halts);
void thread_set_frame_pump(HostFramePump pump);
// Non-zero suspends the online pump inside the wait; zero resumes it.
void thread_suspend_pump(int flag);
// Zeroes the halt counter and the owed-vblank counter (before the frame foot's sleep).
void halt_counters_reset();
u32 halt_counter();
u32 owed_vblank_counter();

// One halt of the idle wait.
void idle_halt_step();
// The idle thread's entry: enables interrupts, then halts forever.
void func_02057e34(void* argument);
// The starvation wake that ends a wait.
void thread_starve_wake();

// The game's wait for the vertical blank: OS_SleepThread on data_0209d4fc.
void func_0201a4d0();
