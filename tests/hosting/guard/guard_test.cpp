// The guarded call: each kind of fault comes back to the guard with its code,
// the process goes on, and the faults a guard must not take end the process
// with the crash report. Signal handlers are process-wide, so every case runs
// in a child of its own.
#include <csignal>
#include <string>

#include "diag/faults/fault_hooks.h"
#include "hosting/guard/guard.h"
#include "platform/fiber.h"
#include "tests/support/fresh_process.h"

namespace {

constexpr std::uintptr_t kBadAddress = 0x40;  // below the lowest address a process may map

void read_bad(void*) { (void)*reinterpret_cast<volatile int*>(kBadAddress); }
void write_bad(void*) { *reinterpret_cast<volatile int*>(kBadAddress) = 1; }
void call_bad(void*) { reinterpret_cast<void (*)()>(kBadAddress)(); }
void trap(void*) { __builtin_trap(); }
void divide_by_zero(void*) {
    volatile int zero = 0;
    volatile int one = 1;
    volatile int quotient = one / zero;
    (void)quotient;
}
void raise_decline(void*) { guard_raise(kFaultAccessViolation); }
// Deeper than any stack of this program: it ends in the guard page.
void recurse(void* depth) {
    volatile char block[512];
    const auto d = reinterpret_cast<std::uintptr_t>(depth);
    block[0] = static_cast<char>(d);
    if (d < (std::uintptr_t{1} << 40)) recurse(reinterpret_cast<void*>(d + 1 + (block[0] & 0)));
}
void returns(void* flag) { *static_cast<int*>(flag) = 1; }

struct FaultCase {
    const char* name;
    void (*body)(void*);
    u32 code;
    bool memory;  // the address accessed is the bad one
};

const FaultCase kFaults[] = {
    {"bad read", read_bad, kFaultAccessViolation, true},
    {"bad write", write_bad, kFaultAccessViolation, true},
    {"jump to a bad address", call_bad, kFaultAccessViolation, true},
    {"trap instruction", trap, kFaultIllegalInstruction, false},
    {"integer divide by zero", divide_by_zero, kFaultIntegerDivide, false},
    {"raised on purpose", raise_decline, kFaultAccessViolation, false},
};

// Runs on a fiber with a small stack, so that an overflow reaches its guard page.
struct OnFiber {
    void (*body)(Checks&);
    Checks* checks;
    Fiber* back;
};
void fiber_entry(void* arg) {
    auto* on = static_cast<OnFiber*>(arg);
    on->body(*on->checks);
    fiber_switch(on->back);
}
void run_on_fiber(Checks& c, void (*body)(Checks&)) {
    OnFiber on{body, &c, fiber_from_thread()};
    Fiber* f = fiber_create(128 * 1024, fiber_entry, &on);
    fiber_switch(f);
}

TEST(GuardedCall, EveryKindOfFaultComesBackWithItsCode) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        fault_hooks_install();
        // Each case twice: a recovered fault leaves the handler in place and the
        // signal unblocked for the next one.
        for (int round = 0; round < 2; ++round) {
            for (const FaultCase& k : kFaults) {
                GuardFault fault;
                c.eq(guarded_call(k.body, nullptr, nullptr, &fault), 1, k.name);
                c.eq_hex(fault.code, k.code, std::string(k.name) + ": code");
                c.eq(fault.raised, k.body == raise_decline, std::string(k.name) + ": raised");
                if (k.memory) c.eq_hex(fault.data_address, kBadAddress, std::string(k.name) + ": address");
                c.expect(fault.address != 0, std::string(k.name) + ": the faulting instruction is known");
                c.expect(!guard_active(), std::string(k.name) + ": no guard is left armed");
            }
        }
        int flag = 0;
        c.eq(guarded_call(returns, &flag), 0, "a body that returns");
        c.eq(flag, 1, "the body ran");
    });
}

TEST(GuardedCall, StackOverflowOnAFiberIsTakenAndTheFiberGoesOn) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        fault_hooks_install();
        run_on_fiber(c, [](Checks& c) {
            for (int round = 0; round < 3; ++round) {
                GuardFault fault;
                c.eq(guarded_call(recurse, nullptr, nullptr, &fault), 1, "overflow");
                c.eq_hex(fault.code, kFaultStackOverflow, "overflow code");
            }
            int flag = 0;
            c.eq(guarded_call(returns, &flag), 0, "the fiber's stack is usable after the overflows");
        });
    });
}

// The hooks: the filter sees the fault first, inside the handler; the handler
// runs after the recovery with the same fault.
struct HookLog {
    int filtered = 0;
    int handled = 0;
    u32 filter_code = 0;
    bool context_in_filter = false;
    bool context_in_handler = true;
};

TEST(GuardedCall, FilterThenHandler) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        fault_hooks_install();
        HookLog log;
        GuardHooks hooks;
        hooks.context = &log;
        hooks.filter = [](const GuardFault& f, void* ctx) {
            auto* l = static_cast<HookLog*>(ctx);
            ++l->filtered;
            l->filter_code = f.code;
            l->context_in_filter = f.ucontext != nullptr && f.siginfo != nullptr;
            return GuardVerdict::Take;
        };
        hooks.handler = [](const GuardFault& f, void* ctx) {
            auto* l = static_cast<HookLog*>(ctx);
            ++l->handled;
            l->context_in_handler = f.ucontext != nullptr;
        };
        c.eq(guarded_call(trap, nullptr, &hooks), 1, "caught");
        c.eq(log.filtered, 1, "filter calls");
        c.eq(log.handled, 1, "handler calls");
        c.eq_hex(log.filter_code, kFaultIllegalInstruction, "code seen by the filter");
        c.expect(log.context_in_filter, "the filter sees the faulting context");
        c.expect(!log.context_in_handler, "the handler does not (it is gone)");
    });
}

