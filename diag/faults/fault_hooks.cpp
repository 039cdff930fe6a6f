#include "diag/faults/fault_hooks.h"

#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <initializer_list>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include "diag/faults/crash_report.h"
#include "diag/faults/report_text.h"

namespace {

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

FaultRecord g_fault;

void fill_record(FaultRecord& f, int sig, const siginfo_t* info, const void* context) {
    f = FaultRecord{};
    f.signal = sig;
    const auto* uc = static_cast<const ucontext_t*>(context);
    if (uc) {
        const greg_t* r = uc->uc_mcontext.gregs;
        f.has_regs = true;
        f.ip = static_cast<std::uint64_t>(r[REG_RIP]);
        f.sp = static_cast<std::uint64_t>(r[REG_RSP]);
        f.bp = static_cast<std::uint64_t>(r[REG_RBP]);
        f.ax = static_cast<std::uint64_t>(r[REG_RAX]);
        f.bx = static_cast<std::uint64_t>(r[REG_RBX]);
        f.cx = static_cast<std::uint64_t>(r[REG_RCX]);
        f.dx = static_cast<std::uint64_t>(r[REG_RDX]);
        f.si = static_cast<std::uint64_t>(r[REG_RSI]);
        f.di = static_cast<std::uint64_t>(r[REG_RDI]);
        f.pc = f.ip;
        if (info && (sig == SIGSEGV || sig == SIGBUS)) {
            // The page-fault error code: bit 1 a write, bit 4 an instruction fetch.
            const auto err = static_cast<std::uint64_t>(r[REG_ERR]);
            f.has_access = true;
            f.access = (err & 0x10) ? 8 : (err & 2) ? 1 : 0;
            f.accessed = reinterpret_cast<std::uintptr_t>(info->si_addr);
        }
    } else if (info) {
        f.pc = reinterpret_cast<std::uintptr_t>(info->si_addr);
    }
}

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

void on_fault(int sig, siginfo_t* info, void* context) {
    // ---- Recovery hook: a guarded call that can recover from this fault is
    // asked here first, before anything is reported. ----

    fill_record(g_fault, sig, info, context);
    crash_line(sig, info);
    crash_txt_write(&g_fault);
    fault_report_print(&g_fault);
    // The default action ends the process as the signal would have.
    signal(sig, SIG_DFL);
    if (sig == SIGABRT) {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGABRT);
        sigprocmask(SIG_UNBLOCK, &set, nullptr);
    }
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
    crash_reports_prepare();
    // The first backtrace loads the unwinder; done here, not inside the handler.
    void* frame[1];
    backtrace(frame, 1);
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = on_fault;
    sa.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
    // While a report is written, the other report signals wait.
    sigemptyset(&sa.sa_mask);
    for (int sig : kFaultSignals) sigaddset(&sa.sa_mask, sig);
    sigaddset(&sa.sa_mask, SIGPROF);
    sigaddset(&sa.sa_mask, SIGTRAP);
    for (int sig : kFaultSignals) sigaction(sig, &sa, nullptr);
}
