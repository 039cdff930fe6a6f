// Console threads on fibers: the boot threads, the two context routines the
// game's scheduler calls, adoption of created threads into fiber slots, the
// emulated interrupt-disable flag and processor mode, and the counters and
// lines that report every refusal. The idle wait lives in hal/threads/idle_wait.cpp.
#include "hal/threads/boot2_thread.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hal/threads/boot2_thread_internal.h"
#include "host/settings/env_switch.h"
#include "hosting/image_band.h"
#include "platform/fiber.h"

namespace {

// The creation trace in ARMRestoreContext prints this size as a literal 256 KiB, so the two change
// together.
constexpr std::size_t kFiberStackBytes = 256 * 1024;

// Ties one thread record to one fiber. A null thread marks the slot free. The fiber stays null
// until the thread first saves its context or is first switched to, and the slot's address is
// handed to the new fiber, so an occupied slot must not move.
struct FiberSlot {
    OsThreadRecord* thread;
    Fiber* fiber;
    OsThreadEntry* entry;
    u32 argument;      // r0
    u32 exit_routine;  // lr
    u32 irq_bit;       // the interrupt-disable flag saved with the context (0 or 0x80)
    u8 created;
    u8 adopted;
};

// Host-side state kept outside the image band. host_current names the thread whose fiber is
// executing, while the manager's current is the game's view; a refused switch sets the game's view
// back to the host's.
struct ThreadHost {
    bool booted = false;
    unsigned long fiber_owner = 0;
    OsThreadRecord* host_current = nullptr;
    FiberSlot slots[kOsThreadMax] = {};
    bool exit_report_registered = false;
};

ThreadHost g;
ThreadCounters g_counters = {};

// What of the threads' state travels with the game's: the two boot records and
// the emulated processor state (interrupt-disable flag, IRQ-mode depth, the
// in-interrupt count), in a band of the console memory image.
struct ThreadImage {
    OsThreadRecord main_record;
    OsThreadRecord idle_record;
    u32 irq_flag;        // 0 or 0x80
    u32 irq_mode_depth;
    u32 in_interrupt;
};
}  // namespace

VX_IMAGE_BAND_OBJECT(ThreadImage, vornax_band_threads, 320);

namespace {

ThreadImage& t = vornax_band_threads;
OsThreadRecord& g_main_record = t.main_record;
OsThreadRecord& g_idle_record = t.idle_record;

// The function-local static reads the environment at the first call, so setting the variable later
// in the run has no effect.
bool sw_trace() {
    static const bool on = switch_present("VORNAX_THREAD_TRACE");
    return on;
}
bool sw_nofiber() {
    static const bool on = switch_present("VORNAX_THREAD_NOFIBER");
    return on;
}
bool sw_nocreate() {
    static const bool on = switch_present("VORNAX_THREAD_NOCREATE");
    return on;
}

// A null record also gives 0, the id of the main thread, so a 0 in a trace line can mean either.
unsigned id_of(const OsThreadRecord* thread) { return thread ? thread->id : 0; }

// The null test comes first because free slots hold a null thread, and a null record would
// otherwise match the first of them.
FiberSlot* slot_of(const OsThreadRecord* thread) {
    if (!thread) return nullptr;
    for (FiberSlot& slot : g.slots) {
        if (slot.thread == thread) return &slot;
    }
    return nullptr;
}

// A switch that does not happen leaves the outgoing thread running, so the
// manager names it again as the current thread.
void keep_running(OsThreadRecord* old) {
    if (old) data_020a6134().current = old;
}

void print_exit_report() {
    if (switch_present("VORNAX_THREAD_TRACE") || switch_present("VORNAX_THREAD_PROOF")) {
        thread_switch_report("EXIT-STATS");
    }
}

}  // namespace

// ---- Shared with the idle wait ----

ThreadCounters& thread_counters_mutable() { return g_counters; }
OsThreadRecord* thread_main_record() { return &g_main_record; }

bool sw_det3() {
    static const bool on = switch_default_on("VORNAX_DET3");
    return on;
}
bool sw_det2_irqdefer() {
    static const bool on = switch_default_on("VORNAX_DET2_IRQDEFER");
    return on;
}

