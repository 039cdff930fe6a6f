// The performance log: its name beside the play log, its switches, and the
// records a run of frames leaves (header, boot, samples every 5 seconds, then
// the cap or the end).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "diag/perf/perflog.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "tests/support/run_vornax.h"
#include "tests/support/thread_child.h"

namespace {

// Runs `body` in a child whose current folder is `dir`.
ChildRun in_folder(const TempDir& dir, const ChildEnv& env, void (*body)()) {
    const std::string folder = dir.path();
    // Nothing comes back through the record: a test judges the child by its exit code, its stderr
    // and the files it leaves in `dir`. `body` is a plain function pointer and can capture
    // nothing, so its inputs are the environment and the globals of this file.
    int unused = 0;
    return run_in_child(env, unused, [&](int&) {
        set_current_dir(folder);
        body();
    });
}

// Splits at newlines. A closing newline adds no empty last line, so the sizes checked below are
// record counts. A last line without one is kept: for "a\nb" the second find fails, and substr
// clamps the huge length to the "b" that is left.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        out.push_back(text.substr(at, end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return out;
}

TEST(Perflog, ItsNameFollowsThePlayLogAndAnEarlyExitLeavesAnEmptyFile) {
    TempDir dir;
    const ChildRun run = in_folder(dir, {}, [] { playlog_open("playlog/play_20261215_101010.log"); });
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // Comparing the whole listing also shows that opening the log creates no play log:
    // `playlog_open` only takes its name from the path, turning `play_X.log` into `perf-X.jsonl`.
    EXPECT_EQ(list_files(dir.file("playlog")), std::vector<std::string>{"perf-20261215_101010.jsonl"});
    EXPECT_EQ(dir.read("playlog/perf-20261215_101010.jsonl"), "") << "no frame, no header and no end record";
}

