// The performance trace: the stage stopwatch and frame records, the exit
// writer's table and summary, and the sampler, whose samples name the function
// the main thread is busy in.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "diag/faults/report_text.h"
#include "diag/perf/perf_trace.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "tests/support/build_paths.h"
#include "tests/support/run_vornax.h"
#include "tests/support/synthetic_set.h"
#include "tests/support/thread_child.h"

namespace {

std::vector<std::vector<std::string>> tsv_rows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> cells;
        std::istringstream fields(line);
        std::string cell;
        while (std::getline(fields, cell, '\t')) cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

void spin_ms(unsigned ms) {
    const std::uint64_t until = monotonic_ns() + std::uint64_t{ms} * 1000000u;
    while (monotonic_ns() < until) {
    }
}

TEST(PerfTrace, OffUnlessTheLevelIsAPositiveNumber) {
    for (const char* value : {"0", "-3", "text"}) {
        SCOPED_TRACE(value);
        TempDir dir;
        const std::string folder = dir.path();
        int unused = 0;
        const ChildRun run = run_in_child({{"VORNAX_PERF_TRACE", value}}, unused, [&](int&) {
            set_current_dir(folder);
            perf_trace_arm();
            perf_frame_begin(0, 1);
            perf_stage_mark(2);
            perf_frames_write();
        });
        EXPECT_EQ(run.err.find("[perf]"), std::string::npos) << run.err;
        EXPECT_TRUE(list_files(folder).empty());
    }
}

TEST(PerfTrace, FramesAreChargedToTheirStagesAndSummarised) {
    TempDir dir;
    const std::string folder = dir.path();
    int unused = 0;
    const ChildRun run = run_in_child({{"VORNAX_PERF_TRACE", "1"}}, unused, [&](int&) {
        set_current_dir(folder);
        perf_trace_arm();
        spin_ms(5);  // start-up: charged to "boot" but never recorded
        for (int frame = 0; frame < 3; ++frame) {
            perf_frame_begin(0, 7);
            perf_stage_mark(2);
            spin_ms(4);
            perf_stage_mark(13);
            perf_stage_push(10);  // a hand-off made from inside the pacer
            perf_stage_pop();
            spin_ms(2);
        }
        perf_frame_begin(1, ~3);  // one scene frame
        perf_stage_mark(17);
        spin_ms(1);
        perf_frames_write();
    });
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.err.find("[perf] VORNAX_PERF_TRACE=1 armed (stage timers)\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("first level frame"), std::string::npos);
    EXPECT_NE(run.err.find("first scene frame"), std::string::npos);
    EXPECT_NE(run.err.find("[perf] 4 frames; stage  median  p95  mean (ms)\n"), std::string::npos) << run.err;
    for (const char* stage : {"WALL", "rom_frame", "pace", "scene_tick"})
        EXPECT_NE(run.err.find(std::string("[perf]   ") + stage), std::string::npos) << stage << run.err;
    // Never charged: left out of the summary, kept as columns.
    EXPECT_EQ(run.err.find("[perf]   camera"), std::string::npos) << run.err;

    const auto rows = tsv_rows(dir.read("perf_frames.tsv"));
    ASSERT_EQ(rows.size(), 5u);
    ASSERT_EQ(rows[0].size(), 4u + kPerfStages);
    EXPECT_EQ(rows[0][3], "wall");
    EXPECT_EQ(rows[0][4 + 13], "pace");
    for (std::size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 4u + kPerfStages);
        EXPECT_EQ(rows[i][0], std::to_string(i - 1));
    }
    EXPECT_EQ(rows[1][1], "0");
    EXPECT_EQ(rows[1][2], "7");
    EXPECT_GE(std::stod(rows[1][4 + 2]), 3.5);  // rom_frame
    EXPECT_GE(std::stod(rows[1][4 + 13]), 1.5);  // pace, after the hand-off
    EXPECT_EQ(std::stod(rows[1][4 + 4]), 0.0);  // camera
    EXPECT_EQ(rows[4][1], "1");
    EXPECT_EQ(rows[4][2], "-4");
    EXPECT_GE(std::stod(rows[4][4 + 17]), 0.5);
    EXPECT_GE(std::stod(rows[1][3]), 5.5);  // the whole frame
}

// Busy until the sampler has taken `samples` more samples (at most 20 s): the
// count, not the time, decides, so a loaded machine gives the same picture.
__attribute__((noinline)) void busy_function(long samples) {
    const long until = perf_samples_taken() + samples;
    const std::uint64_t deadline = monotonic_ns() + 20000000000ull;
    volatile unsigned long x = 0;
    while (perf_samples_taken() < until && monotonic_ns() < deadline)
        for (int i = 0; i < 1000; ++i) x = x + 1;
}

// The functions addr2line names for a list of addresses, one per address.
std::vector<std::string> resolve_all(const std::vector<std::uint64_t>& addresses) {
    std::string command = "addr2line -f -C -e /proc/" + std::to_string(getpid()) + "/exe";
    for (std::uint64_t a : addresses) {
        char hex[24];
        std::snprintf(hex, sizeof hex, " 0x%llx", static_cast<unsigned long long>(a));
        command += hex;
    }
    std::vector<std::string> out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char line[4096];
        for (int i = 0; std::fgets(line, sizeof line, p); ++i)
            if (i % 2 == 0) out.push_back(line);  // function lines; the file lines between
        pclose(p);
    }
    return out;
}

