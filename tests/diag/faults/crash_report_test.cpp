// The crash reports of child runs that fault on purpose: `crash.txt` in the
// program folder, the dump in the crash folder and the FAULT block on standard
// error, with offsets that addr2line resolves to the faulting function.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <atomic>
#include <functional>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "diag/faults/crash_folder.h"
#include "diag/faults/crash_report.h"
#include "diag/faults/fault_hooks.h"
#include "diag/faults/report_text.h"
#include "diag/faults/silent_exit.h"
#include "platform/fiber.h"
#include "platform/paths.h"
#include "tests/support/build_paths.h"
#include "tests/support/run_vornax.h"
#include "tests/support/thread_child.h"

namespace {

__attribute__((noinline)) void null_write() {
    volatile int* p = nullptr;
    *p = 1;
}

__attribute__((noinline)) void illegal_instruction() { __builtin_trap(); }

__attribute__((noinline)) int overflow_descend(int depth) {
    if (depth < 0) return 0;  // never: the depth only grows
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    return overflow_descend(depth + 1) + frame[0];
}

void overflow_fiber(void*) { overflow_descend(0); }
__attribute__((noinline)) void fiber_overflow() {
    fiber_from_thread();
    Fiber* fiber = fiber_create(64 * 1024, overflow_fiber, nullptr);
    fiber_switch(fiber);
}

__attribute__((noinline)) void abort_now() { std::abort(); }

// Runs `body` in a child with the crash reports pointed at folders of `dir`.
ChildRun fault_in_child(const TempDir& dir, void (*body)(), ChildEnv env = {}) {
    env["TMPDIR"] = dir.file("tmp");
    mkdir(dir.file("tmp").c_str(), 0700);
    mkdir(dir.file("prog").c_str(), 0700);
    int unused = 0;
    const std::string prog = dir.file("prog");
    return run_in_child(env, unused, [&](int&) {
        crash_program_folder_set(prog.c_str());
        fault_hooks_install();
        body();
    });
}

std::vector<std::string> dumps_in(const TempDir& dir) {
    std::vector<std::string> out;
    for (const std::string& name : list_files(dir.file("tmp/vornax-crashes")))
        if (name.rfind("crash-", 0) == 0) out.push_back(dir.file("tmp/vornax-crashes/" + name));
    return out;
}

std::string read_all(const std::string& path) {
    std::string text;
    read_text_file(path, text);
    return text;
}

// The value after `label` on its line, or empty.
std::string line_value(const std::string& text, const std::string& label) {
    const std::size_t at = text.find(label);
    if (at == std::string::npos) return {};
    const std::size_t from = at + label.size();
    return text.substr(from, text.find_first_of("\r\n", from) - from);
}

// The function addr2line names for an offset from the program's load base.
std::string resolve(std::uint64_t base, const std::string& offset_hex) {
    const std::uint64_t address = base + std::stoull(offset_hex, nullptr, 16);
    char command[512];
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

// What a shell command prints on its standard output.
std::string run_command(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, p)) out += line;
        pclose(p);
    }
    return out;
}

// The build's revision names a commit of the source folder it was built from
// ("-dirty" when files differed from it), as git describe gives it.
void expect_revision(const std::string& revision) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(revision, m, std::regex(R"((?:.*-g)?([0-9a-f]{12,40})(-dirty)?)"))) << revision;
    const std::string check = "git -C '" + build_paths::source("") + "' cat-file -e " + m[1].str() + "^{commit}";
    EXPECT_EQ(std::system(check.c_str()), 0) << check;
}

struct FaultCase {
    const char* name;
    void (*body)();
    int signal;
    const char* function;     // the function the reports must name
    bool at_faulting_instruction;  // the offset line names it; else a stack word does
};

const FaultCase kCases[] = {
    {"null write", null_write, SIGSEGV, "null_write", true},
    {"illegal instruction", illegal_instruction, SIGILL, "illegal_instruction", true},
    {"stack overflow on a fiber", fiber_overflow, SIGSEGV, "overflow_descend", true},
    {"abort", abort_now, SIGABRT, "abort_now", false},
};

