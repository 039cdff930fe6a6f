#include "diag/watchdog/watchdog.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <thread>
#include <ucontext.h>
#include <unistd.h>

#include "diag/faults/report_text.h"
#include "platform/clock.h"

namespace {

std::atomic<bool> g_started{false};

// Runs on the main thread, interrupted where it stood: its registers are the
// ones the signal saved.
void watchdog_report(int, siginfo_t*, void* context) {
    static char text[4096];
    ReportText t(text, sizeof text - 64);
    const auto* uc = static_cast<const ucontext_t*>(context);
    if (uc) {
        const auto ip = static_cast<std::uint64_t>(uc->uc_mcontext.gregs[REG_RIP]);
        const auto sp = static_cast<std::uint64_t>(uc->uc_mcontext.gregs[REG_RSP]);
        const std::uintptr_t base = module_base();
        t.format("WATCHDOG eip=+0x%08x esp=%08x\n", CodeAt{ip}, sp);
        for (int i = 0; i < 96; ++i) {
            std::uint64_t word;
            if (!read_u64(sp + 8u * static_cast<unsigned>(i), word)) break;
            if (!is_code_word(word)) continue;
            t.format("  stack[%02d] +0x%08x\n", i, static_cast<std::uint32_t>(word - base));
        }
    }
    fd_write_all(2, t.data(), t.size());
    _exit(3);
}

}  // namespace

void watchdog_start(int seconds) {
    if (g_started.exchange(true)) return;
    report_memory_prepare();
    const pthread_t main_thread = pthread_self();
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = watchdog_report;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigfillset(&sa.sa_mask);
    sigaction(SIGUSR2, &sa, nullptr);
    std::thread([seconds, main_thread] {
        // A fixed limit, not a progress check.
        sleep_ns(std::uint64_t(seconds) * 1000000000u);
        pthread_kill(main_thread, SIGUSR2);
        // The main thread could not take the signal (it has it blocked, or it
        // ended): the process ends from here, without the report.
        sleep_ms(2000);
        _exit(3);
    }).detach();
}