// ---- Boot ----

void thread_boot() {
    if (g.booted) return;
    // The flag goes up before the work, so a nested call from anything below returns at once
    // instead of clearing the records again.
    g.booted = true;
    // The operating-system thread that boots first becomes the owner of the fibers; switches asked
    // for on another one are refused.
    g.fiber_owner = fiber_thread_id();

    std::memset(&g_main_record, 0, sizeof g_main_record);
    std::memset(&g_idle_record, 0, sizeof g_idle_record);
    g_main_record.state = kOsThreadReady;
    g_main_record.id = 0;
    g_main_record.priority = 0x10;
    // The list runs main, then idle, then null. The ids 0 and 1 must match the table entries set
    // below, since thread_adopt accepts a record only when table[id] points back at it.
    g_main_record.next = &g_idle_record;
    g_idle_record.state = kOsThreadReady;
    g_idle_record.id = 1;
    g_idle_record.priority = 0x20;
    g_idle_record.next = nullptr;

    OSThreadInfo& manager = data_020a6134();
    std::memset(&manager, 0, sizeof manager);
    manager.pending = 0;
    manager.word_02 = 0x0010;
    manager.blocked = 0;
    manager.current = &g_main_record;
    manager.list = &g_main_record;
    manager.switch_callback = nullptr;
    manager.table[0] = &g_main_record;
    manager.table[1] = &g_idle_record;
    // This word receives the address of the manager's current field, not the record itself, so it
    // follows later thread changes without being written again.
    os_current_thread_word() = &manager.current;
    os_switch_callback_word() = nullptr;

    std::memset(g.slots, 0, sizeof g.slots);
    // Main gets no entry point because it is already running: its fiber is filled in by its first
    // ARMSaveContext. Idle has an entry and gets its fiber when it is first switched to.
    fiber_slot_alloc(&g_main_record, nullptr);
    fiber_slot_alloc(&g_idle_record, &func_02057e34);
    g.host_current = &g_main_record;
    idle_wait_boot();

    thread_trace("boot main=%p id=0 prio=0x10 | idle=%p id=1 prio=0x20 entry=func_02057e34 | mgr=%p current=+8 head=+0xc",
                 static_cast<void*>(&g_main_record), static_cast<void*>(&g_idle_record),
                 static_cast<void*>(&manager));
}

// ---- Context routines ----

int ARMSaveContext(OsThreadRecord* thread) {
    thread_boot();
    FiberSlot* slot = slot_of(thread);
    if (!slot) {
        ++g_counters.unknown;
        std::fprintf(stderr,
                     "[thr] ARMSaveContext: unknown thread %p -- thread creation (func_02058200) is not linked; refusing\n",
                     static_cast<void*>(thread));
        return 1;
    }
    // Another operating-system thread cannot run these fibers; its switch is
    // refused by ARMRestoreContext. Its fiber must not land in the slot, where it
    // would block every later switch of the real owner.
    if (fiber_thread_id() != g.fiber_owner) return 0;
    Fiber* running = fiber_from_thread();
    if (!running) {
        std::fprintf(stderr, "[thr] ARMSaveContext: ConvertThreadToFiber failed; refusing to switch\n");
        return 1;
    }
    // Keeps one thread from recording another's fiber. If thread 2 saved while running on thread
    // 0's fiber, a later switch to 2 would continue thread 0's stack.
    if (slot->fiber && slot->fiber != running) {
        std::fprintf(stderr, "[thr] ARMSaveContext: thread %u is on fiber %p but its slot says %p; refusing\n",
                     thread->id, static_cast<void*>(running), static_cast<void*>(slot->fiber));
        return 1;
    }
    slot->fiber = running;
    slot->created = 1;
    // The flag is kept per thread. A thread that switches away with interrupts disabled finds them
    // disabled again on its return, whatever the others did in between.
    slot->irq_bit = t.irq_flag ? kCpsrIrqDisable : 0;
    ++g_counters.saves;
    return 0;
}

