// The hardware write watch of the scene harness: what the switch arms, the
// handler's rows, lines and cap (driven with made-up traps, so they hold on any
// machine), and a real watched store where this machine's breakpoints fire.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

#include "diag/faults/report_text.h"
#include "hal/level/level_services.h"
#include "hal/level/t3watch.h"
#include "hosting/p32.h"
#include "platform/low_arena.h"
#include "src/title/engine.h"
#include "src/title/engine_record.h"
#include "tests/hal/level/fakes.h"
#include "tests/support/breakpoint_probe.h"
#include "tests/support/thread_child.h"

using testing::HasSubstr;
using testing::Not;

namespace {

// The parent formats these addresses into the switch's value and the child watches them, so the
// words need static storage at an address that holds in both processes.
volatile u32 g_words[4];
// Bumped by a signal handler whose lambda has no captures, which is why the count lives at
// namespace scope.
volatile int g_passed_on = 0;

std::string hex_spec(const volatile void* address) {
    char text[64];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address)));
    return text;
}

// The search restarts one character after each hit, so overlapping matches count too: "aa" is
// found twice in "aaa".
std::size_t count_of(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Stores a word through the kernel, which the watch's breakpoints (user-mode
// stores only) do not see, so that only the made-up traps below reach the handler.
void kernel_store(volatile u32* at, u32 value) {
    iovec local{&value, sizeof value};
    iovec remote{const_cast<u32*>(at), sizeof value};
    // ASSERT_EQ returns from the enclosing function on failure, so this one has to return void. A
    // refused or short write is reported here instead of showing up later as a word that did not
    // change.
    ASSERT_EQ(process_vm_writev(getpid(), &local, 1, &remote, 1, 0), ssize_t(sizeof value));
}

// A breakpoint trap on `address` from an instruction at module base + `eip`,
// with a stack whose second word is a return address at base + `ret`.
void fake_trap(const volatile void* address, u32 eip, u32 ret) {
    // Static storage starts out zero, so words 2 to 7 offer no second return address. Words 0 and
    // 1 are rewritten on each call, so one trap leaves nothing behind for the next.
    static std::uint64_t stack[8];
    stack[0] = 0;
    stack[1] = module_base() + ret;
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    info.si_signo = SIGTRAP;
    info.si_code = 6;
    // The handler learns from this address which word was hit. The new value is not passed along,
    // so a test that wants a CHANGED hit must store to the word before it calls this function.
    info.si_addr = const_cast<void*>(address);
    ucontext_t uc;
    std::memset(&uc, 0, sizeof uc);
    // Adding the module base lets a test state plain offsets: eip 0x1234 comes back as
    // "eip=+0x00001234" in the printed line and as 0x1234 in the row.
    uc.uc_mcontext.gregs[REG_RIP] = static_cast<greg_t>(module_base() + eip);
    uc.uc_mcontext.gregs[REG_RSP] = static_cast<greg_t>(reinterpret_cast<std::uintptr_t>(stack));
    t3watch_handler(SIGTRAP, &info, &uc);
}

TEST(T3Watch, WhatTheSwitchArms) {
    struct Case {
        std::string spec;
        int words;        // armed after the tick
        const char* line;  // a line the tick prints
    };
    const Case cases[] = {
        {hex_spec(&g_words[0]) + "," + hex_spec(&g_words[2]), 2, "[t3watch] ARMED 2 word(s) at "},
        {hex_spec(&g_words[0]) + ",0x10", 0, nullptr},  // an unreadable word arms nothing
        {"s7", 0, "[t3watch] unknown VORNAX_T3_WATCH spec 's7'\n"},
        {"g130", 0, nullptr},  // no title object yet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        struct Rec {
            int words, rows;
        } r{};
        ChildRun run = run_in_child({{"VORNAX_T3_WATCH", c.spec}}, r, [](Rec& out) {
            // Two ticks run under the same switch, yet a case's line must appear once in the
            // output: the second tick neither arms again nor repeats the complaint about an
            // unknown spec.
            t3watch_tick(3, "begin");
            t3watch_tick(4, "tick");
            out.words = t3watch_armed_words();
            WatchRow rows[4];
            // The result tells two empty outcomes apart: -1 when nothing was armed, 0 when words
            // are armed but no hit came. Nothing stores to g_words in this child, so the armed
            // case must give 0.
            out.rows = hardware_watch_rows(rows, 4);
        });
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(r.words, c.words) << run.err;
        EXPECT_EQ(r.rows, c.words ? 0 : -1) << "rows only once something was armed";
        if (c.line) {
            EXPECT_EQ(count_of(run.err, c.line), 1u) << run.err;
        }
        if (!c.words) {
            EXPECT_THAT(run.err, Not(HasSubstr("ARMED")));
        }
    }
}

