// hosting/guard: the guarded call, the one way host code runs a piece of game
// code so that a fault inside it (a bad pointer, a trap, a stack overflow, or a
// refusal raised on purpose) comes back to the caller instead of ending the
// process. Calls only the platform layer; the fault handler of diag/faults
// reaches it through guard_fault_recover.
//
// How it works. guarded_call records a recovery point (sigsetjmp) on the fiber
// that runs it and calls the body. When the body faults, the fault handler runs
// on the alternate signal stack and asks guard_fault_recover whether the running
// fiber has a guard: if it has, the guard's filter is shown the fault (still
// inside the handler, with the faulting context), and when the filter takes it
// the handler jumps back to the recovery point (siglongjmp); the guard's handler
// then runs on the fiber and guarded_call returns 1. A fault the filter passes
// on, or a fault with no guard on the running fiber, is left to the crash
// handler, which reports it and ends the process.
//
// What code between the guard and the fault may not rely on. The jump does not
// unwind: the frames between guarded_call and the fault are dropped as they are.
//   - Destructors of their locals do not run (no RAII: a std::string, a
//     std::vector or a unique_ptr of such a frame leaks; a lock_guard stays
//     locked; a scope guard never fires).
//   - Whatever they were writing stays half-written: game objects, lists and
//     counters may be left in the middle of a change. Game code is written in
//     the console's style (plain data, no destructors in the step), so for it
//     this is only the object being frozen in the state it faulted in.
//   - No C++ exception may be in flight across the guard, and catch blocks of
//     the dropped frames do not run.
//   - The filter runs inside the signal handler: it may read and set plain
//     words and call async-signal-safe functions, nothing that allocates or
//     takes a lock. The handler runs after the jump, on the fiber, and may do
//     anything ordinary code does.
// The signal mask is restored to what it was when the fault happened.
//
// Faults that end the process even inside a guard: a fault while the filter
// runs or while the jump is under way, and a fault inside the guard's own
// handler. They are reported by the crash handler like any unguarded fault, so
// a broken handler can never turn into an endless loop of recoveries.
//
// Work that must not outlive a fault: code that changes a shared word for the
// length of a call (and puts it back after) pushes an undo record first
// (guard_undo_push) and pops it once the word is back (guard_undo_pop). When the
// innermost guard of the running fiber takes a fault, it runs the undo records
// pushed inside it that are still there, last pushed first, on the fiber, before
// its own handler: the dropped frames cannot put their words back themselves.
// The records are kept in the guard's own frame, not in the dropped ones.
//
// A guard belongs to the fiber that set it. A fault on another fiber (a console
// thread switched to from inside the body) is that fiber's own: it is taken
// only by a guard of that fiber. Guards nest: the innermost guard of the
// running fiber takes the fault.
//
// State: a chain of the live guards of each operating-system thread
// (thread-local); each guard's record lies on the stack of its caller. Nothing
// to start or stop: the fault hooks of diag/faults must be installed
// (fault_hooks_install) for faults to reach a guard; without them a fault ends
// the process as it would without a guard.
#pragma once

#include <cstdint>

#include "hosting/types.h"

// Fault codes, in the form the reports print them.
inline constexpr u32 kFaultAccessViolation = 0xC0000005;  // a bad read, write or jump
inline constexpr u32 kFaultIllegalInstruction = 0xC000001D;  // a trap instruction (ud2) or an invalid one
inline constexpr u32 kFaultStackOverflow = 0xC00000FD;  // the stack's guard page was reached
inline constexpr u32 kFaultIntegerDivide = 0xC0000094;
inline constexpr u32 kFaultIntegerOverflow = 0xC0000095;
inline constexpr u32 kFaultFloat = 0xC0000090;
inline constexpr u32 kFaultBreakpoint = 0x80000003;  // int3

struct GuardFault {
    u32 code = 0;
    int signal = 0;                  // the signal that carried it (SIGSEGV for a raised fault)
    bool raised = false;             // raised on purpose by guard_raise
    std::uintptr_t address = 0;      // the faulting instruction (for a raised fault: guard_raise's caller)
    std::uintptr_t data_address = 0; // the address accessed, for a memory fault; 0 otherwise
    // Valid only while the filter runs: the handler's siginfo_t and ucontext_t.
    void* siginfo = nullptr;
    void* ucontext = nullptr;
};

enum class GuardVerdict { Take, PassOn };

struct GuardHooks {
    // Shown the fault inside the signal handler; Take recovers, PassOn hands the
    // fault to the crash handler. None takes every fault.
    GuardVerdict (*filter)(const GuardFault& fault, void* context) = nullptr;
    // Runs on the fiber after the recovery, before guarded_call returns 1.
    void (*handler)(const GuardFault& fault, void* context) = nullptr;
    void* context = nullptr;
};

// Runs body(arg) under a guard. Returns 0 when the body returned, 1 when a fault
// was taken and handled; the fault is stored in *fault when given.
int guarded_call(void (*body)(void*), void* arg, const GuardHooks* hooks = nullptr, GuardFault* fault = nullptr);

// Raises a fault on purpose with the given code, as if the calling instruction
// had faulted: inside a guard of the running fiber the guard's filter and
// handler see it; outside one it reaches the crash handler, which ends the
// process. Never returns.
[[noreturn]] void guard_raise(u32 code);

// True while a guard of the running fiber is armed (its body is running).
bool guard_active();

// For the fault handler (diag/faults): given the handler's signal, siginfo_t
// and ucontext_t, returns false when no guard takes the fault (the handler then
// reports it and ends the process); when a guard takes it, does not return (it
// jumps back to the guard's recovery point).
bool guard_fault_recover(int signal, void* siginfo, void* ucontext);

// Registers undo(value) to run if a fault taken by the innermost guard of the
// running fiber drops the caller's frame. Returns a mark for guard_undo_pop, or
// -1 when no guard is armed (a fault then ends the process, and nothing needs
// putting back). Records nest as calls do.
using GuardUndo = void (*)(std::uintptr_t value);
int guard_undo_push(GuardUndo undo, std::uintptr_t value);
// Drops the record of `mark` (and any pushed after it) once the caller has put
// its word back by itself.
void guard_undo_pop(int mark);