void ARMRestoreContext(OsThreadRecord* thread) {
    thread_boot();
    // This local lives on the outgoing fiber's stack, so it still names the right thread when
    // fiber_switch returns, however many other switches took place meanwhile.
    OsThreadRecord* old = g.host_current;
    FiberSlot* slot = slot_of(thread);
    if (!slot) {
        // Created threads get their slot here, on the first switch to them. Adoption reports only
        // success, so the slot is looked up again afterwards.
        if (thread_adopt(thread)) slot = slot_of(thread);
        if (!slot) {
            ++g_counters.unknown;
            std::fprintf(stderr, "[thr] ARMRestoreContext: thread %p has no fiber and could not be adopted; refusing\n",
                         static_cast<void*>(thread));
            keep_running(old);
            return;
        }
    }
    if (sw_nofiber()) {
        ++g_counters.refused;
        thread_trace("VORNAX_THREAD_NOFIBER=1: refusing %u -> %u", id_of(old), id_of(thread));
        keep_running(old);
        return;
    }
    // With VORNAX_DET3 on, a switch inside an interrupt goes ahead and is counted. With it off and
    // VORNAX_DET2_IRQDEFER on, the outgoing thread stays current and pending is raised, so the
    // request is not lost. With both off, the switch goes ahead uncounted.
    if (t.in_interrupt != 0) {
        if (sw_det3()) {
            ++g_counters.irqswitch;
        } else if (sw_det2_irqdefer()) {
            OSThreadInfo& manager = data_020a6134();
            manager.current = old;
            manager.pending = 1;
            ++g_counters.deferred;
            thread_trace("defer %u -> %u to the IRQ return", id_of(old), id_of(thread));
            return;
        }
    }
    if (fiber_thread_id() != g.fiber_owner) {
        ++g_counters.foreign;
        std::fprintf(stderr, "[thr] ARMRestoreContext from OS thread %lu, the fibers belong to %lu; refusing\n",
                     fiber_thread_id(), g.fiber_owner);
        keep_running(old);
        return;
    }
    // First run of this thread. A record without an entry, such as main before its first save, has
    // nothing to start and is refused.
    if (!slot->fiber) {
        if (!slot->entry) {
            ++g_counters.unknown;
            std::fprintf(stderr, "[thr] ARMRestoreContext: thread %u has never run and has no entry point; refusing\n",
                         thread->id);
            keep_running(old);
            return;
        }
        slot->fiber = fiber_create(kFiberStackBytes, &fiber_entry, slot);
        if (!slot->fiber) {
            std::fprintf(stderr, "[thr] CreateFiber failed for thread %u\n", thread->id);
            keep_running(old);
            return;
        }
        slot->created = 1;
        thread_trace("created fiber %p for thread %u (stack %u KiB)", static_cast<void*>(slot->fiber), thread->id,
                     256u);
    }
    thread_trace("switch %u -> %u  (%s)  d4fc=%04x", id_of(old), id_of(thread),
                 old && old->state == kOsThreadWaiting ? "sleep" : "wake", data_0209d4fc());
    ++g_counters.switches;

    // Both values are set before the switch because a fresh fiber begins in fiber_entry, which
    // sets neither. Going 0 to 1, host_current becomes thread 1 here; when 1 later switches back,
    // thread 0 continues below and names itself again.
    g.host_current = thread;
    t.irq_flag = slot->irq_bit;
    fiber_switch(slot->fiber);

    // Switched back to: this fiber belongs to `old`.
    g.host_current = old;
    // The slot is looked up afresh because it may have been released while this thread was away;
    // without one the flag stays as it is.
    if (FiberSlot* own = slot_of(old)) t.irq_flag = own->irq_bit;
    ++g_counters.resumes;
    thread_trace("resume %u", id_of(old));
}

// ---- Slots and adoption ----

int fiber_slot_alloc(OsThreadRecord* thread, OsThreadEntry* entry) {
    // Does not check whether the record already has a slot. ARMRestoreContext adopts only after
    // slot_of has found none, which keeps the records unique.
    for (unsigned i = 0; i < kOsThreadMax; ++i) {
        FiberSlot& slot = g.slots[i];
        if (slot.thread) continue;
        slot = FiberSlot{};
        slot.thread = thread;
        slot.entry = entry;
        return static_cast<int>(i);
    }
    return -1;
}

