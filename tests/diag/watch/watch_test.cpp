// Write watchpoints: a write to a watched word is reported and the program goes
// on; where the hardware watchpoints cannot be had, one line says so and
// nothing is watched.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>
#include <unistd.h>

#include "diag/watch/watch.h"
#include "tests/support/breakpoint_probe.h"
#include "tests/support/thread_child.h"

namespace {

const std::string kUnavailable = "[watch] hardware write watchpoints are not available here (";
const std::string kReport = "[watch] write near watched words, eip=";

std::size_t count_of(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

volatile std::uint32_t g_words[8];

TEST(Watch, WithoutHardwareWatchpointsOneLineSaysSoAndWritesGoOn) {
    int unused = 0;
    const ChildRun run = run_in_child({}, unused, [](int&) {
        watch_force_unavailable();
        watch_arm(const_cast<std::uint32_t*>(g_words), 2);
        watch_arm(const_cast<std::uint32_t*>(g_words), 1);
        for (int i = 0; i < 4; ++i) g_words[0] = g_words[0] + 1;
        std::fputs("went on\n", stderr);
    });
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(count_of(run.err, kUnavailable), 1u) << run.err;
    EXPECT_NE(run.err.find("switched off"), std::string::npos) << run.err;
    EXPECT_EQ(count_of(run.err, kReport), 0u) << run.err;
    EXPECT_NE(run.err.find("went on\n"), std::string::npos);
}

// Where breakpoints fire, every write to a watched word is reported (four words
// at most, 300 reports at most); where they do not, the one line says why.
TEST(Watch, WritesToWatchedWordsAreReportedWhereTheMachineHasBreakpoints) {
    const bool fire = write_breakpoints_fire_here();
    int unused = 0;
    const ChildRun run = run_in_child({}, unused, [](int&) {
        watch_arm(const_cast<std::uint32_t*>(g_words), 6);
        g_words[0] = 0x11;
        g_words[3] = 0x44;
        g_words[4] = 0x55;  // beyond the four slots
        for (int i = 0; i < 400; ++i) g_words[1] = static_cast<std::uint32_t>(i);
        std::fputs("went on\n", stderr);
    });
    EXPECT_EQ(run.exit_code, 0) << "signal " << run.signal << "\n" << run.err;
    EXPECT_NE(run.err.find("went on\n"), std::string::npos);
    EXPECT_EQ(count_of(run.err, kUnavailable), fire ? 0u : 1u) << run.err;
    EXPECT_EQ(count_of(run.err, kReport), fire ? 300u : 0u) << run.err;
    EXPECT_EQ(run.err.find("  now={00000011 00000000}") != std::string::npos, fire) << run.err;
}

// The trap a breakpoint raises, sent by the process to its own thread (which
// the kernel allows for a code of the kernel's own): the report's handler runs
// whether or not this machine's breakpoints fire.
void breakpoint_trap_send() {
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    info.si_signo = SIGTRAP;
    info.si_code = 6;  // a perf event's trap
    syscall(SYS_rt_tgsigqueueinfo, getpid(), static_cast<pid_t>(syscall(SYS_gettid)), SIGTRAP, &info);
}

TEST(Watch, EachBreakpointTrapIsReportedWithTheWatchedWordsUpToThreeHundred) {
    int unused = 0;
    const ChildRun run = run_in_child({}, unused, [](int&) {
        watch_force_unavailable();  // no real breakpoint adds to the count
        g_words[0] = 0xabc;
        g_words[1] = 0xdef;
        watch_arm(const_cast<std::uint32_t*>(g_words), 2);
        for (int i = 0; i < 320; ++i) breakpoint_trap_send();
        std::fputs("went on\n", stderr);
    });
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(count_of(run.err, kReport), 300u) << run.err;
    // The trap is sent from inside the C library: its eip names that file and
    // the offset in it, not an offset from the program cut to 32 bits.
    EXPECT_EQ(count_of(run.err, kReport + "libc.so.6+0x"), 300u) << run.err;
    EXPECT_EQ(count_of(run.err, "  now={00000abc 00000def}\n"), 300u) << run.err;
    EXPECT_NE(run.err.find("went on\n"), std::string::npos);
}

// A debug trap that has lost its status (a plain breakpoint trap, as virtual
// machines under load deliver a watchpoint's) ends nothing while the slots
// are armed; with no slot armed it is another trap and is passed on.
void lost_status_trap_send() {
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    info.si_signo = SIGTRAP;
    info.si_code = TRAP_BRKPT;
    syscall(SYS_rt_tgsigqueueinfo, getpid(), static_cast<pid_t>(syscall(SYS_gettid)), SIGTRAP, &info);
}

TEST(Watch, ALostStatusTrapWhileArmedIsSwallowed) {
    const bool fire = write_breakpoints_fire_here();
    int unused = 0;
    const ChildRun run = run_in_child({}, unused, [](int&) {
        watch_arm(const_cast<std::uint32_t*>(g_words), 1);
        for (int i = 0; i < 5; ++i) lost_status_trap_send();
        std::fputs("went on\n", stderr);
    });
    if (fire) {
        EXPECT_EQ(run.exit_code, 0) << "signal " << run.signal << "\n" << run.err;
        EXPECT_NE(run.err.find("went on\n"), std::string::npos);
    } else {
        EXPECT_EQ(run.signal, SIGTRAP) << run.err;
    }
}

// A trap that is not a breakpoint's goes to the handler that was there before.
TEST(Watch, AnotherTrapIsLeftToTheHandlerBeforeIt) {
    int unused = 0;
    const ChildRun run = run_in_child({}, unused, [](int&) {
        watch_force_unavailable();
        watch_arm(const_cast<std::uint32_t*>(g_words), 1);
        raise(SIGTRAP);
        std::fputs("not reached\n", stderr);
    });
    EXPECT_EQ(run.signal, SIGTRAP) << run.err;
    EXPECT_EQ(count_of(run.err, kReport), 0u) << run.err;
    EXPECT_EQ(run.err.find("not reached"), std::string::npos);
}

}  // namespace
