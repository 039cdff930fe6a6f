#include "platform/low_stack.h"

#include <cstdint>

#include "platform/fatal.h"
#include "platform/fixed_memory.h"
#include "platform/low_arena.h"

namespace {
constexpr std::size_t kGuardBytes = 4096;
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

int run_on_low_stack(std::size_t stack_bytes, int (*fn)(void*), void* arg) {
    stack_bytes = (stack_bytes + kGuardBytes - 1) & ~(kGuardBytes - 1);
    char* block = static_cast<char*>(low_alloc(stack_bytes + kGuardBytes, kGuardBytes, "a low stack"));
    // The lowest page stays inaccessible: an overflow faults there instead of
    // writing into whatever the low arena keeps below the stack.
    if (!mem_protect(block, kGuardBytes, MemProt::None)) fatal("low stack: its guard page at %p cannot be set", block);
    char* stack = block + kGuardBytes;
    auto top = (reinterpret_cast<std::uintptr_t>(stack) + stack_bytes) & ~std::uintptr_t{15};
    return vx_call_on_stack(reinterpret_cast<void*>(top), fn, arg);
}

bool address_is_low(const void* address) {
    return reinterpret_cast<std::uintptr_t>(address) <= 0xFFFFFFFFu;
}
