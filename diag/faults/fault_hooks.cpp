#include "diag/faults/fault_hooks.h"

#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <initializer_list>
#include <sys/mman.h>
#include <unistd.h>

#include "diag/faults/fault_services.h"

namespace {
volatile sig_atomic_t g_reporting = 0;

void on_fault(int sig, siginfo_t* info, void* ucontext) {
    // A guarded call takes the fault and does not come back here.
    if (!g_reporting && guard_fault_recover(sig, info, ucontext)) return;
    // A fault while the report below is written ends the process at once.
    if (g_reporting) {
        signal(sig, SIG_DFL);
        raise(sig);
    }
    g_reporting = 1;
    // Only async-signal-safe calls here: write(2) and backtrace_symbols_fd.
    char line[160];
    const char* name = sig == SIGSEGV ? "SIGSEGV" : sig == SIGBUS ? "SIGBUS" : sig == SIGILL ? "SIGILL" : "SIGFPE";
    int n = 0;
    const char* head = "[crash] fatal signal ";
    for (const char* c = head; *c; ++c) line[n++] = *c;
    for (const char* c = name; *c; ++c) line[n++] = *c;
    const char* at = " at address 0x";
    for (const char* c = at; *c; ++c) line[n++] = *c;
    auto addr = reinterpret_cast<unsigned long>(info ? info->si_addr : nullptr);
    char hex[17];
    int h = 0;
    do {
        hex[h++] = "0123456789abcdef"[addr & 15];
        addr >>= 4;
    } while (addr && h < 16);
    while (h) line[n++] = hex[--h];
    line[n++] = '\n';
    (void)!write(2, line, static_cast<size_t>(n));
    void* frames[64];
    int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, 2);
    signal(sig, SIG_DFL);
    raise(sig);
}

// The handler runs on a stack of its own: a stack overflow leaves no room on the
// stack that overflowed. One that is already installed and large enough (a
// sanitizer's) is kept.
constexpr std::size_t kAltStackBytes = 64 * 1024;

void alternate_stack_install() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) && current.ss_size >= kAltStackBytes)
        return;
    void* stack = mmap(nullptr, kAltStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (stack == MAP_FAILED) return;
    stack_t own{};
    own.ss_sp = stack;
    own.ss_size = kAltStackBytes;
    if (sigaltstack(&own, nullptr) != 0) munmap(stack, kAltStackBytes);
}
}  // namespace

void fault_hooks_install() {
    alternate_stack_install();
    // The first backtrace loads the unwinder; done here, not inside the handler.
    void* frame[1];
    backtrace(frame, 1);
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = on_fault;
    // Not reset after the first fault (a guard may recover from it), and not
    // blocked while it runs (a fault inside the handler comes back here and ends
    // the process with its report instead of being killed silently).
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) sigaction(sig, &sa, nullptr);
}
