// The determinism check through the savestate slot and the frame counter (no
// session): a deterministic span comes back byte-identical, a planted byte
// that no restore takes back is reported at its offset, the span's length
// switch, the dumps, and the cost probe's summary.
#include <gtest/gtest.h>

#include <ostream>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "hal/rollback/rollback.h"
#include "hal/savestate/savestate.h"
#include "host/frame/stats/frame_stats.h"
#include "platform/env.h"
#include "tests/hal/rollback/world.h"
#include "tests/support/fresh_process.h"

namespace {

// The frame loop over the world, stepped from each frame's number, with the
// ring's calls; returns the frames run.
int run_frames(int frames, long limit = 0) {
    // `runs` counts passes through the loop and `frame` is the world's frame number; the two part
    // once a restore sends the frame back. With a save at frame 5 and a span end of 13, 14 passes
    // cover frames 0 to 13 and 8 more repeat frames 6 to 13, 22 passes in all.
    int frame = 0, runs = 0;
    for (; runs < frames; ++runs) {
        rollback_mark_frame_start();
        // The records are asked for by frame number, not by pass, so a repeated frame is fed what
        // it was fed the first time. Taking them by `runs` would give the re-run other input and
        // make it diverge by itself.
        const auto own = rb_record(0, static_cast<u32>(frame)), peer = rb_record(1, static_cast<u32>(frame));
        rb_world_advance(own.data(), peer.data());
        rollback_mark_presented();
        frame = rollback_frame(frame, limit);
        // After a restore this step hands back an earlier frame, so its result must replace the
        // number before the increment moves on to the frame after the saved one.
        frame = rollback_det_step(frame, limit);
        ++frame;
    }
    return runs;
}

// Offsets come out in lower case without padding, as the report prints them: 0xF01 gives "f01".
// The buffer has room for the 16 digits of a 64-bit value and its terminator.
std::string hex(std::size_t v) {
    char text[24];
    std::snprintf(text, sizeof text, "%zx", v);
    return text;
}

// `end` has to agree with `span`: the save is at frame 5, so a span of 3 ends at 8 and the default
// of 8 frames ends at 13. Since 0 in `planted` means no byte, offset 0 itself cannot be planted.
struct DetCase {
    const char* name;
    const char* span;  // VORNAX_ROLLBACK_DET_N, null for the default
    int end;           // the frame of the straight run
    u32 planted;       // arena offset of a byte no restore takes back, 0 for none
};
// Named by its row, so that each case's test name stays the same from build to build.
void PrintTo(const DetCase& c, std::ostream* out) { *out << c.name; }

class RollbackDetSavestate : public ::testing::TestWithParam<DetCase> {};

// The trace goes to standard error and the verdict alone to standard output, so the two are
// captured apart and the verdict is compared whole.
TEST_P(RollbackDetSavestate, TheSpanComesBackOrNamesWhereItDiverged) {
    const DetCase dc = GetParam();
    EXPECT_IN_FRESH_PROCESS([dc](Checks& c) {
        env_set("VORNAX_ROLLBACK_DET", "5");
        // For a null span the variable stays unset, which is what brings in the default length.
        if (dc.span) env_set("VORNAX_ROLLBACK_DET_N", dc.span);
        StderrCapture err;
        StdoutCapture out;
        rb_world_build(3);
        if (dc.planted) rb_world_plant(dc.planted);
        // 40 passes leave room for the longest row, which needs 22: 14 up to frame 13 and 8 again
        // after the restore.
        run_frames(40);
        const std::string text = err.text();
        c.contains(text, "[rb-det] f5 save: arena ", "the save line");
        c.contains(text, "[rb-det] f" + std::to_string(dc.end) + " straight run: arena ", "the straight run");
        c.contains(text, "; restoring f5 and re-running " + std::to_string(dc.end - 5) + " frames\n", "the span");
        c.contains(text, "[rb-det] restore ok in ", "the restore");
        c.contains(text, "[rb-det] restore vs the save-time bytes:\n", "the restore's comparison");
        // This holds for the planted rows too: the comparison right after the restore finds no
        // difference, so the divergence they report later comes from the re-run and not from a bad
        // restore.
        c.contains(text, "[rb-det]   arena: 0 differing bytes in 0 ranges (first at +0x0)\n",
                   "the restore brought the arena back");
        c.contains(text, "[rb-det]   qvstate: 0 differing bytes in 0 ranges (first at +0x0)\n", "and the image");
        if (!dc.planted) {
            c.contains(text, "[rb-det] f" + std::to_string(dc.end) + " re-run: arena ", "the re-run");
            c.contains(text, "-> BYTE-IDENTICAL to the straight run\n", "identical");
            c.eq(out.text(), std::string("rb-det: IDENTICAL\n"), "the verdict on standard output");
        } else {
            c.contains(text, "-> DIVERGED from the straight run\n", "diverged");
            c.contains(text, "[rb-det]     arena diff at +0x" + hex(dc.planted) + " (addr ", "the range");
            c.contains(text, "[rb-det]   arena: 1 differing bytes in 1 ranges (first at +0x" + hex(dc.planted) + ")\n",
                       "one byte");
            c.expect(text.find("[rb-det]   qvstate: 1 differing") == std::string::npos, "the image is the same");
            c.eq(out.text(), std::string("rb-det: DIVERGED\n"), "the verdict on standard output");
        }
    });
}

// A length of "0" is raised to one frame, hence the end at 6. The planted rows use two offsets and
// two span lengths, so the reported offset cannot be a constant.
INSTANTIATE_TEST_SUITE_P(Spans, RollbackDetSavestate,
                         ::testing::Values(DetCase{"default_span", nullptr, 13, 0}, DetCase{"span_3", "3", 8, 0},
                                           DetCase{"span_0_is_one", "0", 6, 0},
                                           DetCase{"planted_byte", "4", 9, 0x123},
                                           DetCase{"planted_late_byte", nullptr, 13, 0xF01}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RollbackDet, TheDumpsOfADivergedSpan) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char folder[] = "/tmp/vornax-rb-dump-XXXXXX";
        c.expect(mkdtemp(folder) != nullptr, "a folder");
        // The dumps are looked up by bare name below, so the working folder decides where they
        // land. Changing it stays within the fresh process.
        c.expect(chdir(folder) == 0, "in it");
        env_set("VORNAX_ROLLBACK_DET", "2");
        env_set("VORNAX_ROLLBACK_DET_DUMP", "1");
        StderrCapture err;
        StdoutCapture out;
        rb_world_build(4);
        rb_world_plant(0x40);
        // A save at frame 2 with the default 8 frames ends at 10: 11 passes straight and 8 again
        // make 19, so 20 passes reach the comparison that writes the dumps.
        run_frames(20);
        c.contains(err.text(), "[rb-det] dumped both .qvstate images, base ", "the dump line");
        const std::size_t size = savestate_world().image_size;
        for (const char* name : {"rb_qv_straight.bin", "rb_qv_rerun.bin"}) {
            struct stat st {};
            c.expect(::stat(name, &st) == 0, std::string(name) + " written");
            c.eq(static_cast<std::size_t>(st.st_size), size, std::string(name) + " is the image");
            // rmdir takes an empty folder only, so both dumps have to go first.
            std::remove(name);
        }
        ::rmdir(folder);
    });
}