void thread_fiber_release(OsThreadRecord* thread) {
    FiberSlot* slot = slot_of(thread);
    // The current thread keeps its slot, since deleting its fiber would free the stack this call
    // runs on. The fiber_running test below guards the same stack when the bookkeeping and the
    // running fiber differ.
    if (!slot || thread == g.host_current) return;
    if (slot->fiber && slot->fiber != fiber_running()) fiber_delete(slot->fiber);
    *slot = FiberSlot{};
}

bool thread_adopt(OsThreadRecord* thread) {
    thread_boot();
    if (sw_nocreate()) {
        ++g_counters.nocreate;
        std::fprintf(stderr, "[thr] VORNAX_THREAD_NOCREATE=1: refusing to adopt created thread %p\n",
                     static_cast<void*>(thread));
        return false;
    }
    const OSThreadInfo& manager = data_020a6134();
    const char* reason = nullptr;
    // The order of these checks matters: the id is bounded before it indexes the table, and the
    // stack bounds must form a range before the guard words are read through them. The first
    // failure supplies the reason.
    if (thread->id >= kOsThreadMax) {
        reason = "slot id out of the ROM's sixteen";
    } else if (manager.table[thread->id].get() != thread) {
        reason = "data_020a6148[id] does not point back at this record (func_02058200 never allocated it)";
    } else if (thread->pc_plus_4 < 8) {
        reason = "context +0x40 holds no entry pc (func_02058568 never ran)";
    } else if (thread->stack_bottom == 0 || thread->stack_top == 0 || thread->stack_top <= thread->stack_bottom) {
        reason = "stack bounds at +0x84/+0x88 are not a range";
    } else if (*p32_widen<const u32>(thread->stack_bottom) != kOsStackBottomGuard) {
        // The top bound is exclusive, so the last word lies 4 below it: with a top of 0x1000 the
        // guard is read at 0xFFC.
        reason = "no 0x7bf9dd5b guard word at the stack base";
    } else if (*p32_widen<const u32>(thread->stack_top - 4) != kOsStackTopGuard) {
        reason = "no 0xfddb597d guard word at the stack top";
    }
    if (reason) {
        ++g_counters.rejected;
        std::fprintf(stderr, "[thr] ARMRestoreContext: refusing thread %p -- %s\n", static_cast<void*>(thread), reason);
        return false;
    }
    u32 entry_word = thread->pc_plus_4 - 4;
    int index = fiber_slot_alloc(thread, p32_widen<OsThreadEntry>(entry_word));
    if (index < 0) {
        ++g_counters.rejected;
        std::fprintf(stderr, "[thr] ARMRestoreContext: no free fiber slot for thread %p (all sixteen taken)\n",
                     static_cast<void*>(thread));
        return false;
    }
    FiberSlot& slot = g.slots[index];
    // A fiber does not load the record's saved registers, so the ones a start needs are copied
    // here: the argument, the return address and the interrupt bit. A cpsr of 0x9F starts the
    // thread with interrupts disabled, 0x1F with them enabled.
    slot.argument = thread->r[0];
    slot.exit_routine = thread->lr;
    slot.irq_bit = thread->cpsr & kCpsrIrqDisable;
    slot.adopted = 1;
    ++g_counters.adopted;
    thread_trace("adopt created thread id=%u rec=%p entry=%08x arg=%08x exit=%08x stack=[%08x,%08x) prio=%u", thread->id,
                 static_cast<void*>(thread), entry_word, slot.argument, slot.exit_routine, thread->stack_bottom,
                 thread->stack_top, thread->priority);
    return true;
}

