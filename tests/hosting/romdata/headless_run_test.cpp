// The program built from the synthetic tables loads its data, builds the game's
// heaps and boots as far as the game code hosted so far reaches: the level road
// (chosen with VORNAX_LEVEL) builds the Stage and boots the level in it, the
// entrance's Player stands in it, and the run ends on its headless frame
// budget (300 frames when none is given) with exit code 0; the Stage's
// teardown runs at exit when asked.
// A budget that is not a positive number is refused; on the title road, which
// stops with exit code 3 where no scene class is hosted, the exit reports keep
// their order and the low memory report names the window in use; and a
// cartridge without the build-time file stops with the game's fatal line.
#include <gtest/gtest.h>

#include <map>
#include <cstdio>
#include <string>

#include "tests/support/cartridge_fixture.h"
#include "tests/support/level_road.h"
#include "tests/support/synthetic_set.h"
#include "tests/support/demo_road.h"
#include "tests/support/run_vornax.h"
#include "tests/support/build_paths.h"

namespace {

// The demo cartridge, extracted with the synthetic game data.
void write_game_data(const TempDir& dir) { place_demo_cartridge(dir); }

// A cartridge with one empty root folder and no files at all, besides the
// synthetic game data.
void write_empty_cartridge(const TempDir& dir) {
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

enum class Road { Level, Title };

VornaxRun headless_run(const TempDir& dir, const char* frames,
                       const std::map<std::string, std::string>& more = {}, Road road = Road::Level) {
    VornaxRunOptions o;
    o.program = build_paths::synthetic_program;
    o.folder = dir.path();
    o.env["VORNAX_ASSET_ROOT"] = dir.path();
    o.env["VORNAX_NO_PLAYLOG"] = "1";
    o.env["VORNAX_TRACE_PACE"] = "2";
    // The level path directly: without a switch the program would run the
    // title scene first.
    if (road == Road::Level) o.env["VORNAX_LEVEL"] = "1";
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

// The heaps are built at start-up, the game heap is carved from the root heap,
// the Stage is built and the level boots in it; the level runs the frames of a
// valid budget and ends.
TEST(HeadlessRun, TheBootBuildsTheHeapsAndTheStageAndRunsTheLevelForItsBudget) {
    for (const char* frames : {"3", "12"}) {
        TempDir dir;
        write_game_data(dir);
        VornaxRun run = headless_run(dir, frames);
        EXPECT_FALSE(run.timed_out) << frames;
        EXPECT_TRUE(ended_at_level_road_end(run)) << frames << "\n" << run.err << run.out;
        EXPECT_NE(run.err.find("[romdata] loaded "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("[r3d] the host frame pump is installed"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("[heap] game heap "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(", 0x3b000 bytes, "), std::string::npos) << run.err;
        EXPECT_LT(run.err.find("[heap] game heap "), run.err.find("[level] 1 = ")) << run.err;
        EXPECT_LT(run.err.find("[level] 1 = "), run.err.find(level_frames_line(std::stol(frames)))) << run.err;
        EXPECT_NE(run.err.find("[a2] scene root 0x"), std::string::npos) << "the Stage is the scene root\n" << run.err;
        EXPECT_EQ(run.err.find("[scene] VORNAX_SCENE_FRAMES="), std::string::npos) << "a valid budget is no news";
    }
}

// Without a budget a headless level run still ends: after the level loop's
// own 300 frames.
TEST(HeadlessRun, WithoutABudgetTheLevelRunEndsAfterItsOwnFrames) {
    TempDir dir;
    write_game_data(dir);
    VornaxRun run = headless_run(dir, nullptr);
    EXPECT_FALSE(run.timed_out);
    EXPECT_TRUE(ended_at_level_road_end(run)) << run.err;
    EXPECT_NE(run.err.find(level_frames_line(300)), std::string::npos) << run.err;
}

// At exit the Stage is torn down by its own CleanupResources when the switch
// asks for it.
TEST(HeadlessRun, TheStagesTeardownRunsAtExitWhenAsked) {
    TempDir dir;
    write_game_data(dir);
    VornaxRun run = headless_run(dir, "3", {{"VORNAX_STAGE_SLOT3_DISPATCH", "1"}});
    EXPECT_TRUE(ended_at_level_road_end(run)) << run.err;
    const std::size_t dispatch = run.err.find("[stage-slot3] dispatching _ZTV5Stage[3] on 0x");
    ASSERT_NE(dispatch, std::string::npos) << run.err;
    EXPECT_LT(run.err.find(level_frames_line(3)), dispatch) << "after the frames";
    EXPECT_NE(run.err.find("[stage] slot 3: the ROM's Stage::CleanupResources is tearing the Stage "), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("[stage-slot3] Stage::CleanupResources returned 1\n"), std::string::npos) << run.err;
}

// A budget that is not a positive number would be no budget at all, and a
// headless run without one has no window and no way to end: it is reported as
// the run starts and ignored, whichever road the boot then takes.
TEST(HeadlessRun, ABudgetThatIsNotAPositiveNumberIsReportedAndIgnored) {
    for (const char* value : {"0", "", "ten", "-4"}) {
        TempDir dir;
        write_game_data(dir);
        VornaxRun run = headless_run(dir, value);
        EXPECT_FALSE(run.timed_out) << "VORNAX_SCENE_FRAMES=\"" << value << "\" ran on";
        EXPECT_TRUE(ended_at_level_road_end(run)) << value << "\n" << run.err;
        const std::string line = std::string("[scene] VORNAX_SCENE_FRAMES=\"") + value +
                                 "\" is not a positive number of frames; it is ignored";
        EXPECT_EQ(count_of(run.err, line), 1) << run.err;
        EXPECT_LT(run.err.find(line), run.err.find("[romdata] loaded ")) << "reported before the boot";
        EXPECT_NE(run.err.find(level_frames_line(300)), std::string::npos) << value << ": the level loop's own frames";
    }
}

// At exit the reports of the static initialisers come from the last registered
// to the first: the thread statistics, then the widen probe report; each once,
// after the title road's run (its end is an exit).
TEST(HeadlessRun, TheExitReportsComeInTheTeardownOrder) {
    TempDir dir;
    write_game_data(dir);
    VornaxRun run =
        headless_run(dir, "3", {{"VORNAX_THREAD_TRACE", "1"}, {"VORNAX_WIDEN_PROBE", "1"}}, Road::Title);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const std::size_t stopped = run.err.find("[scene] 3 frames of scene 1 (SCENE_TITLE), clean\n");
    const std::size_t stats = run.err.find("EXIT-STATS");
    const std::size_t widen = run.err.find("[widen] total calls 0, scene frames declined 0\n");
    ASSERT_NE(stopped, std::string::npos) << run.err;
    ASSERT_NE(stats, std::string::npos) << run.err;
    ASSERT_NE(widen, std::string::npos) << run.err;
    EXPECT_LT(stopped, stats);
    EXPECT_LT(stats, widen);
    EXPECT_EQ(count_of(run.err, "EXIT-STATS"), 1);
    EXPECT_EQ(count_of(run.err, "[widen] total calls"), 1) << "the exit report once (the frames print their own probe lines)";
}

// One line under its switch, with the game's low stack and the heaps' arena
// among the blocks, on the title road's run.
TEST(HeadlessRun, TheLowMemoryReportShowsTheWindowInUse) {
    for (bool on : {true, false}) {
        TempDir dir;
        write_game_data(dir);
        VornaxRun run = headless_run(dir, "2", on ? std::map<std::string, std::string>{{"VORNAX_LOW_MEMORY_REPORT", "1"}}
                                                  : std::map<std::string, std::string>{},
                                     Road::Title);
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

// A cartridge without the build-time file: the lookup answers "not found" and
// the game stops with its fatal line, rather than searching on.
TEST(HeadlessRun, AnEmptyCartridgeStopsAtTheMissingBuildTimeFile) {
    TempDir dir;
    write_empty_cartridge(dir);
    VornaxRun run = headless_run(dir, "3");
    EXPECT_FALSE(run.timed_out) << run.err;
    EXPECT_NE(run.exit_code, 0) << run.err;
    EXPECT_NE(run.err.find("FATAL: game Crash() reached"), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find(kPlayerAtEntrance), std::string::npos) << run.out;
}

}  // namespace
