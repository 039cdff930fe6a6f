// The program built from the synthetic tables loads its data and, with no game
// code to boot, a headless run with a frame budget runs the empty frame loop for
// exactly that many frames and ends with exit code 0; a budget that is not a
// positive number is refused rather than run forever.
#include <gtest/gtest.h>

#include <map>
#include <cstdio>
#include <string>

#include "tests/support/synthetic_set.h"
#include "tests/support/run_vornax.h"
#include "tests/support/build_paths.h"

namespace {

// A cartridge with one empty root folder and no files, besides the synthetic
// game data.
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

VornaxRun headless_run(const TempDir& dir, const char* frames,
                       const std::map<std::string, std::string>& more = {}) {
    VornaxRunOptions o;
    o.program = build_paths::synthetic_program;
    o.folder = dir.path();
    o.env["VORNAX_ASSET_ROOT"] = dir.path();
    o.env["VORNAX_NO_PLAYLOG"] = "1";
    o.env["VORNAX_TRACE_PACE"] = "2";
    if (frames) o.env["VORNAX_SCENE_FRAMES"] = frames;
    for (const auto& [name, value] : more) o.env[name] = value;
    o.timeout_seconds = 30;
    return run_vornax(o);
}

int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The budget is the number of passes the loop makes: the loop census at exit
// counts the key reads of the input phase, the frame-foot sleeps and the frames
// of the game's frame account, and every pass is paced.
TEST(HeadlessRun, TheEmptyLoopRunsItsBudgetAndExitsCleanly) {
    for (int frames : {1, 5, 12}) {
        TempDir dir;
        write_game_data(dir);
        VornaxRun run = headless_run(dir, std::to_string(frames).c_str());
        EXPECT_FALSE(run.timed_out) << frames;
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_NE(run.err.find("[romdata] loaded "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("[r3d] the host frame pump is installed"), std::string::npos) << run.err;
        const std::string n = std::to_string(frames);
        EXPECT_NE(run.err.find("[loopin2] level loop: phase 0x17 func_02023498 " + n + " call(s), phase 7 func_0201a4bc " +
                               n + " call(s), " + n + " frame(s) of the ROM's phase-6 account"),
                  std::string::npos)
            << run.err;
        EXPECT_GE(count_of(run.err, "[pace] div="), frames) << run.err;
        EXPECT_NE(run.err.find("[det4] hblank:"), std::string::npos) << run.err;
    }
}

// A budget that is not a positive number would be no budget at all, and a
// headless run without one has no window and no way to end: it is reported and
// ignored, and with no game to boot the run stops where it would without it.
TEST(HeadlessRun, ABudgetThatIsNotAPositiveNumberIsReportedAndIgnored) {
    for (const char* value : {"0", "", "ten", "-4"}) {
        TempDir dir;
        write_game_data(dir);
        VornaxRun run = headless_run(dir, value);
        EXPECT_FALSE(run.timed_out) << "VORNAX_SCENE_FRAMES=\"" << value << "\" ran on";
        EXPECT_EQ(run.exit_code, 2) << value << "\n" << run.err;
        EXPECT_NE(run.err.find(std::string("[scene] VORNAX_SCENE_FRAMES=\"") + value +
                               "\" is not a positive number of frames; it is ignored"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.err.find("[pace] div="), std::string::npos) << value << ": no frame ran";
        EXPECT_NE(run.err.find("[boot] the game's heaps are not built into this program yet"), std::string::npos)
            << run.err;
    }
}

// At exit the reports registered while the run went (the loop census) come
// first, then those of the static initialisers from the last registered to the
// first: the thread statistics, then the widen probe report; each once.
TEST(HeadlessRun, TheExitReportsComeInTheTeardownOrder) {
    TempDir dir;
    write_game_data(dir);
    VornaxRun run = headless_run(dir, "3", {{"VORNAX_THREAD_TRACE", "1"}, {"VORNAX_WIDEN_PROBE", "1"}});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const std::size_t census = run.err.find("[loopin2] level loop:");
    const std::size_t stats = run.err.find("EXIT-STATS");
    const std::size_t widen = run.err.find("[widen] total calls 0, scene frames declined 0\n");
    ASSERT_NE(census, std::string::npos) << run.err;
    ASSERT_NE(stats, std::string::npos) << run.err;
    ASSERT_NE(widen, std::string::npos) << run.err;
    EXPECT_LT(census, stats);
    EXPECT_LT(stats, widen);
    EXPECT_EQ(count_of(run.err, "EXIT-STATS"), 1);
    EXPECT_EQ(count_of(run.err, "[widen]"), 1);
}

// One line under its switch, with the game's low stack among the blocks.
TEST(HeadlessRun, TheLowMemoryReportShowsTheWindowInUse) {
    for (bool on : {true, false}) {
        TempDir dir;
        write_game_data(dir);
        VornaxRunOptions o;
        o.program = build_paths::synthetic_program;
        o.folder = dir.path();
        o.env["VORNAX_ASSET_ROOT"] = dir.path();
        o.env["VORNAX_NO_PLAYLOG"] = "1";
        o.env["VORNAX_SCENE_FRAMES"] = "2";
        if (on) o.env["VORNAX_LOW_MEMORY_REPORT"] = "1";
        VornaxRun run = run_vornax(o);
        EXPECT_EQ(run.exit_code, 0) << run.err;
        const std::size_t at = run.err.find("[lowmem] 32-bit window 40000000..80000000: ");
        if (!on) {
            EXPECT_EQ(at, std::string::npos) << run.err;
            continue;
        }
        ASSERT_NE(at, std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("[lowmem]", at + 1), std::string::npos) << "one line";
        unsigned long long mapped = 0, window = 0, arena = 0, handed = 0, blocks = 0, largest = 0;
        ASSERT_EQ(std::sscanf(run.err.c_str() + at,
                              "[lowmem] 32-bit window 40000000..80000000: %llu KiB of %llu KiB mapped, %llu KiB of them "
                              "by the low arena (%llu KiB handed out in %llu block(s), the largest request %llu KiB)",
                              &mapped, &window, &arena, &handed, &blocks, &largest),
                  6)
            << run.err.substr(at);
        EXPECT_EQ(window, 1048576u);
        EXPECT_GE(largest, 65536u) << "the game's 64 MiB low stack";
        EXPECT_GE(handed, largest);
        EXPECT_GE(arena, handed);
        EXPECT_GE(mapped, arena);
        EXPECT_GE(blocks, 1u);
    }
}

TEST(HeadlessRun, WithoutABudgetTheRunStopsWhereNoGameCanBoot) {
    TempDir dir;
    write_game_data(dir);
    VornaxRunOptions o;
    o.program = build_paths::synthetic_program;
    o.folder = dir.path();
    o.env["VORNAX_ASSET_ROOT"] = dir.path();
    o.env["VORNAX_NO_PLAYLOG"] = "1";
    VornaxRun run = run_vornax(o);
    EXPECT_EQ(run.exit_code, 2) << run.err;
    EXPECT_NE(run.err.find("[boot] the game's heaps are not built into this program yet"), std::string::npos)
        << run.err;
}

}  // namespace