TEST(Perflog, SwitchesDecideWhetherThereIsALog) {
    struct Case {
        const char* name;
        ChildEnv env;
        bool with_play_log;
        std::size_t files;
    };
    const Case cases[] = {
        {"off even when forced", {{"VORNAX_NO_PERFLOG", "1"}, {"VORNAX_PERFLOG_FORCE", "1"}}, true, 0},
        {"no play log", {}, false, 0},
        {"no play log, forced", {{"VORNAX_PERFLOG_FORCE", "1"}}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The unary plus turns each lambda into a plain function pointer. Two lambdas have two
        // unrelated types, and the conditional operator would find no common one.
        in_folder(dir, c.env, c.with_play_log ? +[] { playlog_open("playlog/play_x.log"); } : +[] { playlog_open(nullptr); });
        EXPECT_EQ(list_files(dir.path()).size(), c.files);
    }
}

TEST(Perflog, ASecondForcedLogInTheSameSecondGetsTheProcessId) {
    TempDir dir;
    // The names of this second and the next 60 are taken already (a loaded
    // machine may start the child late).
    const std::time_t now = std::time(nullptr);
    for (int ahead = 0; ahead <= 60; ++ahead) {
        const std::time_t when = now + ahead;
        // Local time, as the log's own names use it; with UTC names the child's name would be free
        // wherever the zone differs, and no process id would be added.
        std::tm t{};
        localtime_r(&when, &t);
        char name[64];
        std::snprintf(name, sizeof name, "playlog/perf-%04d%02d%02d_%02d%02d%02d.jsonl", t.tm_year + 1900, t.tm_mon + 1,
                      t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
        dir.write(name, "");
    }
    in_folder(dir, {{"VORNAX_PERFLOG_FORCE", "1"}}, [] { playlog_open(nullptr); });
    std::size_t with_pid = 0;
    // A taken name such as perf-20261215_101010.jsonl holds one underscore; the process id brings
    // a second. Counting underscores thus finds the child's file among the 61 written above.
    for (const std::string& name : list_files(dir.file("playlog")))
        if (std::count(name.begin(), name.end(), '_') == 2) ++with_pid;
    EXPECT_EQ(with_pid, 1u) << list_files(dir.file("playlog")).size();
}

// Starts at 1000 rather than 0, while the records count `t` from the start of the run: the boot
// record expected at 0.5 is written when this clock stands at 1500.
double g_fake_ms = 1000;
double fake_clock() { return g_fake_ms; }

PerflogFrameSample frame(double ms, int level) {
    PerflogFrameSample s{};
    s.frame_ms = ms;
    s.input_ms = 1;
    s.fps = 60;
    s.tick_rate = 60;
    s.level = level;
    // -1 stands for a figure not gathered in this frame. The real figures are filled in only when
    // the log says that detail is due, so the 1368 by 768 window expected in the header and the
    // sample shows that the log asked for detail in time.
    s.tris = s.actors = s.window_w = s.window_h = -1;
    s.detail = playlog_detail_due();
    if (s.detail) {
        s.tris = 1200;
        s.actors = 40;
        s.mem_kb = 5000;
        s.window_w = 1368;
        s.window_h = 768;
    }
    return s;
}

// Frames of 10 ms for `seconds` of the fake clock.
void run_frames(double seconds, int level) {
    // The clock moves on after the frame is handed over, so 0.5 seconds from 1000 gives 50 frames,
    // at 1000 to 1490, and leaves the clock at 1500 for the next call. Steps of 10 are exact in a
    // double, so long runs gather no rounding error.
    for (double until = g_fake_ms + seconds * 1000; g_fake_ms < until; g_fake_ms += 10) {
        const PerflogFrameSample s = frame(10, level);
        playlog_frame(&s);
    }
}

TEST(Perflog, ARunLeavesHeaderBootSamplesAndTheCap) {
    TempDir dir;
    const ChildRun run = in_folder(dir, {{"VORNAX_PERFLOG_CAP_SECONDS", "12"}}, [] {
        playlog_clock_set(fake_clock);
        playlog_open("playlog/play_run.log");
        run_frames(0.5, -1);  // the boot, before the level
        run_frames(30, 4);
        std::exit(0);
    });
    EXPECT_NE(run.err.find("[perflog] header written, hardware query "), std::string::npos) << run.err;
    const std::vector<std::string> lines = lines_of(dir.read("playlog/perf-run.jsonl"));
    // Header, boot, samples at 5 and 10, then the cap. The frames go on to 30.5 seconds and the
    // process exits normally, yet neither adds a record once the cap is written.
    ASSERT_EQ(lines.size(), 5u) << dir.read("playlog/perf-run.jsonl");
    // `rfind` with position 0 tests for a prefix. The game version is spelled out here, so this
    // line has to change along with it; the session id is the "run" of play_run.log.
    EXPECT_EQ(lines[0].rfind("{\"type\":\"header\",\"gameVersion\":\"0.5.4\",\"sessionId\":\"run\",\"cpuName\":\"", 0), 0u)
        << lines[0];
    EXPECT_NE(lines[0].find(",\"windowW\":1368,\"windowH\":768,\"resolutionScale\":"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(",\"bootMs\":"), std::string::npos);
    // The system's version as major.minor.build (this kernel's release has that form).
    EXPECT_TRUE(std::regex_search(lines[0], std::regex(",\"osVersion\":\"[0-9]+\\.[0-9]+\\.[0-9]+\",")))
        << lines[0];
    EXPECT_EQ(lines[1].rfind("{\"type\":\"boot\",\"t\":0.5,\"level\":4,\"bootMs\":", 0), 0u) << lines[1];
    // The fps is the figure the frame sample carried, not one worked out from the frame times:
    // frames of 10 ms would give 100, not 60.
    EXPECT_EQ(lines[2].rfind("{\"type\":\"sample\",\"t\":5.0,\"level\":4,\"fps\":60.0,\"tickRate\":60.0,\"frameMs\":10.0,"
                             "\"frameMsP95\":10.0,\"frameMsMax\":10.0,\"inputMs\":1.0,",
                             0),
              0u)
        << lines[2];
    EXPECT_NE(lines[2].find(",\"tris\":1200,\"actors\":40,\"memKb\":5000,\"windowW\":1368,\"windowH\":768}"),
              std::string::npos)
        << lines[2];
    EXPECT_EQ(lines[3].rfind("{\"type\":\"sample\",\"t\":10.0,", 0), 0u) << lines[3];
    // The cap is set to 12 seconds but takes effect at the next 5-second step, where it stands in
    // place of the sample due at 15.
    EXPECT_EQ(lines[4], "{\"type\":\"cap\",\"t\":15.0,\"reason\":\"cap\"}");
}

// The number after `"key":` in a record line; -2 when the key is missing.
double field(const std::string& line, const std::string& key) {
    const std::size_t at = line.find("\"" + key + "\":");
    // `at` is the opening quote, so the key's length plus 3 skips both quotes and the colon;
    // `atof` then stops at the comma or brace after the number. No boot time is negative, so -2
    // can't pass for one.
    return at == std::string::npos ? -2 : std::atof(line.c_str() + at + key.size() + 3);
}

bool g_second_in_front_end = false;

// A second of the process's life before its first frame, spent in the host
// menu or in the boot itself: only the boot's counts in the boot times.
TEST(Perflog, TheBootTimesLeaveOutTheTimeTheHostMenuHeldTheProcess) {
    struct Case {
        const char* what;
        bool in_front_end;
    };
    for (const Case& c : {Case{"the second in the host menu", true}, Case{"the second in the boot", false}}) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // Set before the child starts, since the child's body reads it and can't capture `c`.
        g_second_in_front_end = c.in_front_end;
        in_folder(dir, {}, [] {
            playlog_open("playlog/play_boot.log");
            if (g_second_in_front_end) playlog_front_end_begins();
            // A real second: the fake clock is not set yet, and it would not show this time
            // anyway. `sleep_for` waits at least as long as asked, which makes the lower bound of
            // 1000 ms below firm.
            std::this_thread::sleep_for(std::chrono::seconds(1));
            if (g_second_in_front_end) playlog_front_end_ends();
            playlog_clock_set(fake_clock);
            run_frames(0.5, -1);
            run_frames(1, 4);
            std::exit(0);
        });
        const std::vector<std::string> lines = lines_of(dir.read("playlog/perf-boot.jsonl"));
        ASSERT_GE(lines.size(), 2u) << dir.read("playlog/perf-boot.jsonl");
        const double header_boot = field(lines[0], "bootMs"), boot = field(lines[1], "bootMs"),
                     level_boot = field(lines[1], "levelBootMs");
        // The header and the boot record must give the same boot time, whichever way the second
        // was spent.
        EXPECT_EQ(header_boot, boot) << lines[0];
        if (c.in_front_end) {
            EXPECT_GE(boot, 0.0) << lines[1];
            EXPECT_LT(boot, 1000.0) << lines[1];
            EXPECT_LT(level_boot, 1000.0) << lines[1];
        } else {
            EXPECT_GE(boot, 1000.0) << lines[1];
            EXPECT_GE(level_boot, boot) << lines[1];
        }
    }
}

TEST(Perflog, ANormalExitEndsTheLogWithTheEndRecord) {
    TempDir dir;
    in_folder(dir, {}, [] {
        playlog_clock_set(fake_clock);
        playlog_open("playlog/play_end.log");
        run_frames(7, 2);
        std::exit(0);
    });
    const std::vector<std::string> lines = lines_of(dir.read("playlog/perf-end.jsonl"));
    // Seven seconds leave the header, the boot record, one sample at 5 and the end record. The
    // level is set from the first frame here, and the boot record is still written.
    ASSERT_EQ(lines.size(), 4u) << dir.read("playlog/perf-end.jsonl");
    EXPECT_EQ(lines[3].rfind("{\"type\":\"end\",\"t\":7.0", 0), 0u) << lines[3];
    EXPECT_NE(lines[3].find(",\"reason\":\"exit\"}"), std::string::npos);
}

TEST(Perflog, FieldsAreEscapedAndOutOfRangeNumbersWrittenAsZero) {
    TempDir dir;
    const std::string path = dir.file("fields.txt");
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // Quotes and backslashes are escaped; the two bytes of the UTF-8 letter and the tab each
    // become a question mark, hence three of them.
    playlog_put_string(f, "cpu", "Brand \"X\" \\ caf\xc3\xa9\t");
    playlog_put_string(f, "none", nullptr);
    // 1.25 is exact in binary and so a tie at one decimal, which rounds to the even digit: 1.2,
    // not 1.3.
    playlog_put_number(f, "a", 1.25);
    playlog_put_number(f, "b", 2e12);
    // The product overflows to minus infinity, which JSON can't express.
    playlog_put_number(f, "c", -1e300 * 1e300);
    std::fclose(f);
    EXPECT_EQ(dir.read("fields.txt"), ",\"cpu\":\"Brand \\\"X\\\" \\\\ caf???\",\"none\":\"\",\"a\":1.2,\"b\":0.0,\"c\":0.0");
}

}  // namespace

namespace {

// The program keeps the log beside its play log, under the asset root; a run
// that ends before its first frame leaves it empty.
TEST(Perflog, TheProgramKeepsTheLogBesideThePlayLog) {
    TempDir program, root;
    VornaxRunOptions o;
    o.folder = program.path();
    o.env["VORNAX_ASSET_ROOT"] = root.path();
    const VornaxRun run = run_vornax(o);
    EXPECT_EQ(run.exit_code, 2) << run.err;
    std::string play, perf;
    for (const std::string& f : list_files(root.file("playlog"))) {
        if (f.rfind("play_", 0) == 0) play = f;
        if (f.rfind("perf-", 0) == 0) perf = f;
    }
    // Must stop the test here: with an empty name, the `substr` below would start past the end and
    // throw.
    ASSERT_FALSE(play.empty());
    // Drops the 5 characters of "play_" and the 4 of ".log", 9 in all: play_20261215_101010.log
    // has 24 and leaves the 15 of 20261215_101010.
    EXPECT_EQ(perf, "perf-" + play.substr(5, play.size() - 9) + ".jsonl");
    EXPECT_EQ(root.read("playlog/" + perf), "");
}

}  // namespace

namespace {

TEST(Perflog, TheGpuFactsComeFromTheFirstCardWithAPciIdentity) {
    struct Card {
        const char* vendor;  // null: no file
        const char* device;
        const char* vram;
    };
    struct Case {
        const char* what;
        Card cards[2];
        unsigned vendor, device;
        // The memory file counts bytes and the result is in units of 1048576: 17163091968 gives
        // 16368. An empty `{}` card has null pointers and so no identity files.
        long long vram_mb;
    } cases[] = {
        {"one card with its video memory", {{"0x1002\n", "0x73bf\n", "17163091968\n"}, {}}, 0x1002, 0x73bf, 16368},
        {"without a memory figure", {{"0x10de\n", "0x2684\n", nullptr}, {}}, 0x10de, 0x2684, 0},
        {"the first card has no PCI identity", {{nullptr, nullptr, nullptr}, {"0x8086\n", "0x46a6\n", nullptr}}, 0x8086,
         0x46a6, 0},
        {"a damaged identity is passed over", {{"vendor\n", "0x1\n", nullptr}, {"0x8086\n", "0x9a49\n", nullptr}}, 0x8086,
         0x9a49, 0},
        {"no card at all", {{}, {}}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        for (int k = 0; k < 2; ++k) {
            const std::string at = "card" + std::to_string(k) + "/device/";
            // Written for both cards in every case, so a card without identity is still a folder
            // to be looked into and passed over, not an absent one.
            dir.write(at + "uevent", "DRIVER=test\n");
            if (c.cards[k].vendor) dir.write(at + "vendor", c.cards[k].vendor);
            if (c.cards[k].device) dir.write(at + "device", c.cards[k].device);
            if (c.cards[k].vram) dir.write(at + "mem_info_vram_total", c.cards[k].vram);
        }
        PerflogHardware hw{};
        playlog_query_gpu(hw, dir.path().c_str());
        EXPECT_EQ(hw.gpu_vendor, c.vendor) << c.what;
        EXPECT_EQ(hw.gpu_device, c.device) << c.what;
        EXPECT_EQ(hw.gpu_vram_mb, c.vram_mb) << c.what;
        // The driver stays empty although the uevent file names one: this query does not take it
        // from there.
        EXPECT_STREQ(hw.gpu_driver, "") << c.what;
    }
}

}  // namespace
