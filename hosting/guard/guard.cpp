// The guarded call: a recovery point per guard, found again by the fault handler
// through the running fiber (see guard.h for what a guarded body may not rely on).
#include "hosting/guard/guard.h"

#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ucontext.h>

#include "platform/fiber.h"

#include "platform/sanitizers.h"
#if VORNAX_ASAN
#define VX_GUARD_ASAN 1
#endif

namespace {

enum class GuardState : int {
    Armed,      // the body runs
    Filtering,  // a fault is being shown to the filter, inside the signal handler
    Unwinding,  // the filter took it; the jump back is under way
    Handling,   // back on the fiber, the guard's handler runs
};

struct UndoRecord {
    GuardUndo undo;
    std::uintptr_t value;
};
// Deeper nesting than this of calls that each hold a word changed is a broken
// program, not a game state.
constexpr int kUndoRecords = 32;

struct GuardFrame {
    sigjmp_buf recovery;
    GuardFrame* outer = nullptr;  // the guard set before this one on this thread
    Fiber* fiber = nullptr;       // the fiber that set it
    volatile GuardState state = GuardState::Armed;
    const GuardHooks* hooks = nullptr;
    GuardFault fault;
    sigset_t fault_mask;          // the signal mask when the fault happened
    std::uintptr_t fault_sp = 0;  // the stack pointer when the fault happened
    std::uintptr_t frame_sp = 0;  // a stack address of guarded_call's own frame
    UndoRecord undo[kUndoRecords];
    int undo_count = 0;
};

thread_local GuardFrame* t_innermost = nullptr;

// A fault raised on purpose: the code and where it was raised from, read by the
// handler of the SIGSEGV that carries it.
struct RaisedFault {
    volatile bool pending;
    u32 code;
    std::uintptr_t address;
};
thread_local RaisedFault t_raised = {};

// The innermost guard of the running fiber.
GuardFrame* frame_of_running_fiber() {
    Fiber* running = fiber_running();
    for (GuardFrame* f = t_innermost; f; f = f->outer)
        if (f->fiber == running) return f;
    return nullptr;
}

void unlink(GuardFrame* frame) {
    for (GuardFrame** link = &t_innermost; *link; link = &(*link)->outer) {
        if (*link == frame) {
            *link = frame->outer;
            return;
        }
    }
}

// A memory fault at `address` with the stack pointer at `sp` is a stack overflow
// when it lies in the guard page under the running fiber's stack, or (on a stack
// whose bounds are not known here) just below the stack pointer.
bool is_stack_overflow(std::uintptr_t address, std::uintptr_t sp) {
    if (const Fiber* f = fiber_running()) {
        auto base = reinterpret_cast<std::uintptr_t>(fiber_stack_base(f));
        if (base != 0) return address < base && address + 4096 >= base;
    }
    return address < sp + 256 && address + 65536 >= sp;
}

GuardFault describe(int signal, const siginfo_t* info, const ucontext_t* uc) {
    GuardFault fault;
    fault.signal = signal;
    fault.siginfo = const_cast<siginfo_t*>(info);
    fault.ucontext = const_cast<ucontext_t*>(uc);
    const std::uintptr_t sp = uc ? static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]) : 0;
    fault.address = uc ? static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]) : 0;
    const bool sent = info && info->si_code <= 0;  // raise(), kill(), tgkill(): no faulting instruction
    if (sent && signal == SIGSEGV && t_raised.pending) {
        t_raised.pending = false;
        fault.raised = true;
        fault.code = t_raised.code;
        fault.address = t_raised.address;
        return fault;
    }
    switch (signal) {
    case SIGSEGV:
    case SIGBUS:
        fault.data_address = info && !sent ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0;
        fault.code = !sent && is_stack_overflow(fault.data_address, sp) ? kFaultStackOverflow : kFaultAccessViolation;
        break;
    case SIGILL: fault.code = kFaultIllegalInstruction; break;
    case SIGTRAP: fault.code = kFaultBreakpoint; break;
    case SIGFPE:
        fault.code = info && info->si_code == FPE_INTDIV   ? kFaultIntegerDivide
                     : info && info->si_code == FPE_INTOVF ? kFaultIntegerOverflow
                                                           : kFaultFloat;
        break;
    default: fault.code = kFaultAccessViolation; break;
    }
    return fault;
}

}  // namespace

