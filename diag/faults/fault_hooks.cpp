#include "diag/faults/fault_hooks.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
#include <sys/syscall.h>
#include <execinfo.h>
#include <sys/mman.h>
#include <unistd.h>

#include "diag/faults/crash_report.h"
#include "diag/faults/fault_services.h"
#include "diag/faults/report_text.h"

namespace {

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

FaultRecord g_fault;
// The thread writing the report, 0 while none is.
std::atomic<long> g_reporter{0};

// The short line that names the signal and the address it concerns.
void crash_line(int sig, const siginfo_t* info) {
    char line[160];
    ReportText t(line, sizeof line - 1);
    t.put("[crash] fatal signal ").put(fault_signal_name(sig)).put(" at address 0x");
    const auto addr = reinterpret_cast<std::uintptr_t>(info ? info->si_addr : nullptr);
    char hex[16];
    hex8_write(hex, static_cast<std::uint32_t>(addr >> 32));
    hex8_write(hex + 8, static_cast<std::uint32_t>(addr));
    int skip = 0;
    while (skip < 15 && hex[skip] == '0') ++skip;
    t.put_n(hex + skip, static_cast<std::size_t>(16 - skip)).put("\n");
    fd_write_all(2, t.data(), t.size());
}

// The default action ends the process as the signal would have.
void end_with(int sig) {
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

void on_fault(int sig, siginfo_t* info, void* context) {
    // Recovery hook: a guarded call takes the fault and does not come back here.
    // An abort is never recovered: it is asked for on purpose.
    if (g_reporter.load() == 0 && sig != SIGABRT && guard_fault_recover(sig, info, context)) return;
    switch (fault_report_claim()) {
        case FaultClaim::Report: break;
        // A fault inside the report's own writing ends the process at once.
        case FaultClaim::EndNow: end_with(sig); return;
        // Another thread is writing its report and ends the process when done:
        // this one waits, so that the report is written whole.
        case FaultClaim::Wait:
            for (;;) {
                timespec second{1, 0};
                nanosleep(&second, nullptr);
            }
    }
    // Only async-signal-safe calls from here: static buffers and write(2).
    fault_record_fill(&g_fault, sig, info, context);
    crash_line(sig, info);
    crash_txt_write(&g_fault);
    fault_report_print(&g_fault);
    end_with(sig);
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

FaultClaim fault_report_claim() {
    const long self = static_cast<long>(syscall(SYS_gettid));
    long reporter = 0;
    if (g_reporter.compare_exchange_strong(reporter, self)) return FaultClaim::Report;
    return reporter == self ? FaultClaim::EndNow : FaultClaim::Wait;
}

void fault_hooks_install() {
    alternate_stack_install();
    crash_reports_prepare();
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
    // The profiler's samples wait while a report is written.
    sigemptyset(&sa.sa_mask);
    sigaddset(&sa.sa_mask, SIGPROF);
    for (int sig : kFaultSignals) sigaction(sig, &sa, nullptr);
}
