// The watchdog stops a main thread that hangs: it prints where that thread is,
// as offsets that addr2line resolves, and ends the run with code 3.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "diag/faults/report_text.h"
#include "diag/watchdog/watchdog.h"
#include "tests/support/thread_child.h"

namespace {

// Being volatile makes each access an observable effect, so the compiler may not assume the
// endless loop ends and remove it.
volatile unsigned long g_spins = 0;

// Kept out of line so that the interrupted address falls under this function's own symbol, which
// the first test looks up by name.
__attribute__((noinline)) void hang_here() {
    for (;;) g_spins = g_spins + 1;
}

std::string resolve(std::uint64_t address) {
    // The pid is written out because /proc/self in the command would name addr2line itself. With
    // -f the function name comes first, so one line is enough; a failed popen gives an empty
    // string, which matches no name.
    char command[256];
    std::snprintf(command, sizeof command, "addr2line -f -C -e /proc/%d/exe 0x%llx", getpid(),
                  static_cast<unsigned long long>(address));
    std::string out;
    if (FILE* p = popen(command, "r")) {
        char line[512];
        if (std::fgets(line, sizeof line, p)) out = line;
        pclose(p);
    }
    return out;
}

TEST(Watchdog, AHangingMainThreadIsStoppedWithWhereItStood) {
    int unused = 0;
    const ChildRun run = run_in_child({}, unused, [](int&) {
        watchdog_start(1);
        hang_here();
    });
    EXPECT_EQ(run.exit_code, 3) << run.err;
    const std::string head = "WATCHDOG eip=+0x";
    const std::size_t at = run.err.find(head);
    ASSERT_NE(at, std::string::npos) << run.err;
    report_memory_prepare();
    // The digits are an offset from the module base, so 0001a2b0 becomes 0x1a2b0 and the base is
    // added back before the lookup.
    const std::uint64_t offset = std::stoull(run.err.substr(at + head.size(), 8), nullptr, 16);
    EXPECT_NE(resolve(module_base() + offset).find("hang_here"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(" esp="), std::string::npos);
    EXPECT_NE(run.err.find("\n  stack["), std::string::npos) << "the callers of the hanging function: " << run.err;
}

TEST(Watchdog, AMainThreadThatCannotTakeTheSignalIsStillEnded) {
    int unused = 0;
    const ChildRun run = run_in_child({}, unused, [](int&) {
        sigset_t all;
        sigfillset(&all);
        // Blocked before the watchdog starts: a signal sent to this thread stays pending and its
        // handler cannot run, hence exit code 3 without a report.
        pthread_sigmask(SIG_BLOCK, &all, nullptr);
        watchdog_start(1);
        hang_here();
    });
    EXPECT_EQ(run.exit_code, 3) << run.err;
    EXPECT_EQ(run.err.find("WATCHDOG"), std::string::npos) << run.err;
}

}  // namespace
