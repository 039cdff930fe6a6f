#include "platform/call_stack.h"

#include <execinfo.h>

extern "C" char __executable_start;  // provided by the linker at the image's first byte

__attribute__((noinline)) std::size_t call_stack_capture(void** frames, std::size_t max, std::size_t skip) {
    constexpr std::size_t kMost = 64;
    void* all[kMost];
    // backtrace() reports this function first; the caller's frame is the next one.
    const int got = backtrace(all, static_cast<int>(kMost));
    std::size_t stored = 0;
    for (std::size_t i = 1 + skip; i < static_cast<std::size_t>(got) && stored < max; ++i) frames[stored++] = all[i];
    return stored;
}

std::uintptr_t program_image_base() { return reinterpret_cast<std::uintptr_t>(&__executable_start); }
