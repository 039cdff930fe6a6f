// Fibers: cooperative execution contexts on one operating-system thread. A
// switch saves what the x86-64 ABI asks a callee to keep (rbx, rbp, r12-r15,
// the stack pointer, MXCSR and the x87 control word) and loads the other
// fiber's; nothing else (no signal mask, no system call). Stacks of created
// fibers come from the low arena, so the address of a local fits a 32-bit field.
#pragma once

#include <cstddef>

struct Fiber;

// The fiber the calling thread is running, or nullptr while the thread has not
// been made a fiber.
Fiber* fiber_running();
// Makes the calling thread a fiber (its own stack stays its stack) and returns
// it; when the thread already is one, returns the running fiber.
Fiber* fiber_from_thread();
// A new fiber that starts in entry(arg) on its first switch-in. The entry must
// never return (a return stops the process). nullptr when no stack is had.
Fiber* fiber_create(std::size_t stack_bytes, void (*entry)(void*), void* arg);
// Suspends the running fiber and resumes `to`, which must belong to this thread
// (made here or created here); returns when something switches back.
void fiber_switch(Fiber* to);
// Releases a created fiber that is not running and will never be resumed.
void fiber_delete(Fiber* fiber);

// The usable stack of a created fiber: [base, base + size).
void* fiber_stack_base(const Fiber* fiber);
std::size_t fiber_stack_size(const Fiber* fiber);

// The calling thread's operating-system id (for the owner check and its lines).
unsigned long fiber_thread_id();