TEST(GuardedCall, NestedGuardsTheInnermostTakesTheFault) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        fault_hooks_install();
        static int inner_result = -1;
        auto outer_body = [](void*) {
            inner_result = guarded_call(read_bad, nullptr);
            (void)*reinterpret_cast<volatile int*>(kBadAddress);  // the outer guard's own fault
        };
        c.eq(guarded_call(outer_body, nullptr), 1, "outer");
        c.eq(inner_result, 1, "inner");
    });
}

// Undo records: a fault taken by the guard puts back what the dropped frames
// had changed (last pushed first, the inner guard's own records only); a body
// that returns and pops leaves nothing to run.
std::string g_undo_log;
void log_undo(std::uintptr_t value) { g_undo_log += std::to_string(value) + " "; }

TEST(GuardedCall, UndoRecordsRunWhenAFaultDropsTheirFrames) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        fault_hooks_install();
        c.eq(guard_undo_push(log_undo, 9), -1, "no guard: nothing to put back");
        struct Case {
            const char* name;
            void (*body)(void*);
            int result;
            const char* log;
        };
        const Case cases[] = {
            {"a fault after two pushes", [](void*) {
                 guard_undo_push(log_undo, 1);
                 guard_undo_push(log_undo, 2);
                 read_bad(nullptr);
             }, 1, "2 1 "},
            {"a popped record does not run", [](void*) {
                 guard_undo_push(log_undo, 1);
                 guard_undo_pop(guard_undo_push(log_undo, 2));
                 trap(nullptr);
             }, 1, "1 "},
            {"a body that pops and returns", [](void*) { guard_undo_pop(guard_undo_push(log_undo, 1)); }, 0, ""},
            {"an inner guard runs only its own", [](void*) {
                 guard_undo_push(log_undo, 1);
                 guarded_call([](void*) {
                     guard_undo_push(log_undo, 2);
                     read_bad(nullptr);
                 }, nullptr);
                 g_undo_log += "| ";
                 read_bad(nullptr);
             }, 1, "2 | 1 "},
        };
        for (const Case& k : cases) {
            g_undo_log.clear();
            c.eq(guarded_call(k.body, nullptr), k.result, k.name);
            c.eq(g_undo_log, std::string(k.log), std::string(k.name) + ": undone");
        }
    });
}

// What must end the process, with the crash report, and never loop.
void install_and(void (*then)()) {
    fault_hooks_install();
    then();
    std::_Exit(0);
}

TEST(GuardedCall, FaultsNoGuardMayTakeEndTheProcessWithTheReport) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* report = "\\[crash\\] fatal signal SIGSEGV";
    // No guard at all.
    EXPECT_EXIT(install_and([] { read_bad(nullptr); }), testing::KilledBySignal(SIGSEGV), report);
    // A decline raised outside any guard reaches the crash handler.
    EXPECT_EXIT(install_and([] { guard_raise(kFaultAccessViolation); }), testing::KilledBySignal(SIGSEGV), report);
    // The filter passes the fault on.
    EXPECT_EXIT(install_and([] {
                    GuardHooks hooks;
                    hooks.filter = [](const GuardFault&, void*) { return GuardVerdict::PassOn; };
                    guarded_call(read_bad, nullptr, &hooks);
                }),
                testing::KilledBySignal(SIGSEGV), report);
    // A second fault while the first is being filtered.
    EXPECT_EXIT(install_and([] {
                    GuardHooks hooks;
                    hooks.filter = [](const GuardFault&, void*) {
                        read_bad(nullptr);
                        return GuardVerdict::Take;
                    };
                    guarded_call(trap, nullptr, &hooks);
                }),
                testing::KilledBySignal(SIGSEGV), report);
    // A fault inside the guard's own handler, even with an outer guard around it.
    EXPECT_EXIT(install_and([] {
                    auto body = [](void*) {
                        GuardHooks hooks;
                        hooks.handler = [](const GuardFault&, void*) { read_bad(nullptr); };
                        guarded_call(trap, nullptr, &hooks);
                    };
                    guarded_call(body, nullptr);
                }),
                testing::KilledBySignal(SIGSEGV), report);
}

// A guard belongs to its fiber: a fault on another fiber that has none is not
// taken by it.
Fiber* g_main_fiber = nullptr;
void faulting_fiber(void*) {
    read_bad(nullptr);
    fiber_switch(g_main_fiber);
}

TEST(GuardedCall, AGuardDoesNotTakeAnotherFibersFault) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(install_and([] {
                    g_main_fiber = fiber_from_thread();
                    guarded_call([](void*) { fiber_switch(fiber_create(64 * 1024, faulting_fiber, nullptr)); },
                                 nullptr);
                }),
                testing::KilledBySignal(SIGSEGV), "\\[crash\\] fatal signal SIGSEGV");
}

}  // namespace