TEST(RollbackDet, TheCostProbeSummary) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_ROLLBACK_PROBE", "2");
        StderrCapture err;
        rb_world_build(5);
        // The limit equals the number of passes, so the summary must be out by the time the loop
        // returns.
        run_frames(40, 40);
        const std::string text = err.text();
        c.contains(text, "[rb-probe] ===== rollback probe summary, 40 frames, arena 1048576 bytes, qvstate ",
                   "the summary line");
        for (const char* stage : {"memcpy arena only (prealloc)", "memcpy arena+qvstate+hw (prealloc)",
                                  "lk6_savestate_save (malloc+memcpy+free+print)",
                                  "lk6_savestate_load (memcpy+hw copy_in+audio reset+print)"}) {
            // The summary pads stage names to 52 columns but does not cut longer ones. The last
            // name here has 56 characters, and resizing it without the test would drop its end and
            // miss the line.
            std::string name = stage;
            if (name.size() < 52) name.resize(52, ' ');
            c.contains(text, "[rb-probe] " + name + " n=  10 mean ", stage);
        }
        c.eq(rollback_probe_level(), 2, "the level");
        // Nothing in this test calls stage_time_record, so a frame stage in the summary would be a
        // sample from nowhere.
        c.expect(text.find("[rb-probe] PH_INPUT") == std::string::npos, "no frame stage was timed");
    });
}

TEST(RollbackDet, TheFrameLoopsStageSlotsFeedTheProbe) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_ROLLBACK_PROBE", "1");
        StderrCapture err;
        rb_world_build(6);
        // Slots 0 and 5 get three samples and slot 3 gets one, so the counts below show that
        // samples land under the right name. The times themselves are not checked.
        for (int i = 0; i < 3; ++i) {
            stage_time_record(0, stage_time_ms());
            stage_time_record(5, stage_time_ms());
        }
        stage_time_record(3, stage_time_ms());
        run_frames(10, 10);
        const std::string text = err.text();
        std::string input = "PH_INPUT (keys+CheckInput+actor tick)", raster = "PH_RASTER";
        input.resize(52, ' ');
        raster.resize(52, ' ');
        c.contains(text, "[rb-probe] " + input + " n=   3 mean ", "slot 0");
        c.contains(text, "[rb-probe] " + raster + " n=   1 mean ", "slot 3");
        c.contains(text, "[rb-probe] PH_FRAME (whole body)", "slot 5");
        // The copy timings belong to level 2, as the test above sets it; level 1 reports the frame
        // stages without them.
        c.expect(text.find("[rb-probe] memcpy arena only") == std::string::npos, "level 1 copies nothing");
    });
}

}  // namespace