bool guard_fault_recover(int signal, void* siginfo, void* ucontext) {
    GuardFrame* frame = frame_of_running_fiber();
    // No guard, or a fault while a fault is already being dealt with (in the
    // filter, during the jump or in the guard's handler): the crash handler
    // reports it and the process ends.
    if (!frame || frame->state != GuardState::Armed) return false;
    const auto* info = static_cast<const siginfo_t*>(siginfo);
    const auto* uc = static_cast<const ucontext_t*>(ucontext);
    frame->state = GuardState::Filtering;
    frame->fault = describe(signal, info, uc);
    const GuardHooks* hooks = frame->hooks;
    if (hooks && hooks->filter && hooks->filter(frame->fault, hooks->context) == GuardVerdict::PassOn) return false;
    frame->state = GuardState::Unwinding;
    frame->fault.siginfo = nullptr;
    frame->fault.ucontext = nullptr;
    if (uc) {
        frame->fault_mask = uc->uc_sigmask;
        frame->fault_sp = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
    } else {
        sigemptyset(&frame->fault_mask);
    }
    siglongjmp(frame->recovery, 1);
}

int guarded_call(void (*body)(void*), void* arg, const GuardHooks* hooks, GuardFault* fault) {
    GuardFrame frame;
    frame.fiber = fiber_running();
    frame.hooks = hooks;
    frame.frame_sp = reinterpret_cast<std::uintptr_t>(&frame);
    frame.outer = t_innermost;
    // The mask is not saved here (that would be a system call per guarded call):
    // the fault path restores the mask the fault interrupted.
    if (sigsetjmp(frame.recovery, 0) == 0) {
        t_innermost = &frame;
        body(arg);
        unlink(&frame);
        return 0;
    }
    // Back from the fault handler, on this fiber's stack.
#ifdef VX_GUARD_ASAN
    // The dropped frames keep their shadow marks; clear them so that later
    // frames at the same addresses are not taken for overflows.
    if (frame.fault_sp != 0 && frame.fault_sp < frame.frame_sp) {
        const std::uintptr_t low = frame.fault_sp > 256 ? frame.fault_sp - 256 : 0;
        __asan_unpoison_memory_region(reinterpret_cast<void*>(low), frame.frame_sp - low);
    }
#endif
    pthread_sigmask(SIG_SETMASK, &frame.fault_mask, nullptr);
    frame.state = GuardState::Handling;
    // The dropped frames' changes to shared words are put back, last first.
    for (int i = frame.undo_count; i-- > 0;) frame.undo[i].undo(frame.undo[i].value);
    frame.undo_count = 0;
    if (fault) *fault = frame.fault;
    if (hooks && hooks->handler) hooks->handler(frame.fault, hooks->context);
    unlink(&frame);
    return 1;
}

void guard_raise(u32 code) {
    t_raised.code = code;
    t_raised.address = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
    t_raised.pending = true;
    raise(SIGSEGV);
    // Only reached when SIGSEGV is ignored or blocked: a raised fault never
    // returns to its caller.
    signal(SIGSEGV, SIG_DFL);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, SIGSEGV);
    pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(SIGSEGV);
    __builtin_trap();
}

bool guard_active() {
    const GuardFrame* frame = frame_of_running_fiber();
    return frame && frame->state == GuardState::Armed;
}

int guard_undo_push(GuardUndo undo, std::uintptr_t value) {
    GuardFrame* frame = frame_of_running_fiber();
    if (!frame || frame->state != GuardState::Armed) return -1;
    if (frame->undo_count == kUndoRecords) {
        std::fprintf(stderr, "FATAL: more than %d nested undo records under one guard\n", kUndoRecords);
        std::fflush(stderr);
        std::abort();
    }
    frame->undo[frame->undo_count] = {undo, value};
    return frame->undo_count++;
}

void guard_undo_pop(int mark) {
    if (mark < 0) return;
    GuardFrame* frame = frame_of_running_fiber();
    if (frame && mark < frame->undo_count) frame->undo_count = mark;
}
