// The program, run as a child in a folder of its own on the synthetic game
// data, records the title's frames when VORNAX_RASTER_RECORD names a file: as
// many as VORNAX_RASTER_RECORD_FRAMES asks, each with the triangles it drew,
// and says so once; a recording that cannot be made is said and the run goes
// on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/raster/raster_record.h"
#include "tests/support/build_paths.h"
#include "tests/support/demo_road.h"
#include "tests/support/run_vornax.h"

namespace {

VornaxRun run_recorded_title(TempDir& dir, const std::string& record, const char* frames) {
    place_demo_cartridge(dir);
    return run_vornax(demo_run_options(dir, {{"VORNAX_SCENE", "1"},
                                             {"VORNAX_SCENE_FRAMES", "12"},
                                             {"VORNAX_RASTER_RECORD", record},
                                             {"VORNAX_RASTER_RECORD_FRAMES", frames}}));
}

TEST(RasterRecordProgram, TheTitlesFramesAreRecordedAndReadBack) {
    TempDir dir;
    const VornaxRun run = run_recorded_title(dir, dir.file("title.vxr"), "5");
    ASSERT_FALSE(run.timed_out) << run.err;
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const std::string said = "[raster] recorded 5 frame(s) of triangles into " + dir.file("title.vxr") + "\n";
    EXPECT_NE(run.err.find(said), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("[raster] recorded"), run.err.rfind("[raster] recorded")) << run.err;
    RasterRecording recording;
    std::string error;
    ASSERT_TRUE(raster_recording_load(dir.file("title.vxr").c_str(), recording, &error)) << error;
    ASSERT_EQ(recording.frames.size(), 5u);
    std::size_t triangles = 0;
    for (const RasterRecordedFrame& f : recording.frames) {
        EXPECT_GT(f.width, 0);
        EXPECT_GT(f.height, 0);
        triangles += f.triangles.size();
    }
    EXPECT_GT(triangles, 0u);
}

TEST(RasterRecordProgram, ARecordingThatCannotBeMadeIsSaidAndTheRunGoesOn) {
    TempDir dir;
    const std::string path = dir.file("no/such/folder/title.vxr");
    const VornaxRun run = run_recorded_title(dir, path, "5");
    ASSERT_FALSE(run.timed_out) << run.err;
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.err.find("[raster] the recording " + path + " cannot be made (No such file or directory); nothing is recorded\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("[raster] recorded"), std::string::npos) << run.err;
}

}  // namespace
