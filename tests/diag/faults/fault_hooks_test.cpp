// The fault hooks report a stack overflow: on a fiber's stack and on a low
// stack, the overflow faults in the guard page right below the stack, and the
// report runs on the alternate signal stack, since the stack that overflowed has
// no room left for it.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>

#include "diag/faults/fault_hooks.h"
#include "platform/fiber.h"
#include "platform/low_stack.h"
#include "tests/support/thread_child.h"

namespace {

struct StackRecord {
    std::uintptr_t stack_base;  // the lowest byte of the stack that overflows
};

// Recurses until the stack runs out; the frames are kept live so that no call
// becomes a jump.
int descend(int depth) {
    if (depth < 0) return 0;  // never: the depth only grows
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    return descend(depth + 1) + frame[0];
}

// The address of the crash line, or 0 when there is none.
std::uintptr_t crash_address(const std::string& err) {
    const std::string head = "[crash] fatal signal SIGSEGV at address 0x";
    const std::size_t at = err.find(head);
    if (at == std::string::npos) return 0;
    return std::stoull(err.substr(at + head.size()), nullptr, 16);
}

void expect_overflow_reported(const ChildRun& run, const StackRecord& r) {
    EXPECT_EQ(run.signal, SIGSEGV) << run.err;
    const std::uintptr_t address = crash_address(run.err);
    ASSERT_NE(address, 0u) << "no crash line in:\n" << run.err;
    EXPECT_GE(address, r.stack_base - 4096) << std::hex << address << " is below the guard page of " << r.stack_base;
    EXPECT_LT(address, r.stack_base) << std::hex << address << " is not below the stack at " << r.stack_base;
}

void overflow_fiber(void*) { descend(0); }

TEST(FaultHooks, AFiberStackOverflowIsReported) {
    StackRecord r{};
    ChildRun run = run_in_child({}, r, [](StackRecord& out) {
        fault_hooks_install();
        fiber_from_thread();
        Fiber* fiber = fiber_create(64 * 1024, overflow_fiber, nullptr);
        out.stack_base = reinterpret_cast<std::uintptr_t>(fiber_stack_base(fiber));
        fiber_switch(fiber);
    });
    expect_overflow_reported(run, r);
}

StackRecord* g_low_record = nullptr;

int overflow_low_stack(void*) {
    char here;
    // The stack begins its size below the top, where this first frame lies.
    g_low_record->stack_base = (reinterpret_cast<std::uintptr_t>(&here) + 4095) / 4096 * 4096 - 64 * 1024;
    return descend(0);
}

TEST(FaultHooks, ALowStackOverflowFaultsInItsGuardPage) {
    StackRecord r{};
    ChildRun run = run_in_child({}, r, [](StackRecord& out) {
        fault_hooks_install();
        g_low_record = &out;
        run_on_low_stack(64 * 1024, overflow_low_stack, nullptr);
    });
    expect_overflow_reported(run, r);
}

}  // namespace
