// Fibers with a hand-written x86-64 context switch. A suspended fiber is its
// saved stack pointer; everything else it needs lies on its own stack:
//
//   sp ->  MXCSR (4 bytes), x87 control word (2 bytes), 2 bytes unused
//          r15, r14, r13, r12, rbx, rbp
//          return address (where the fiber resumes)
//
// A new fiber's stack is laid out the same way, with the return address
// pointing at vx_fiber_start and r12/r13 holding the fiber and its trampoline.
#include "platform/fiber.h"

#include <cstdint>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/fatal.h"
#include "platform/fixed_memory.h"
#include "platform/low_arena.h"

#include "platform/sanitizers.h"
#if VORNAX_ASAN
#define VX_FIBER_ASAN 1
#endif
// ThreadSanitizer follows each fiber as a context of its own: told of every
// switch, it keeps each fiber's stack and happens-before clock apart.
#if VORNAX_TSAN
#define VX_FIBER_TSAN 1
#endif

struct Fiber {
    void* sp = nullptr;             // saved stack pointer while suspended
    char* block = nullptr;          // guard page + stack from the low arena; none for a thread's own fiber
    std::size_t block_bytes = 0;
    char* stack_base = nullptr;
    std::size_t stack_size = 0;
    void (*entry)(void*) = nullptr;
    void* arg = nullptr;
    unsigned long owner = 0;        // operating-system thread that made it
#ifdef VX_FIBER_ASAN
    const void* asan_bottom = nullptr;
    std::size_t asan_size = 0;
    void* asan_fake = nullptr;
#endif
#ifdef VX_FIBER_TSAN
    void* tsan_fiber = nullptr;
#endif
};

// vx_fiber_swap(save_sp, load_sp): pushes the callee-saved state, stores the
// stack pointer into *save_sp, loads load_sp and pops the other fiber's state.
// vx_fiber_start: the first return of a new fiber lands here; it calls
// r13(r12) on an aligned stack. Its return address is 0 and rip is marked
// undefined, so unwinders and debuggers stop at the fiber's first frame.
extern "C" void vx_fiber_swap(void** save_sp, void* load_sp);
extern "C" void vx_fiber_start();
asm(R"(
    .text
    .globl vx_fiber_swap
    .type vx_fiber_swap, @function
vx_fiber_swap:
    .cfi_startproc
    pushq %rbp
    .cfi_adjust_cfa_offset 8
    pushq %rbx
    .cfi_adjust_cfa_offset 8
    pushq %r12
    .cfi_adjust_cfa_offset 8
    pushq %r13
    .cfi_adjust_cfa_offset 8
    pushq %r14
    .cfi_adjust_cfa_offset 8
    pushq %r15
    .cfi_adjust_cfa_offset 8
    subq $8, %rsp
    .cfi_adjust_cfa_offset 8
    stmxcsr (%rsp)
    fnstcw 4(%rsp)
    movq %rsp, (%rdi)
    movq %rsi, %rsp
    ldmxcsr (%rsp)
    fldcw 4(%rsp)
    addq $8, %rsp
    .cfi_adjust_cfa_offset -8
    popq %r15
    .cfi_adjust_cfa_offset -8
    popq %r14
    .cfi_adjust_cfa_offset -8
    popq %r13
    .cfi_adjust_cfa_offset -8
    popq %r12
    .cfi_adjust_cfa_offset -8
    popq %rbx
    .cfi_adjust_cfa_offset -8
    popq %rbp
    .cfi_adjust_cfa_offset -8
    ret
    .cfi_endproc
    .size vx_fiber_swap, .-vx_fiber_swap

    .globl vx_fiber_start
    .type vx_fiber_start, @function
vx_fiber_start:
    .cfi_startproc
    .cfi_undefined rip
    xorl %ebp, %ebp
    movq %r12, %rdi
    andq $-16, %rsp
    callq *%r13
    ud2
    .cfi_endproc
    .size vx_fiber_start, .-vx_fiber_start
)");

namespace {

constexpr std::size_t kGuardBytes = 4096;

thread_local Fiber* t_running = nullptr;
thread_local unsigned long t_thread_id = 0;
#ifdef VX_FIBER_ASAN
thread_local Fiber* t_switch_from = nullptr;

// Completes a switch on the fiber that was switched in; a thread's own fiber
// learns its stack bounds from the first switch that leaves it.
void asan_arrived(Fiber* self) {
    const void* bottom = nullptr;
    std::size_t size = 0;
    __sanitizer_finish_switch_fiber(self ? self->asan_fake : nullptr, &bottom, &size);
    Fiber* from = t_switch_from;
    if (from && !from->block) {
        from->asan_bottom = bottom;
        from->asan_size = size;
    }
}
#endif

[[noreturn]] void fiber_trampoline(Fiber* self) {
#ifdef VX_FIBER_ASAN
    asan_arrived(nullptr);
#endif
    self->entry(self->arg);
    fatal("fiber %p: its entry returned, which a fiber entry must never do", static_cast<void*>(self));
}

}  // namespace

