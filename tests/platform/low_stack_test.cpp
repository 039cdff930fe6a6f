// Code run on a low stack: the stack lies below 4 GiB, and under
// AddressSanitizer the sanitizer knows it as the thread's stack, so that a throw
// across frames there clears the marks those frames left (a stack it did not
// know would keep them, and a later call reusing the place would be reported as
// an overflow), and the leak check of an exit made there scans it.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/low_stack.h"
#include "platform/sanitizers.h"
#include "tests/support/fresh_process.h"

namespace {

// Where the deeper frame's buffer ended: its right-hand guard, while the frame
// was live.
volatile std::uintptr_t g_guard = 0;
volatile bool g_guard_marked = false;

[[gnu::noinline]] void throw_from_a_frame_with_a_buffer() {
    volatile char buffer[24];
    buffer[0] = 1;
    g_guard = reinterpret_cast<std::uintptr_t>(&buffer[0]) + sizeof buffer;
#if VORNAX_ASAN
    g_guard_marked = __asan_address_is_poisoned(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(g_guard))) != 0;
#else
    g_guard_marked = true;
#endif
    throw std::runtime_error("out of the frame");
}

struct Seen {
    bool low = false, caught = false, guard_marked_while_live = false, guard_marked_after = true;
};

int throw_and_catch(void* p) {
    auto* seen = static_cast<Seen*>(p);
    int local = 0;
    seen->low = address_is_low(&local);
    try {
        throw_from_a_frame_with_a_buffer();
    } catch (const std::runtime_error&) {
        seen->caught = true;
    }
    seen->guard_marked_while_live = g_guard_marked;
#if VORNAX_ASAN
    seen->guard_marked_after = __asan_address_is_poisoned(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(g_guard))) != 0;
#else
    seen->guard_marked_after = false;
#endif
    return 7;
}

TEST(LowStack, AThrowAcrossItsFramesLeavesNoStaleMarksBehind) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        StreamCapture err;
        Seen seen;
        c.eq(run_on_low_stack(1 << 20, throw_and_catch, &seen), 7, "the call's result");
        const std::string said = err.text();
        c.expect(seen.low, "the call ran below 4 GiB");
        c.expect(seen.caught, "the throw was caught");
        c.expect(seen.guard_marked_while_live, "the buffer's guard was marked while its frame was live");
        c.expect(!seen.guard_marked_after, "the guard of the frame the throw left is cleared");
        c.expect(said.find("is ignoring requested __asan_handle_no_return") == std::string::npos,
                 "the sanitizer knew the stack:\n" + said);
    });
}

}  // namespace
