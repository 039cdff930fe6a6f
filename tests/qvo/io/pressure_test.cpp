// The address-space pressure test, alone and in front of the program's own
// reservation (the program run as a child process).
#include <gtest/gtest.h>

#include <string>

#include "diag/probes/io_pressure.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/fixed_memory.h"
#include "tests/support/build_paths.h"
#include "tests/support/fresh_process.h"
#include "tests/support/run_vornax.h"

namespace {

// Tests a probe that occupies address space on request, and how the program's own fixed
// reservation copes with it. The first tests call the probe directly, and the later ones start the
// whole program as a child with the probe's settings in its environment. Base and size are written
// as hex digits without a prefix, so 10000 means 0x10000. The child runs are judged by exit code,
// by the text on standard error and by startup_error.txt in the run's temporary folder.
struct HexCase {
    const char* value;  // null: unset
    std::uint64_t expected;
};

TEST(EnvHex, ReadsLeadingHexDigits) {
    // Unset, empty and digitless values give the fallback 0x77, while a value that starts with
    // digits keeps what was read up to the first other character. Length is limited too: 31
    // characters are parsed, 32 give the fallback.
    const HexCase cases[] = {
        {nullptr, 0x77},
        {"", 0x77},
        {"6000000", 0x6000000},
        {"aBcD", 0xABCD},
        {"12zz", 0x12},
        {"0x10", 0x0},  // the digits stop at the x
        {"zz", 0x77},
        {"0000000000000000000000000000001", 1},     // 31 characters
        {"00000000000000000000000000000001", 0x77},  // 32: too long
    };
    for (const HexCase& c : cases) {
        // Null and the empty string are separate cases: null removes the variable, the empty
        // string sets it to nothing.
        if (c.value)
            env_set("VORNAX_TEST_HEX", c.value);
        else
            env_unset("VORNAX_TEST_HEX");
        EXPECT_EQ(env_hex("VORNAX_TEST_HEX", 0x77), c.expected) << (c.value ? c.value : "(unset)");
    }
    // The variable belongs to the whole test process, so it is removed before other tests run.
    env_unset("VORNAX_TEST_HEX");
}

struct PressureCase {
    const char* name;
    const char* at;
    const char* bytes;  // null: unset
    // Phase 1 answers to the setting "tls", phase 2 to "static".
    int phase_called;
    // 0 when the call did nothing.
    int phase_ran;
    // Kept apart from phase_ran because a run with zero bytes counts as a run but holds no memory.
    bool reserved;
};

TEST(Pressure, RunsOnlyInTheSelectedPhase) {
    const PressureCase cases[] = {
        {"tls with defaults", "tls", nullptr, 1, 1, true},
        {"upper case does nothing", "TLS", nullptr, 1, 0, false},
        {"another phase does nothing", "tls", nullptr, 2, 0, false},
        {"static in phase 2", "static", "10000", 2, 2, true},
        {"zero bytes still runs", "tls", "0", 1, 1, false},
    };
    for (const PressureCase& pc : cases) {
        SCOPED_TRACE(pc.name);
        // Each case needs its own process: the settings, the mapping and the once-only state would
        // otherwise carry over into the next row.
        EXPECT_IN_FRESH_PROCESS([&](Checks& c) {
            env_set("VORNAX_IO_PRESSURE_AT", pc.at);
            if (pc.bytes) env_set("VORNAX_IO_PRESSURE_BYTES", pc.bytes);
            io_pressure_run(pc.phase_called);
            const IoPressureState s = io_pressure_state();
            c.eq(s.phase, pc.phase_ran, "phase");
            c.eq(s.reserved, pc.reserved, "reserved");
            // The "static" row asks for just 0x10000 bytes and still expects true over 0x800000,
            // so this check also holds for a partly mapped range.
            c.eq(range_is_mapped(0x02000000, 0x800000), pc.reserved, "mapped");
            if (pc.reserved && !pc.bytes) {
                c.eq_hex(s.base, 0x02000000, "default base");
                c.eq_hex(s.size, 0x800000, "default size");
            }
            // The setting is switched to the other phase and that phase is called, so this second
            // call would run if the probe had not run already. The recorded phase must stay the
            // first one, also after a run with zero bytes.
            if (pc.phase_ran != 0) {
                env_set("VORNAX_IO_PRESSURE_AT", pc.phase_called == 1 ? "static" : "tls");
                io_pressure_run(pc.phase_called == 1 ? 2 : 1);
                c.eq(io_pressure_state().phase, pc.phase_ran, "only once per process");
            }
        });
    }
}

TEST(Pressure, AHeldBlockIsReleasedAfterTheHoldTime) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_IO_PRESSURE_AT", "tls");
        env_set("VORNAX_IO_PRESSURE_BASE", "6100000");
        env_set("VORNAX_IO_PRESSURE_BYTES", "10000");
        // Unlike base and size, the hold time is read as decimal and stops at the letters: 30, not
        // 0x30 = 48.
        env_set("VORNAX_IO_PRESSURE_HOLD_MS", "30ms");
        io_pressure_tls();
        c.eq(io_pressure_state().hold_ms, 30u, "hold time");
        c.expect(range_is_mapped(0x06100000, 0x10000), "held at first");
        // The release comes without another call from the test, so it is polled for up to 200 * 10
        // ms = 2 s. The loop ends as soon as the block is gone.
        for (int i = 0; i < 200 && range_is_mapped(0x06100000, 0x10000); ++i) sleep_ms(10);
        c.expect(!range_is_mapped(0x06100000, 0x10000), "released");
    });
}