void fiber_entry(void* argument) {
    auto* slot = static_cast<FiberSlot*>(argument);
    OsThreadRecord* thread = slot->thread;
    ++g_counters.entered;
    thread_trace("enter thread id=%u entry=%p arg=%08x exit=%p", thread->id, reinterpret_cast<void*>(slot->entry),
                 slot->argument, p32_widen<void>(slot->exit_routine));
    if (slot->entry) slot->entry(p32_widen<void>(slot->argument));
    ++g_counters.exited;
    thread_trace("thread id=%u returned; exit thunk %p", thread->id, p32_widen<void>(slot->exit_routine));
    // The entry is called as an ordinary host function and returns here, so the routine its saved
    // lr names has to be called explicitly.
    if (slot->exit_routine) p32_widen<void()>(slot->exit_routine)();
    thread_trace("thread id=%u past its exit thunk; parking", thread->id);
    // A fiber function has no caller to return to, so an ended thread stays in this loop. The
    // state is written on each pass, so the thread is marked terminated again if the call returns.
    for (;;) {
        thread->state = kOsThreadTerminated;
        func_02057f54();
    }
}

// ---- Interrupt-disable flag and processor mode ----

u32 irq_flag_disable() {
    // The previous value is meant for irq_flag_restore, which makes nested sections work: an inner
    // disable returns 0x80, and restoring that leaves interrupts disabled until the outer section
    // restores its 0.
    u32 previous = t.irq_flag;
    t.irq_flag = kCpsrIrqDisable;
    return previous;
}

u32 irq_flag_enable() {
    u32 previous = t.irq_flag;
    t.irq_flag = 0;
    return previous;
}

u32 irq_flag_restore(u32 value) {
    u32 previous = t.irq_flag;
    // The mask allows a whole status word to be passed: 0x9F stores 0x80 and 0x1F stores 0.
    t.irq_flag = value & kCpsrIrqDisable;
    return previous;
}

bool irq_flag_query() { return t.irq_flag != 0; }

u32 irq_flag_set(bool enable) { return enable ? irq_flag_enable() : irq_flag_disable(); }

u32 irq_flag_disable_was_enabled() { return irq_flag_disable() == 0 ? 1 : 0; }

// Follows the IRQ-mode depth, not the in-interrupt count. With VORNAX_DET3 off the hooks leave the
// depth alone, so a depth of 0 keeps reporting system mode.
u32 ARMProcessorMode() { return t.irq_mode_depth != 0 ? kCpsrModeIrq : kCpsrModeSystem; }

void irq_mode_enter() {
    if (sw_det3()) ++t.irq_mode_depth;
}

void irq_mode_leave() {
    // The depth is unsigned: lowering it at 0 would wrap and report IRQ mode from then on.
    if (sw_det3() && t.irq_mode_depth > 0) --t.irq_mode_depth;
}

bool thread_reschedule_pending() { return data_020a6134().pending != 0; }

void irq_in_interrupt_raise() { ++t.in_interrupt; }
u32 irq_in_interrupt_count() { return t.in_interrupt; }
void irq_in_interrupt_lower() {
    // Stops at 0 for the same reason; a wrapped count would make ARMRestoreContext treat later
    // switches as made inside an interrupt.
    if (t.in_interrupt > 0) --t.in_interrupt;
}

// ---- Queries and reports ----

void thread_resync_current() {
    thread_boot();
    OsThreadRecord* current = g.host_current;
    // Copies the host's record into the game's manager. It is marked ready because its fiber is
    // the one executing, whatever state the game's memory held.
    data_020a6134().current = current;
    if (current) current->state = kOsThreadReady;
}

OsThreadRecord* thread_host_current() {
    thread_boot();
    return g.host_current;
}

const ThreadCounters& thread_counter_values() { return g_counters; }

void thread_counters(u64* adopted, u64* entered, u64* switches, u64* rejected, u64* nocreate) {
    // Each output is optional; a null pointer skips that counter.
    if (adopted) *adopted = g_counters.adopted;
    if (entered) *entered = g_counters.entered;
    if (switches) *switches = g_counters.switches;
    if (rejected) *rejected = g_counters.rejected;
    if (nocreate) *nocreate = g_counters.nocreate;
}