TEST(T3Watch, TheTitleTargetsArmOnceTheirObjectsExist) {
    struct Case {
        const char* spec;
        const char* label;
        int words;
        std::size_t first;  // offset of the first watched word in the object it names
    };
    const Case cases[] = {
        {"g130", "(&scene[0x130] -- who FILLS the slot) f2 ", 1, 0x130},
        {"p130ptr", "(p130[0] -- who re-points the inner object) f2 ", 1, 0},
        {"p130", "(p130obj+0x10/+0x14 -- the GATE WORD) f2 ", 2, 0x10},
        {"p130all", "(p130obj+0x08..+0x14) f2 ", 4, 0x08},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        struct Rec {
            int before, after;
            std::uintptr_t title, outer, inner;
        } r{};
        ChildRun run = run_in_child({{"VORNAX_T3_WATCH", c.spec}}, r, [](Rec& out) {
            // No title record exists yet, so this tick must arm nothing. The spec stays pending,
            // and the tick at frame 2 arms it, which is the "f2" after each label.
            t3watch_tick(1, "begin");
            out.before = t3watch_armed_words();
            // The chain is made of 32-bit pointers, so both objects must come from low memory,
            // where p32_narrow can fit their addresses into a u32.
            auto* outer = static_cast<u32*>(low_alloc(16, 16, "test outer"));
            auto* inner = static_cast<u32*>(low_alloc(32, 16, "test inner"));
            for (int i = 0; i < 8; ++i) inner[i] = 0x100u + u32(i);
            // Links the chain that the specs follow: title+0x130 holds outer, and outer[0] holds
            // inner. All of it must be in place before the second tick.
            outer[0] = p32_narrow(inner);
            const u32 word = p32_narrow(outer);
            u8* title = fake_title_record();
            std::memcpy(title + 0x130, &word, 4);
            t3watch_tick(2, "tick");
            out.after = t3watch_armed_words();
            out.title = reinterpret_cast<std::uintptr_t>(title);
            out.outer = reinterpret_cast<std::uintptr_t>(outer);
            out.inner = reinterpret_cast<std::uintptr_t>(inner);
        });
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(r.before, 0);
        EXPECT_EQ(r.after, c.words) << run.err;
        // Picks the object that a spec's offset counts from. "p130" watches two words from
        // inner+0x10, which are +0x10 and +0x14; "p130all" watches four from inner+0x08, the last
        // being +0x14; "g130" stays inside the title record.
        const std::uintptr_t base = std::string(c.spec) == "g130"      ? r.title
                                    : std::string(c.spec) == "p130ptr" ? r.outer
                                                                       : r.inner;
        char at[64];
        std::snprintf(at, sizeof at, " at %p ", reinterpret_cast<void*>(base + c.first));
        EXPECT_THAT(run.err, HasSubstr(std::string("[t3watch] ARMED ") + std::to_string(c.words) + " word(s)" + at + c.label))
            << run.err;
    }
}