// The program with the pressure test before its reservation; standard error
// stays on the console streams (no play log).
VornaxRun run_with(const TempDir& dir, std::map<std::string, std::string> env) {
    VornaxRunOptions options;
    options.folder = dir.path();
    options.env = std::move(env);
    // These entries are assigned after the caller's map is moved in, so they win over the same
    // names in it.
    options.env["VORNAX_ASSET_ROOT"] = dir.path();
    options.env["VORNAX_NO_PLAYLOG"] = "1";
    options.env["VORNAX_NO_DIALOG"] = "1";
    return run_vornax(options);
}

TEST(ProgramReservation, VideoMemoryTakenBeforeTheReservationEndsStartUp) {
    TempDir dir;
    // The block covers 06000000..06900000, exactly the video memory range.
    VornaxRun run = run_with(dir, {{"VORNAX_IO_PRESSURE_AT", "tls"},
                                   {"VORNAX_IO_PRESSURE_BASE", "6000000"},
                                   {"VORNAX_IO_PRESSURE_BYTES", "900000"}});
    EXPECT_EQ(run.exit_code, 2);
    // Matched as one string, so the report must follow the failure line directly, with no other
    // output in between.
    EXPECT_NE(run.err.find("io_init failed\n"
                           "[io] could not reserve the fixed QV ranges (first tried at process start, before the CRT, "
                           "8 attempt(s))\n"
                           "[io]   LOST 06000000..06900000  video memory (required)\n"),
              std::string::npos)
        << run.err;
    ASSERT_TRUE(dir.exists("startup_error.txt"));
    const std::string text = dir.read("startup_error.txt");
    EXPECT_NE(text.find("the range the game calls video memory was already in use."), std::string::npos);
    // The text ends without a newline, so what follows the last one is the complete closing line.
    EXPECT_EQ(text.substr(text.rfind('\n') + 1),
              "It was held by: private memory (a heap, a stack or a reservation)");
    // The summary line of a working reservation must not appear when start-up fails.
    EXPECT_EQ(run.err.find("[io] fixed ranges"), std::string::npos);
}

TEST(ProgramReservation, MainMemoryPartlyTakenLetsStartUpGoOn) {
    TempDir dir;
    VornaxRun run = run_with(dir, {{"VORNAX_IO_PRESSURE_AT", "tls"},
                                   {"VORNAX_IO_PRESSURE_BASE", "2100000"},
                                   {"VORNAX_IO_PRESSURE_BYTES", "100000"}});
    // The second processor's power-on inside io_init prints its own lines
    // between the two.
    const std::size_t not_mapped = run.err.find("[io] main RAM 02000000 NOT mapped\n");
    // Bit 0 of the lost mask is main memory, hence "lost 01".
    const std::size_t summary = run.err.find("[io] fixed ranges: stage 1, 8 attempt(s), lost 01\n"
                                             "[io] could not reserve the fixed QV ranges");
    // Both searches must succeed before the positions are compared: npos is the largest value, so
    // a missing summary would pass the order check.
    ASSERT_NE(not_mapped, std::string::npos) << run.err;
    ASSERT_NE(summary, std::string::npos) << run.err;
    EXPECT_LT(not_mapped, summary);
    EXPECT_NE(run.err.find("[io]   in 02000000: 02100000..02200000 committed -> private memory"), std::string::npos);
    // The hole is 0x100000 bytes, or 1024 KB, which leaves 4096 - 1024 = 3072 KB.
    EXPECT_NE(run.err.find("[io]   main memory recovered in pieces: 3072 KB of 4096 KB\n"), std::string::npos);
    EXPECT_EQ(run.err.find("io_init failed"), std::string::npos);
}