TEST(CrashReports, EachFaultLeavesCrashTxtTheDumpAndTheFaultBlock) {
    for (const FaultCase& c : kCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const ChildRun run = fault_in_child(dir, c.body, {{"VORNAX_COMMS_CODE", "hunter2"}, {"VORNAX_LEVEL", "5"}});
        EXPECT_EQ(run.signal, c.signal) << run.err;

        const std::string crash = read_all(dir.file("prog/crash.txt"));
        ASSERT_EQ(crash.rfind("ambrel crash\r\n", 0), 0u) << crash;
        char code[9];
        hex8_write(code, static_cast<std::uint32_t>(c.signal));
        EXPECT_EQ(line_value(crash, "code      ").substr(0, 8), std::string(code, 8));
        const std::uint64_t base = std::stoull(line_value(crash, "module    "), nullptr, 16);
        // The faulting instruction: an offset into the program, or (the abort,
        // inside the C library) the library's file and the offset in it.
        const std::string where = line_value(crash, "offset    ");
        const std::string offset = c.at_faulting_instruction ? line_value(crash, "offset    +") : std::string();
        if (c.at_faulting_instruction) {
            ASSERT_EQ(offset.size(), 8u) << crash;
        } else {
            EXPECT_TRUE(std::regex_match(where, std::regex(R"(libc\.so\.6\+0x[0-9a-f]+)"))) << crash;
        }
        EXPECT_NE(crash.find("\r\nstack (+module words)\r\n"), std::string::npos);
        EXPECT_NE(crash.find("\r\nesp[0..15]\r\n"), std::string::npos);
        EXPECT_NE(crash.find("\r\nedi-object "), std::string::npos);

        // The resolve line is a command that works as printed: for a fault at
        // an instruction of the program, its first answer is the faulting
        // function.
        const std::string command = line_value(crash, "\r\nresolve: ");
        ASSERT_EQ(command.rfind("addr2line -f -C -i -e '", 0), 0u) << crash;
        const std::string answer = run_command(command);
        EXPECT_FALSE(answer.empty()) << command;
        if (c.at_faulting_instruction) {
            EXPECT_NE(answer.substr(0, answer.find('\n')).find(c.function), std::string::npos) << command << "\n" << answer;
            EXPECT_NE(resolve(base, offset).find(c.function), std::string::npos) << resolve(base, offset);
        } else {
            // Inside the C library: the FAULT block's frames lead back to it. They
            // are return addresses, which may lie just past a call that does not
            // return: the byte before one is in the calling function.
            bool named = false;
            for (std::size_t at = run.err.find("  frame "); at != std::string::npos; at = run.err.find("  frame ", at + 1)) {
                const std::size_t colon = run.err.find(": ", at);
                if (run.err.compare(colon + 2, 3, "+0x") != 0) continue;  // a frame of another file
                char before[9];
                hex8_write(before, static_cast<std::uint32_t>(std::stoul(run.err.substr(colon + 5, 8), nullptr, 16) - 1));
                named = named || resolve(base, std::string(before, 8)).find(c.function) != std::string::npos;
            }
            EXPECT_TRUE(named) << run.err;
        }

        const std::vector<std::string> dumps = dumps_in(dir);
        ASSERT_EQ(dumps.size(), 1u);
        struct stat st{};
        ASSERT_EQ(stat(dumps[0].c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        const std::string dump = read_all(dumps[0]);
        EXPECT_EQ(dump.rfind("vornax-decomp port crash dump\r\nreason    exception\r\ngittip    ", 0), 0u) << dump;
        expect_revision(line_value(dump, "gittip    "));
        EXPECT_EQ(line_value(dump, "offset    "), where);
        EXPECT_NE(dump.find("\r\nwalker    (idle)\r\n"), std::string::npos);
        EXPECT_NE(dump.find("\r\nplayer    (none)\r\n"), std::string::npos);
        EXPECT_NE(dump.find("\r\nstack (32 module return words)\r\n"), std::string::npos);
        const std::string dump_command = line_value(dump, "\r\nresolve: ");
        ASSERT_EQ(dump_command.rfind("addr2line -f -C -i -e '", 0), 0u) << dump;
        if (c.at_faulting_instruction) {
            const std::string dump_answer = run_command(dump_command);
            EXPECT_NE(dump_answer.substr(0, dump_answer.find('\n')).find(c.function), std::string::npos)
                << dump_command << "\n" << dump_answer;
        }
        EXPECT_NE(dump.find("---- VORNAX_* env ----\r\n"), std::string::npos);
        EXPECT_NE(dump.find("\r\nVORNAX_LEVEL=5\r\n"), std::string::npos);
        // The session code stays out of a file in the shared temporary folder.
        EXPECT_NE(dump.find("\r\nVORNAX_COMMS_CODE=(left out)\r\n"), std::string::npos);
        EXPECT_EQ(dump.find("hunter2"), std::string::npos);
        EXPECT_EQ(dump.find("playlog tail"), std::string::npos);

        const std::string head = "FAULT code " + std::string(code, 8) + " at " +
                                 (c.at_faulting_instruction ? "+0x" + offset : where) + " accessing ";
        EXPECT_NE(run.err.find(head), std::string::npos) << run.err;
        // Every frame is an offset into the program or a file and the offset in
        // it (the signal's return into the C library among them), never an
        // address cut to 32 bits.
        int frames = 0, library_frames = 0;
        for (std::size_t at = run.err.find("\n  frame "); at != std::string::npos; at = run.err.find("\n  frame ", at + 1)) {
            const std::string line = run.err.substr(at + 1, run.err.find('\n', at + 1) - at - 1);
            ++frames;
            if (line.find(": libc.so.6+0x") != std::string::npos) ++library_frames;
            EXPECT_TRUE(std::regex_match(line, std::regex(R"(  frame \d+: (\+0x[0-9a-f]{8}|[^ /]+\+0x[0-9a-f]+))"))) << line;
        }
        EXPECT_GT(frames, 0) << run.err;
        EXPECT_GT(library_frames, 0) << run.err;
        EXPECT_NE(run.err.find("\n  regs eax="), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("  walker node"), std::string::npos);
    }
}

// The system call a thread of this process is in (its first number in
// /proc/self/task/<tid>/syscall), or -1.
long thread_syscall(long tid) {
    std::string text;
    if (!read_text_file("/proc/self/task/" + std::to_string(tid) + "/syscall", text) || text.empty()) return -1;
    return std::strtol(text.c_str(), nullptr, 10);
}

// While one thread writes its report, a fault on another thread waits for the
// report's end instead of ending the process under it: here the test's main
// thread holds the report, the other thread faults and is found asleep in its
// handler, and the process ends with the main thread's own code.
TEST(CrashReports, ASecondThreadThatFaultsWhileAReportIsWrittenWaits) {
    TempDir dir;
    const ChildRun run = fault_in_child(dir, [] {
        if (fault_report_claim() != FaultClaim::Report) std::_Exit(5);
        if (fault_report_claim() != FaultClaim::EndNow) std::_Exit(6);
        static std::atomic<long> tid{0};
        std::thread([] {
            tid = static_cast<long>(syscall(SYS_gettid));
            null_write();
        }).detach();
        for (int i = 0; i < 10000; ++i) {
            const long t = tid.load();
            const long call = t ? thread_syscall(t) : -1;
            if (call == SYS_clock_nanosleep || call == SYS_nanosleep) std::_Exit(7);
            usleep(1000);
        }
        std::_Exit(8);
    });
    EXPECT_EQ(run.signal, 0) << run.err;
    EXPECT_EQ(run.exit_code, 7) << "5: the first claim did not report, 6: a second claim on the reporting thread "
                                   "did not end at once, 8: the faulting thread never waited\n"
                                << run.err;
}

TEST(CrashReports, AWriteFaultShowsTheAccessLineWithTheAddressWritten) {
    TempDir dir;
    fault_in_child(dir, null_write);
    const std::string crash = read_all(dir.file("prog/crash.txt"));
    EXPECT_NE(crash.find("\r\naccess    00000001 at 00000000\r\n"), std::string::npos) << crash;
    const ChildRun again = fault_in_child(dir, illegal_instruction);
    EXPECT_EQ(read_all(dir.file("prog/crash.txt")).find("access    "), std::string::npos)
        << "an illegal instruction accesses no address";
    EXPECT_NE(again.err.find(" accessing 00000000\n"), std::string::npos) << again.err;
}

TEST(CrashFolder, PruningKeepsTheFourNewestDumps) {
    TempDir dir;
    for (int i = 0; i < 7; ++i) {
        const std::string name = "tmp/vornax-crashes/crash-2026010" + std::to_string(i + 1) + "-000000-000001.txt";
        dir.write(name, "old");
        timespec times[2] = {{1700000000 + i * 100, 0}, {1700000000 + i * 100, 0}};
        utimensat(AT_FDCWD, dir.file(name).c_str(), times, 0);
    }
    dir.write("tmp/vornax-crashes/notes.txt", "kept");
    int unused = 0;
    run_in_child({{"TMPDIR", dir.file("tmp") + "/"}}, unused, [](int&) {
        crash_reports_prepare();
        std::fputs(crash_folder_path(), stderr);
    });
    const std::vector<std::string> left = list_files(dir.file("tmp/vornax-crashes"));
    const std::vector<std::string> expected = {"crash-20260104-000000-000001.txt", "crash-20260105-000000-000001.txt",
                                               "crash-20260106-000000-000001.txt", "crash-20260107-000000-000001.txt",
                                               "notes.txt"};
    EXPECT_EQ(left, expected);
    struct stat st{};
    ASSERT_EQ(stat(dir.file("tmp/vornax-crashes").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(CrashFolder, ATrailingSeparatorIsNotDoubledAndALinkInItsPlaceIsRefused) {
    TempDir dir;
    mkdir(dir.file("tmp").c_str(), 0700);
    int unused = 0;
    ChildRun run = run_in_child({{"TMPDIR", dir.file("tmp") + "/"}}, unused, [](int&) {
        crash_reports_prepare();
        std::fputs(crash_folder_path(), stderr);
    });
    EXPECT_EQ(run.err, dir.file("tmp") + "/vornax-crashes");

    // Someone else's link where the folder should be: no dump goes through it.
    mkdir(dir.file("elsewhere").c_str(), 0700);
    mkdir(dir.file("tmp2").c_str(), 0700);
    ASSERT_EQ(symlink(dir.file("elsewhere").c_str(), dir.file("tmp2/vornax-crashes").c_str()), 0);
    run = run_in_child({{"TMPDIR", dir.file("tmp2")}}, unused, [](int&) {
        crash_reports_prepare();
        crash_dump_write(nullptr, 7, "exit");
        std::fprintf(stderr, "folder=[%s]\n", crash_folder_path());
    });
    EXPECT_NE(run.err.find("[crash] the crash folder is not a folder of this user's own"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("folder=[]"), std::string::npos) << run.err;
    EXPECT_TRUE(list_files(dir.file("elsewhere")).empty());
}

// Exits a child with `code` once the silent-exit report is installed (and,
// when `told` is not 0, that code marked as a refusal start-up told itself),
// its reports pointed at folders of `dir`.
ChildRun exit_in_child(const TempDir& dir, int code, int told = 0) {
    mkdir(dir.file("prog").c_str(), 0700);
    const std::string prog = dir.file("prog");
    int unused = 0;
    return run_in_child({{"TMPDIR", dir.file("tmp")}}, unused, [&](int&) {
        mkdir(dir.file("tmp").c_str(), 0700);
        crash_program_folder_set(prog.c_str());
        silent_exit_install();
        if (told) silent_exit_expect(told);
        std::exit(code);
    });
}

TEST(SilentExit, ANonZeroExitLeavesExitTxtAndADumpAndZeroLeavesNothing) {
    for (int code : {2, 0}) {
        SCOPED_TRACE(code);
        TempDir dir;
        const ChildRun run = exit_in_child(dir, code);
        EXPECT_EQ(run.exit_code, code);
        if (code == 0) {
            EXPECT_FALSE(dir.exists("prog/exit.txt"));
            EXPECT_TRUE(dumps_in(dir).empty());
            continue;
        }
        const std::string exit_txt = read_all(dir.file("prog/exit.txt"));
        EXPECT_EQ(exit_txt.rfind("ambrel silent exit\r\ncode      00000002\r\nmodule    ", 0), 0u) << exit_txt;
        EXPECT_NE(exit_txt.find("\r\nframe     "), std::string::npos);
        EXPECT_EQ(exit_txt.find("walker"), std::string::npos) << "no node is published";
        EXPECT_NE(exit_txt.find("\r\ncallers (+module)\r\n  "), std::string::npos);
        EXPECT_NE(exit_txt.find(" (outside module)\r\n"), std::string::npos) << "the C library's exit frames";
        // The resolve line is a command that names the program's callers of the exit.
        const std::string command = line_value(exit_txt, "\r\nresolve: ");
        ASSERT_EQ(command.rfind("addr2line -f -C -i -e '", 0), 0u) << exit_txt;
        EXPECT_NE(run_command(command).find("exit_report_write"), std::string::npos) << command;
        const std::vector<std::string> dumps = dumps_in(dir);
        ASSERT_EQ(dumps.size(), 1u);
        const std::string dump = read_all(dumps[0]);
        EXPECT_NE(dump.find("\r\nreason    exit\r\n"), std::string::npos) << dump;
        EXPECT_NE(dump.find("\r\ncode      00000002\r\n"), std::string::npos);
        EXPECT_NE(dump.find("\r\ncallers (module return words)\r\n"), std::string::npos);
    }
}

// A refusal the program told itself (start-up marks its code) is no silent
// exit: no exit.txt and no dump for that code; any other code still reports.
TEST(SilentExit, AToldRefusalLeavesNoReportAndAnotherCodeStillDoes) {
    struct Case {
        int expected;
        int code;
        bool report;
    };
    for (const Case& k : {Case{2, 2, false}, Case{2, 3, true}, Case{3, 3, false}}) {
        SCOPED_TRACE(std::to_string(k.expected) + " expected, exit " + std::to_string(k.code));
        TempDir dir;
        const ChildRun run = exit_in_child(dir, k.code, k.expected);
        EXPECT_EQ(run.exit_code, k.code);
        EXPECT_EQ(dir.exists("prog/exit.txt"), k.report);
        EXPECT_EQ(dumps_in(dir).size(), k.report ? 1u : 0u);
    }
}

TEST(ReportText, LabelsAreCutAtTheLimitAndValuesAreWrittenWhole) {
    char buffer[32];
    ReportText t(buffer, 12);
    t.put("code ").hex8(0xdeadbeef);  // the label ends at 5: the value fits whole
    EXPECT_EQ(std::string(t.data(), t.size()), "code deadbeef");
    t.put("x").hex8(1);  // past the limit: nothing more
    EXPECT_EQ(t.size(), 13u);
    ReportText w(buffer, 30);
    w.hexw(0x10000000).put(" ").hexw(0x7ffd00001234ull).put(" ").dec(-42);
    EXPECT_EQ(std::string(w.data(), w.size()), "10000000 00007ffd00001234 -42");
}

// The report lines are written from their printf forms by a writer that a
// signal handler may call; each conversion it knows, and what it does with
// one it does not or one without a value.
TEST(ReportText, FormatsWriteTheirConversionsWithoutPrintf) {
    struct Case {
        const char* name;
        std::string got;
        const char* want;
    };
    auto written = [](auto&&... args) {
        char buffer[256];
        ReportText t(buffer, sizeof buffer);
        t.format(args...);
        return std::string(t.data(), t.size());
    };
    const Case cases[] = {
        {"eight digits", written("code %08lx!", 0xc0000005u), "code c0000005!"},
        {"a wide value takes sixteen", written("esp=%08x", 0x7ffd00001234ull), "esp=00007ffd00001234"},
        {"no width, no leading zeros", written("id 0x%x", 0x15e), "id 0x15e"},
        {"a pointer as a whole word", written("node %p", 0x1000ull), "node 00001000"},
        {"two-digit index", written("stack[%02d] [%02d]", 7, 95), "stack[07] [95]"},
        {"negative decimal", written("%d %05d %4d", -42, -42, -42), "-42 -0042  -42"},
        {"unsigned and text", written("%u frames in %s", 3000000000u, "main"), "3000000000 frames in main"},
        {"percent and plus", written("100%% +1 +0x"), "100% +1 +0x"},
        {"too few values", written("a=%08x b=%08x\n", 1), "a=00000001 b=%08x\n"},
        {"unknown conversion", written("%f %d", 2), "%f 2"},
        {"a number where a text was asked", written("[%s]", 5), "[?]"},
    };
    for (const Case& k : cases) EXPECT_EQ(k.got, k.want) << k.name;
}

// A code address fills "+0x%08x": the program's offset, or the library file
// and its offset when it lies outside the program.
TEST(ReportText, ACodeAddressFillsItsFormWithTheProgramsOffsetOrItsFile) {
    report_memory_prepare();
    char buffer[256];
    ReportText in(buffer, sizeof buffer);
    const auto here = reinterpret_cast<std::uintptr_t>(&null_write);
    in.format("eip=+0x%08x.", CodeAt{here});
    char want[32];
    std::snprintf(want, sizeof want, "eip=+0x%08x.", static_cast<unsigned>(here - module_base()));
    EXPECT_EQ(std::string(in.data(), in.size()), want);
    ReportText out(buffer, sizeof buffer);
    // Looked up at run time: the program's own reference could be a stub in it.
    void* outside = dlsym(RTLD_DEFAULT, "getpid");
    ASSERT_NE(outside, nullptr);
    out.format("eip=+0x%08x.", CodeAt{reinterpret_cast<std::uintptr_t>(outside)});
    const std::string line(out.data(), out.size());
    // A shared library's name (the C library, or a sanitizer's that stands in
    // for it), then its offset: never the "+0x" of the program.
    EXPECT_TRUE(std::regex_match(line, std::regex(R"(eip=[A-Za-z0-9_.-]+\.so[0-9.]*\+0x[0-9a-f]+\.)"))) << line;
}

TEST(ReportText, UnreadableMemoryIsToldWithoutBeingRead) {
    report_memory_prepare();
    int value = 1234;
    int copy = 0;
    EXPECT_TRUE(memory_copy_checked(&copy, &value, sizeof value));
    EXPECT_EQ(copy, 1234);
    EXPECT_FALSE(memory_readable(nullptr, 4));
    EXPECT_FALSE(memory_readable(reinterpret_cast<void*>(16), 4));
    std::uint32_t word = 0;
    EXPECT_FALSE(read_u32(0, word));
    // A failed probe leaves nothing behind for the next one.
    EXPECT_TRUE(read_u32(reinterpret_cast<std::uintptr_t>(&value), word));
    EXPECT_EQ(word, 1234u);
    EXPECT_TRUE(is_code_word(reinterpret_cast<std::uintptr_t>(&null_write)));
    EXPECT_FALSE(is_code_word(reinterpret_cast<std::uintptr_t>(&value)));
}

}  // namespace