// "s9": the title's block of state pointers is the engine record; the watch
// takes the top cursor's first two words and the screen cursor's first.
TEST(T3Watch, TheStateBlocksTargetWatchesTheTitlesCursors) {
    struct Rec {
        int before, after;
        std::uintptr_t record, top, screen;
    } r{};
    ChildRun run = run_in_child({{"VORNAX_T3_WATCH", "s9"}}, r, [](Rec& out) {
        t3watch_tick(1, "begin");
        out.before = t3watch_armed_words();
        u8* record = fake_title_record();
        auto* e = reinterpret_cast<title::TitleEngineRecord*>(record);
        e->screen = static_cast<title::StateCursor*>(low_alloc(16, 16, "test screen cursor"));
        e->top = static_cast<title::StateCursor*>(low_alloc(16, 16, "test top cursor"));
        // The page cursor is set as well but adds no watched word: the expected count stays at
        // three.
        e->page = static_cast<title::StateCursor*>(low_alloc(16, 16, "test page cursor"));
        t3watch_tick(2, "tick");
        out.after = t3watch_armed_words();
        out.record = reinterpret_cast<std::uintptr_t>(record);
        out.top = reinterpret_cast<std::uintptr_t>(e->top.get());
        out.screen = reinterpret_cast<std::uintptr_t>(e->screen.get());
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(r.before, 0) << "no title, nothing armed";
    EXPECT_EQ(r.after, 3) << run.err;
    char line[160];
    // The line names the top cursor (g+8) before the screen cursor (g+4), so the arguments follow
    // that order and not the order of the fields.
    std::snprintf(line, sizeof line, "[t3watch] title blocks: g=%p  state(g+8)=%p  elem(g+4)=%p", reinterpret_cast<void*>(r.record),
                  reinterpret_cast<void*>(r.top), reinterpret_cast<void*>(r.screen));
    EXPECT_THAT(run.err, HasSubstr(line)) << run.err;
    EXPECT_THAT(run.err, HasSubstr("(*(g+8)+0 -- top-level state/req) f2 "));
}

TEST(T3Watch, RowsCountEveryHitAndUnchangedHitsArePrintedUpToTheCap) {
    struct Rec {
        int rows;
        // Room for three rows where two are expected, so that an extra row would show in the
        // returned count.
        WatchRow row[3];
        int passed_on;
    } r{};
    ChildRun run = run_in_child({{"VORNAX_T3_WATCH_CAP", "1"}}, r, [](Rec& out) {
        // The handler before the watch's own.
        struct sigaction sa;
        std::memset(&sa, 0, sizeof sa);
        sa.sa_sigaction = [](int, siginfo_t*, void*) { g_passed_on = g_passed_on + 1; };
        sa.sa_flags = SA_SIGINFO;
        // Must come before t3watch_arm: a trap on a word that is not watched is forwarded to the
        // handler that was installed earlier.
        sigaction(SIGTRAP, &sa, nullptr);
        g_words[0] = 0x11;
        g_words[1] = 0x22;
        // Armed directly, without the switch and before any tick, hence "f0" in the ARMED line.
        // The words are filled first, so 0x11 and 0x22 become the initial values.
        t3watch_arm(const_cast<u32*>(g_words), 2, "test words");
        // The name and frame given here label the hits up to the next tick: "tick f7" for the
        // first three traps, "rend f9" for the one at 0x2000.
        t3watch_tick(7, "tick");
        // The first trap finds {11 33} in memory against a remembered {11 22} and is marked
        // CHANGED. From then on {11 33} is the remembered state, so the two traps after it count
        // as unchanged.
        kernel_store(&g_words[1], 0x33);
        fake_trap(&g_words[1], 0x1234, 0x500);
        fake_trap(&g_words[1], 0x1234, 0x500);  // unchanged: printed, the cap is 1
        fake_trap(&g_words[0], 0x1234, 0x500);  // unchanged: over the cap, counted only
        t3watch_tick(9, "rend");
        kernel_store(&g_words[0], 0x44);
        fake_trap(&g_words[0], 0x2000, 0x10000000);  // a return address beyond the module's first 8 MiB
        static volatile int word;
        fake_trap(&word, 0x3000, 0);  // not a watched word: passed on, no row
        out.passed_on = g_passed_on;
        out.rows = hardware_watch_rows(out.row, 3);
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("[t3watch] ARMED 2 word(s) at "));
    EXPECT_THAT(run.err, HasSubstr(" (test words) f0 SetThreadContext="));
    EXPECT_THAT(run.err, HasSubstr(" initial={00000011 00000022}\n"));
    EXPECT_THAT(run.err, HasSubstr("[t3watch] tick f7    eip=+0x00001234 CHANGED now={00000011 00000033} was={00000011 "
                                   "00000022} ret?+0x00000500\n"));
    EXPECT_THAT(run.err, HasSubstr("[t3watch] tick f7    eip=+0x00001234 now={00000011 00000033} was={00000011 00000033} "
                                   "ret?+0x00000500\n"));
    // Three hits at this eip give two lines: the CHANGED one and the single unchanged one that the
    // cap allows.
    EXPECT_EQ(count_of(run.err, "eip=+0x00001234"), 2u) << run.err;
    EXPECT_THAT(run.err, HasSubstr("[t3watch] rend f9    eip=+0x00002000 CHANGED now={00000044 00000033} was={00000011 "
                                   "00000033}\n"));
    EXPECT_THAT(run.err, Not(HasSubstr("eip=+0x00003000")));
    EXPECT_EQ(r.passed_on, 1) << "the trap on a word not watched goes to the handler before";
    ASSERT_EQ(r.rows, 2);
    EXPECT_EQ(r.row[0].eip, 0x1234u);
    // A row belongs to an instruction, not to a word: two hits on g_words[1] and one on g_words[0]
    // share this row, and the hit that was not printed is counted too.
    EXPECT_EQ(r.row[0].hits, 3u);
    EXPECT_EQ(r.row[0].first_frame, 7);
    EXPECT_EQ(r.row[0].last_frame, 7);
    EXPECT_EQ(r.row[1].eip, 0x2000u);
    EXPECT_EQ(r.row[1].hits, 1u);
    EXPECT_EQ(r.row[1].first_frame, 9);
    EXPECT_EQ(r.row[1].last_value, 0x44u);
}

TEST(T3Watch, ARealStoreIsCaughtWhereTheMachineHasBreakpoints) {
    const bool fire = write_breakpoints_fire_here();
    struct Rec {
        int rows;
        WatchRow row[4];
    } r{};
    ChildRun run = run_in_child({{"VORNAX_T3_WATCH", hex_spec(&g_words[0])}}, r, [](Rec& out) {
        // Stored before the tick that arms the watch, so 5 is the starting value and not a hit.
        g_words[0] = 5;
        t3watch_tick(1, "tick");
        g_words[0] = 6;
        // Storing the same value again is still a hit, and volatile keeps the compiler from
        // merging the two stores.
        g_words[0] = 6;
        std::fputs("went on\n", stderr);
        out.rows = hardware_watch_rows(out.row, 4);
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("went on\n"));
    EXPECT_THAT(run.err, HasSubstr(std::string(" SetThreadContext=") + (fire ? "1" : "")));
    if (fire) {
        EXPECT_THAT(run.err, HasSubstr(" CHANGED now={00000006} was={00000005}"));
        ASSERT_GE(r.rows, 1);
        // The two stores can be separate instructions with a row each, so the hits are summed over
        // the rows.
        u32 hits = 0;
        for (int i = 0; i < r.rows; ++i) hits += r.row[i].hits;
        EXPECT_EQ(hits, 2u);
    } else {
        EXPECT_EQ(count_of(run.err, " now={"), 0u) << run.err;
    }
}

}  // namespace