TEST(ProgramReservation, ABlockReleasedWithinTheRetriesIsOvercome) {
    TempDir dir;
    // With no base or size given, the default block 02000000..02800000 is held for about 30 ms.
    // The first attempt must fail and a later one in the same early call must succeed, so the
    // stage stays 1.
    VornaxRun run = run_with(dir, {{"VORNAX_IO_PRESSURE_AT", "tls"}, {"VORNAX_IO_PRESSURE_HOLD_MS", "30"}});
    const std::size_t line = run.err.find("[io] fixed ranges: stage 1, ");
    ASSERT_NE(line, std::string::npos) << run.err;
    const std::string rest = run.err.substr(line);
    // The text up to "stage 1, " is 28 characters long, so the digit is at 28, a space at 29 and
    // the word at 30. A count of two digits would move the word to 31 and fail here.
    EXPECT_EQ(rest.find("attempt(s), lost 00\n"), 30u) << rest;  // one digit of attempts: 2 to 4
    const char attempts = rest[28];
    EXPECT_TRUE(attempts >= '2' && attempts <= '4') << rest;
}

// The same default block held for good: main memory and the shared block
// under it cannot be had, and start-up ends with the reservation's report.
TEST(ProgramReservation, TheDefaultBlockHeldForGoodEndsStartUp) {
    TempDir dir;
    VornaxRun run = run_with(dir, {{"VORNAX_IO_PRESSURE_AT", "tls"}});
    EXPECT_EQ(run.exit_code, 2) << run.err;
    EXPECT_NE(run.err.find("io_init failed\n"
                           "[io] could not reserve the fixed QV ranges (first tried at process start, before the CRT, "
                           "8 attempt(s))\n"),
              std::string::npos)
        << run.err;
    // The default block ends at 0x02000000 + 0x800000 = 0x02800000, so it also covers this block.
    // Losing part of main memory lets start-up go on, but losing this range does not.
    EXPECT_NE(run.err.find("[io]   LOST 027ff000..02800000  the shared system block (required)\n"), std::string::npos)
        << run.err;
    EXPECT_TRUE(dir.exists("startup_error.txt"));
}

struct CleanStartCase {
    const char* late;  // VORNAX_IO_LATE, or null
    const char* line;
};

TEST(ProgramReservation, WithNothingInTheWayOneAttemptSuffices) {
    // The value "1" leaves the reservation to stage 2, while an empty value behaves like an unset
    // one.
    const CleanStartCase cases[] = {
        {nullptr, "[io] fixed ranges: stage 1, 1 attempt(s), lost 00\n"},
        {"1", "[io] fixed ranges: stage 2, 1 attempt(s), lost 00\n"},
        {"", "[io] fixed ranges: stage 1, 1 attempt(s), lost 00\n"},
    };
    for (const CleanStartCase& c : cases) {
        TempDir dir;
        std::map<std::string, std::string> env;
        // Null adds no entry, whereas "" passes a variable that is set but empty.
        if (c.late) env["VORNAX_IO_LATE"] = c.late;
        VornaxRun run = run_with(dir, env);
        EXPECT_NE(run.err.find(c.line), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("[io] could not"), std::string::npos);
    }
}

// A library preloaded into the program runs its initialiser before any static
// initialiser of the program; the reservation must already be done by then.
const char* const kTakeVideoMemory = R"(
#include <cstdio>
#include <sys/mman.h>
__attribute__((constructor)) static void take_video_memory() {
    void* want = reinterpret_cast<void*>(0x06000000);
    void* got = mmap(want, 0x900000, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    std::fputs(got == want ? "[preload] took video memory\n" : "[preload] video memory was already held\n", stderr);
}
)";

TEST(ProgramReservation, ComesBeforeTheInitialisersOfPreloadedLibraries) {
    TempDir dir;
    dir.write("take.cpp", kTakeVideoMemory);
    VornaxRunOptions compile;
    // The same runner starts the compiler here instead of the program.
    compile.program = build_paths::cxx_compiler;
    compile.copy_binary = false;
    compile.folder = dir.path();
    // LD_PRELOAD needs a shared object, hence -shared with position-independent code.
    compile.args = {"-shared", "-fPIC", dir.file("take.cpp"), "-o", dir.file("libtake.so")};
    VornaxRun built = run_vornax(compile);
    ASSERT_EQ(built.exit_code, 0) << built.err;

    // A sanitizer runtime insists on being first in the list of libraries;
    // the preloaded one is put ahead of it on purpose here.
    VornaxRun run = run_with(dir, {{"LD_PRELOAD", dir.file("libtake.so")},
                                   {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
    // MAP_FIXED_NOREPLACE refuses to map over an existing mapping. The library prints this line
    // for every failed mmap, though, so the next check is needed as well: one attempt with nothing
    // lost shows that the program itself held the range.
    EXPECT_NE(run.err.find("[preload] video memory was already held\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("[io] fixed ranges: stage 1, 1 attempt(s), lost 00\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("io_init failed"), std::string::npos) << run.err;
}

}  // namespace