void thread_switch_report(const char* name) {
    // The casts match %llu on platforms where u64 is a different 64-bit type, such as unsigned
    // long.
    const ThreadCounters& c = g_counters;
    using ull = unsigned long long;
    std::fprintf(stderr,
                 "[thr] %s saves=%llu switches=%llu resumes=%llu refused=%llu halts=%llu pump=%llu framepump=%llu vbl_enter=%llu vbl_dispatch=%llu vbl_wakes=%llu starved=%llu unknown=%llu adopted=%llu entered=%llu exited=%llu rejected=%llu nocreate=%llu deferred=%llu irqswitch=%llu\n",
                 name, ull(c.saves), ull(c.switches), ull(c.resumes), ull(c.refused), ull(c.halts), ull(c.pump),
                 ull(c.framepump), ull(c.vbl_enter), ull(c.vbl_dispatch), ull(c.vbl_wakes), ull(c.starved),
                 ull(c.unknown), ull(c.adopted), ull(c.entered), ull(c.exited), ull(c.rejected), ull(c.nocreate),
                 ull(c.deferred), ull(c.irqswitch));
}

void thread_trace(const char* format, ...) {
    if (!sw_trace()) return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fprintf(stderr, "[thr] %s\n", text);
    // Flushed per line so that the last trace lines survive a crash even when standard error is
    // redirected into a buffer.
    std::fflush(stderr);
}

void thread_exit_report_register() {
    if (g.exit_report_registered) return;
    g.exit_report_registered = true;
    std::atexit(print_exit_report);
}

// ---- Start-up proof ----

void thread_startup_proof() {
    thread_boot();
    OSThreadInfo& manager = data_020a6134();
    data_0209d4fc() = 0;
    std::fprintf(stderr, "[thr] PROOF begin: calling src/func_0201a4d0 (OS_SleepThread(data_0209d4fc)), current=%u\n",
                 id_of(manager.current));
    // A copy, whereas `after` below refers to the live counters, so the differences cover just
    // this one sleep.
    const ThreadCounters before = g_counters;
    func_0201a4d0();
    const ThreadCounters& after = g_counters;
    u64 switches = after.switches - before.switches;
    u64 wakes = after.vbl_wakes - before.vbl_wakes;
    u64 starved = after.starved - before.starved;
    u64 refused = after.refused - before.refused;
    // A round trip needs two switches, such as 0 to 1 and 1 to 0, at least one vertical-blank
    // wake, and main running again. Failing that, a refused switch gives NO-SWITCH, and the rest,
    // a starvation wake included, gives NO-WAKE.
    const char* verdict = switches >= 2 && wakes >= 1 && g.host_current == &g_main_record ? "ROUND-TRIP"
                          : refused > 0                                                   ? "NO-SWITCH"
                                                                                          : "NO-WAKE";
    using ull = unsigned long long;
    std::fprintf(stderr,
                 "[thr] PROOF switches=%llu vbl_wakes=%llu starved=%llu refused=%llu word=%04x current=%u main_state=%u VERDICT %s\n",
                 ull(switches), ull(wakes), ull(starved), ull(refused), data_0209d4fc(), id_of(g.host_current),
                 g_main_record.state, verdict);
    thread_switch_report("PROOF-STATS");
    // A refused switch can leave main marked as sleeping on the queue although it kept running.
    // State, queue and both current pointers are reset so that start-up can continue.
    if (refused > 0) {
        g_main_record.state = kOsThreadReady;
        data_0209d4fc() = 0;
        manager.current = &g_main_record;
        g.host_current = &g_main_record;
        std::fprintf(stderr, "[thr] PROOF control: state repaired\n");
    }
}

void thread_static_init() {
    // Both the host's ordered initialisers and the static object below may call this; the flag
    // keeps the proof and the registration to one run.
    static bool done = false;
    if (done) return;
    done = true;
    if (switch_present("VORNAX_THREAD_PROOF")) {
        thread_boot();
        thread_startup_proof();
    }
    thread_exit_report_register();
}

// Process start: the proof runs when asked for (it needs the boot threads,
// which every routine here builds on first use) and the exit report is
// registered.
// In the program the host's ordered static initialisers (hosting/init) have
// done this already, in their place; this object keeps every other program
// that links this unit the same.
namespace {
// Defined last because objects in one unit are initialised in order of definition: the constructor
// can reach thread_boot, which uses the references bound near the top.
struct ThreadStaticInit {
    ThreadStaticInit() { thread_static_init(); }
} g_thread_static_init;
}  // namespace
