/*
 * Arming a watch opens one write breakpoint per 32-bit word and leaves the reporting to a SIGTRAP
 * handler. The first call installs that handler, then tests on a word of its own whether
 * breakpoints fire at all; the answer is cached and decides whether later calls open anything. The
 * handler shares the base address, the slots and the report count with the arming code through
 * plain globals, and hands traps that are not its own to whatever handled SIGTRAP before.
 */
#include "diag/watch/watch.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ucontext.h>
#include <unistd.h>

#include "diag/faults/report_text.h"
#include "platform/write_breakpoint.h"

namespace {

constexpr int kSlots = 4;
constexpr int kMostReports = 300;

// A negative value marks a slot without a breakpoint; any other is an open descriptor, which
// watch_arm closes before it reuses the slot.
int g_slot_fd[kSlots] = {-1, -1, -1, -1};
std::uintptr_t g_base = 0;
int g_reports = 0;
bool g_installed = false;
int g_available = -1;  // -1 not probed yet, 0 no, 1 yes
bool g_force_unavailable = false;
struct sigaction g_previous;

bool any_slot_armed() {
    for (int fd : g_slot_fd)
        if (fd >= 0) return true;
    return false;
}

void on_trap(int sig, siginfo_t* info, void* context) {
    if (info && info->si_code == kLostStatusTrap && any_slot_armed()) return;
    if (!info || info->si_code != kWriteBreakpointTrap) {
        // Not a watchpoint: whoever had SIGTRAP before gets it.
        if (g_previous.sa_flags & SA_SIGINFO) {
            if (g_previous.sa_sigaction) g_previous.sa_sigaction(sig, info, context);
        } else if (g_previous.sa_handler != SIG_IGN) {
            // SIGTRAP is blocked while this handler runs, so the raised signal stays pending and
            // ends the process by the default action once the handler returns.
            if (g_previous.sa_handler == SIG_DFL) {
                signal(SIGTRAP, SIG_DFL);
                raise(SIGTRAP);
            } else {
                g_previous.sa_handler(sig);
            }
        }
        return;
    }
    if (g_reports >= kMostReports) return;
    ++g_reports;
    const auto* uc = static_cast<const ucontext_t*>(context);
    const std::uintptr_t base = module_base();
    static char text[1024];
    ReportText t(text, sizeof text - 16);
    const auto ip = uc ? static_cast<std::uint64_t>(uc->uc_mcontext.gregs[REG_RIP]) : 0;
    t.format("[watch] write near watched words, eip=+0x%08x", CodeAt{ip});
    std::uint32_t now[2];
    if (g_base && memory_copy_checked(now, reinterpret_cast<void*>(g_base), 8))
        t.format("  now={%08x %08x}", now[0], now[1]);
    t.put("\n");
    if (uc) {
        const auto sp = static_cast<std::uint64_t>(uc->uc_mcontext.gregs[REG_RSP]);
        int shown = 0;
        // This is a guess, not an unwind: up to 64 stack words (512 bytes) are tested and the
        // first four that look like code addresses are printed, so stale return addresses can show
        // up.
        for (int i = 0; i < 64 && shown < 4; ++i) {
            std::uint64_t word;
            if (!read_u64(sp + 8u * static_cast<unsigned>(i), word)) break;
            if (!is_code_word(word)) continue;
            t.format("    caller? +0x%08x\n", static_cast<std::uint32_t>(word - base));
            ++shown;
        }
    }
    fd_write_all(2, t.data(), t.size());
}

// Whether a breakpoint fires here: one on a word of its own, written once.
bool hardware_probe(const char*& why) {
    if (g_force_unavailable) {
        why = "switched off";
        return false;
    }
    static volatile std::uint32_t probe_word = 0;
    int fd = write_breakpoint_open(reinterpret_cast<std::uintptr_t>(&probe_word));
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    const int reports = g_reports;
    g_reports = kMostReports;  // the probe's own trap prints nothing
    probe_word = probe_word + 1;
    g_reports = reports;
    std::uint64_t count = 0;
    const bool read_ok = read(fd, &count, sizeof count) == static_cast<ssize_t>(sizeof count);
    close(fd);
    if (!read_ok || count == 0) {
        why = "the kernel accepts breakpoints but they do not fire";
        return false;
    }
    return true;
}

}  // namespace

void watch_force_unavailable() { g_force_unavailable = true; }

void watch_arm(void* address, int words) {
    g_base = reinterpret_cast<std::uintptr_t>(address);
    if (!g_installed) {
        g_installed = true;
        report_memory_prepare();
        struct sigaction sa;
        std::memset(&sa, 0, sizeof sa);
        sa.sa_sigaction = on_trap;
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGTRAP, &sa, &g_previous);
    }
    // The probe has to come after the handler is installed, because its own trap would otherwise
    // go to the earlier SIGTRAP action, which by default ends the process.
    if (g_available < 0) {
        const char* why = "";
        g_available = hardware_probe(why) ? 1 : 0;
        if (!g_available)
            std::fprintf(stderr, "[watch] hardware write watchpoints are not available here (%s); watched words are not reported\n", why);
    }
    if (!g_available) return;
    // A request for six words is cut to four slots, at offsets 0, 4, 8 and 12 from the base; zero
    // or fewer words open nothing.
    const int n = words < kSlots ? words : kSlots;
    for (int i = 0; i < n; ++i) {
        if (g_slot_fd[i] >= 0) close(g_slot_fd[i]);
        g_slot_fd[i] = write_breakpoint_open(g_base + 4u * static_cast<unsigned>(i));
    }
}
