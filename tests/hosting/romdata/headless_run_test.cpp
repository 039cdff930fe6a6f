// The program built from the synthetic tables loads its data and, with no game
// code to boot, a headless run with a frame budget runs the empty frame loop and
// ends with exit code 0 and the exit reports in their order.
#include <gtest/gtest.h>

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

TEST(HeadlessRun, TheEmptyLoopRunsItsBudgetAndExitsCleanly) {
    TempDir dir;
    write_game_data(dir);
    VornaxRunOptions o;
    o.program = build_paths::synthetic_program;
    o.folder = dir.path();
    o.env["VORNAX_ASSET_ROOT"] = dir.path();
    o.env["VORNAX_NO_PLAYLOG"] = "1";
    o.env["VORNAX_SCENE_FRAMES"] = "5";
    VornaxRun run = run_vornax(o);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.err.find("[romdata] loaded "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("[r3d] the host frame pump is installed"), std::string::npos) << run.err;
    std::size_t pace = run.err.find("[frame-pace]");
    std::size_t fps = run.err.find("[fps]");
    std::size_t det4 = run.err.find("[det4] hblank:");
    EXPECT_NE(det4, std::string::npos) << run.err;
    if (pace != std::string::npos && fps != std::string::npos) {
        EXPECT_LT(pace, fps);
    }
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