TEST(PerfSampler, SamplesNameTheFunctionTheMainThreadIsBusyIn) {
    TempDir dir;
    const std::string folder = dir.path();
    int unused = 0;
    const ChildRun run = run_in_child({{"VORNAX_PERF_TRACE", "2"}}, unused, [&](int&) {
        set_current_dir(folder);
        perf_trace_arm();
        perf_frame_begin(0, 1);
        perf_stage_mark(6);
        busy_function(150);
        perf_stage_mark(7);
        perf_frames_write();
    });
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.err.find("armed (stage timers + 1 ms sampler)"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("[perf] sampler: "), std::string::npos) << run.err;

    const std::string bytes = dir.read("perf_samples.bin");
    ASSERT_EQ(bytes.size() % sizeof(PerfSample), 0u);
    const std::size_t n = bytes.size() / sizeof(PerfSample);
    EXPECT_GE(n, 150u);
    std::vector<PerfSample> samples(n);
    std::memcpy(samples.data(), bytes.data(), bytes.size());
    // The samples of the busy stage: the counter lies in the busy function
    // itself or, while it reads the clock in the C library, the function is the
    // first caller found (a return address, so the byte before it is in the
    // calling function).
    std::vector<std::uint64_t> where;
    for (const PerfSample& s : samples) {
        if (s.stage != 6) continue;
        where.push_back(s.pc);
        where.push_back(s.callers[0] ? s.callers[0] - 1 : s.pc);
    }
    const std::size_t in_stage = where.size() / 2;
    EXPECT_GE(in_stage, 150u);
    const std::vector<std::string> names = resolve_all(where);
    ASSERT_EQ(names.size(), where.size());
    std::size_t busy = 0;
    for (std::size_t i = 0; i < names.size(); i += 2)
        if (names[i].find("busy_function") != std::string::npos || names[i + 1].find("busy_function") != std::string::npos)
            ++busy;
    EXPECT_GE(busy * 10, in_stage * 8) << busy << " of " << in_stage << " samples in the busy stage";
    EXPECT_EQ(dir.read("perf_threads.tsv").rfind("index\ttid\tmain\n0\t", 0), 0u);
    EXPECT_NE(dir.read("perf_modules.tsv").find("\t"), std::string::npos);
}

// A cartridge with one empty root folder and no files, besides the synthetic
// game data: the program runs its empty frame loop headless.
void write_game_data(const TempDir& dir) {
    const SyntheticSet& set = synthetic_set();
    dir.write("build/assets/files.tsv", "file_id\thex_id\tpath\tkind\tsize\n");
    dir.write("build/assets/handles.tsv", "handle\thex_handle\tfile_id\thex_file_id\tpath\tkind\tsize\n");
    dir.write("build/assets/orvelfs.tsv",
              "key\tvalue\nfnt_offset\t16384\nfnt_size\t9\nfat_offset\t16400\nfat_size\t8\n"
              "ovt9_offset\t16416\novt9_size\t32\novt7_offset\t0\novt7_size\t0\n");
    dir.write("build/assets/orvelfs_fnt.bin", std::string("\x08\0\0\0\0\0\x01\0\0", 9));
    dir.write("build/assets/orvelfs_fat.bin", std::string(8, '\0'));
    dir.write("build/assets/orvelfs_ovt9.bin", std::string(32, '\0'));
    dir.write("extracted/qvd/files/data/sound_data.sdat", "-");
    dir.write("build/assets/romdata.bin", std::string(set.blob.begin(), set.blob.end()));
    dir.write("build/assets/romdata.manifest", set.manifest);
}

TEST(PerfTrace, AHeadlessRunWritesOneRowPerFrameAndTheSummary) {
    TempDir dir;
    write_game_data(dir);
    VornaxRunOptions o;
    o.program = build_paths::synthetic_program;
    o.folder = dir.path();
    o.env["VORNAX_ASSET_ROOT"] = dir.path();
    o.env["VORNAX_NO_PLAYLOG"] = "1";
    o.env["VORNAX_SCENE_FRAMES"] = "12";
    o.env["VORNAX_PERF_TRACE"] = "1";
    o.timeout_seconds = 30;
    const VornaxRun run = run_vornax(o);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const auto rows = tsv_rows(dir.read("perf_frames.tsv"));
    ASSERT_EQ(rows.size(), 13u) << dir.read("perf_frames.tsv");
    for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i][1], "0");
    EXPECT_NE(run.err.find("[perf] 12 frames; stage  median  p95  mean (ms)\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("[perf]   WALL "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("[perf]   pace "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("first level frame"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(" exit "), std::string::npos) << run.err;
}

}  // namespace
