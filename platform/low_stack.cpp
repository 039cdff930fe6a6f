#include "platform/low_stack.h"

#include <cstdint>

#include "platform/fatal.h"
#include "platform/fixed_memory.h"
#include "platform/low_arena.h"
#include "platform/sanitizers.h"
#if VORNAX_ASAN
#include <sanitizer/lsan_interface.h>
#endif

namespace {
constexpr std::size_t kGuardBytes = 4096;

// The call made on the low stack, and the stack it left. AddressSanitizer is
// told of both switches: it then knows the low stack as the thread's stack, so
// its handling of a throw or a call that does not return clears the frames left
// behind there, its leak check at an exit made there scans the frames that are
// live, and a fiber made there learns these bounds as its thread's own. The
// stack left behind holds the caller's frames: while the call runs it is one of
// the leak check's roots, read where it is mapped.
struct LowCall {
    int (*fn)(void*);
    void* arg;
    const void* outer_bottom;
    std::size_t outer_size;
};

int call_on_low_stack(void* p) {
    auto* call = static_cast<LowCall*>(p);
#if VORNAX_ASAN
    __sanitizer_finish_switch_fiber(nullptr, &call->outer_bottom, &call->outer_size);
    if (call->outer_size) __lsan_register_root_region(call->outer_bottom, call->outer_size);
#endif
    const int result = call->fn(call->arg);
#if VORNAX_ASAN
    if (call->outer_size) __lsan_unregister_root_region(call->outer_bottom, call->outer_size);
    // The low stack is not entered again: nothing of it is kept.
    __sanitizer_start_switch_fiber(nullptr, call->outer_bottom, call->outer_size);
#endif
    return result;
}

}  // namespace

// vx_call_on_stack(top, fn, arg): switches the stack pointer to `top` (16-byte
// aligned), calls fn(arg) there and switches back. The frame pointer links the
// two stacks for debuggers and unwinders.
extern "C" int vx_call_on_stack(void* top, int (*fn)(void*), void* arg);
asm(R"(
    .text
    .globl vx_call_on_stack
    .type vx_call_on_stack, @function
vx_call_on_stack:
    .cfi_startproc
    pushq %rbp
    .cfi_def_cfa_offset 16
    .cfi_offset %rbp, -16
    movq %rsp, %rbp
    .cfi_def_cfa_register %rbp
    movq %rdi, %rsp
    movq %rsi, %rax
    movq %rdx, %rdi
    callq *%rax
    movq %rbp, %rsp
    popq %rbp
    .cfi_def_cfa %rsp, 8
    ret
    .cfi_endproc
    .size vx_call_on_stack, .-vx_call_on_stack
)");

#if VORNAX_ASAN
// The leak check sees the allocations made on the low stack by where they were
// made. The desktop message bus library, which the window layer loads, keeps
// buffers for the life of the process that nothing of this program holds.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif

int run_on_low_stack(std::size_t stack_bytes, int (*fn)(void*), void* arg) {
    stack_bytes = (stack_bytes + kGuardBytes - 1) & ~(kGuardBytes - 1);
    char* block = static_cast<char*>(low_alloc(stack_bytes + kGuardBytes, kGuardBytes, "a low stack"));
    // The lowest page stays inaccessible: an overflow faults there instead of
    // writing into whatever the low arena keeps below the stack.
    if (!mem_protect(block, kGuardBytes, MemProt::None)) fatal("low stack: its guard page at %p cannot be set", block);
    char* stack = block + kGuardBytes;
    auto top = (reinterpret_cast<std::uintptr_t>(stack) + stack_bytes) & ~std::uintptr_t{15};
    LowCall call{fn, arg, nullptr, 0};
#if VORNAX_ASAN
    void* outer_fake_stack = nullptr;
    __sanitizer_start_switch_fiber(&outer_fake_stack, stack, top - reinterpret_cast<std::uintptr_t>(stack));
#endif
    const int result = vx_call_on_stack(reinterpret_cast<void*>(top), call_on_low_stack, &call);
#if VORNAX_ASAN
    __sanitizer_finish_switch_fiber(outer_fake_stack, nullptr, nullptr);
#endif
    return result;
}

bool address_is_low(const void* address) {
    return reinterpret_cast<std::uintptr_t>(address) <= 0xFFFFFFFFu;
}