unsigned long fiber_thread_id() {
    if (t_thread_id == 0) t_thread_id = static_cast<unsigned long>(syscall(SYS_gettid));
    return t_thread_id;
}

Fiber* fiber_running() { return t_running; }

Fiber* fiber_from_thread() {
    if (t_running) return t_running;
    Fiber* self = new Fiber;
    self->owner = fiber_thread_id();
#ifdef VX_FIBER_TSAN
    self->tsan_fiber = __tsan_get_current_fiber();
#endif
    t_running = self;
    return self;
}

Fiber* fiber_create(std::size_t stack_bytes, void (*entry)(void*), void* arg) {
    if (!entry || stack_bytes < 16 * 1024) return nullptr;
    stack_bytes = (stack_bytes + 4095) & ~std::size_t{4095};
    auto* fiber = new Fiber;
    fiber->block_bytes = stack_bytes + kGuardBytes;
    fiber->block = static_cast<char*>(low_alloc(fiber->block_bytes, 4096, "a fiber stack"));
    // The lowest page stays inaccessible: an overflow faults instead of writing
    // into whatever lies below the stack.
    mem_protect(fiber->block, kGuardBytes, MemProt::None);
    fiber->stack_base = fiber->block + kGuardBytes;
    fiber->stack_size = stack_bytes;
    fiber->entry = entry;
    fiber->arg = arg;
    fiber->owner = fiber_thread_id();
#ifdef VX_FIBER_ASAN
    fiber->asan_bottom = fiber->stack_base;
    fiber->asan_size = stack_bytes;
#endif
#ifdef VX_FIBER_TSAN
    fiber->tsan_fiber = __tsan_create_fiber(0);
#endif

    std::uint32_t fp_control[2] = {0, 0};
    asm volatile("stmxcsr %0\n\tfnstcw %1" : "=m"(fp_control[0]), "=m"(fp_control[1]));
    fp_control[1] &= 0xFFFF;

    auto top = reinterpret_cast<std::uintptr_t>(fiber->stack_base + stack_bytes) & ~std::uintptr_t{15};
    auto* word = reinterpret_cast<std::uint64_t*>(top);
    *--word = 0;                                                        // terminating return address
    *--word = reinterpret_cast<std::uint64_t>(&vx_fiber_start);         // where the first switch lands
    *--word = 0;                                                        // rbp
    *--word = 0;                                                        // rbx
    *--word = reinterpret_cast<std::uint64_t>(fiber);                   // r12
    *--word = reinterpret_cast<std::uint64_t>(&fiber_trampoline);       // r13
    *--word = 0;                                                        // r14
    *--word = 0;                                                        // r15
    *--word = std::uint64_t{fp_control[0]} | (std::uint64_t{fp_control[1]} << 32);
    fiber->sp = word;
    return fiber;
}

void fiber_switch(Fiber* to) {
    Fiber* from = t_running;
    if (!from) fatal("fiber_switch on OS thread %lu, which is not a fiber", fiber_thread_id());
    if (!to) fatal("fiber_switch to no fiber");
    if (to == from) return;
    if (to->owner != from->owner) {
        fatal("fiber_switch to fiber %p of OS thread %lu from OS thread %lu", static_cast<void*>(to), to->owner,
              from->owner);
    }
    t_running = to;
#ifdef VX_FIBER_ASAN
    t_switch_from = from;
    __sanitizer_start_switch_fiber(&from->asan_fake, to->asan_bottom, to->asan_size);
#endif
#ifdef VX_FIBER_TSAN
    __tsan_switch_to_fiber(to->tsan_fiber, 0);
#endif
    vx_fiber_swap(&from->sp, to->sp);
#ifdef VX_FIBER_ASAN
    asan_arrived(from);
#endif
}

void fiber_delete(Fiber* fiber) {
    if (!fiber) return;
    if (fiber == t_running) fatal("fiber_delete of the running fiber %p", static_cast<void*>(fiber));
    if (fiber->block) {
        mem_protect(fiber->block, kGuardBytes, MemProt::ReadWrite);
#ifdef VX_FIBER_ASAN
        // A suspended fiber's frames keep their stack marks; the block is
        // reused by the arena, so clear them with it.
        __asan_unpoison_memory_region(fiber->block, fiber->block_bytes);
#endif
        low_free(fiber->block);
#ifdef VX_FIBER_TSAN
        __tsan_destroy_fiber(fiber->tsan_fiber);
#endif
    }
    delete fiber;
}

void* fiber_stack_base(const Fiber* fiber) { return fiber ? fiber->stack_base : nullptr; }
std::size_t fiber_stack_size(const Fiber* fiber) { return fiber ? fiber->stack_size : 0; }
