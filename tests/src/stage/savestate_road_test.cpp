// A savestate restore on the demo course, on the real program: the Player,
// dropped above the course floor, is saved while it falls and restored after
// it has landed. Back in the air where it was saved, it falls onto the same
// floor again and stands where it stood: the restored world's collision
// points at the Stage's own mesh.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "tests/support/demo_road.h"
#include "tests/support/run_vornax.h"

namespace {

using ::testing::HasSubstr;

constexpr int kFrames = 90, kSaveAt = 3, kLoadAt = 60;

struct Point {
    double x = 0, y = 0, z = 0;
    bool seen = false;
};

// The self-test's "[fNNN] pos=(x,y,z)" line of each frame; a frame printed
// twice keeps its last line.
std::map<int, Point> positions(const std::string& err) {
    std::map<int, Point> out;
    for (std::size_t at = err.find("[f"); at != std::string::npos; at = err.find("[f", at + 1)) {
        int frame = 0;
        Point p;
        if (std::sscanf(err.c_str() + at, "[f%d] pos=(%lf,%lf,%lf)", &frame, &p.x, &p.y, &p.z) == 4) {
            p.seen = true;
            out[frame] = p;
        }
    }
    return out;
}

TEST(SavestateRoad, AfterARestoreThePlayerFallsOntoTheStagesFloorAndStandsWhereItStood) {
    TempDir dir;
    place_demo_cartridge(dir);
    VornaxRunOptions o = demo_run_options(dir, {{"VORNAX_LEVEL", "1"},
                                                {"VORNAX_WINDOW_SELFTEST", std::to_string(kFrames)},
                                                {"VORNAX_SELFTEST_IDLE", "1"},
                                                {"VORNAX_SPAWN", "600,100,300"},
                                                {"VORNAX_SS_SAVE", std::to_string(kSaveAt)},
                                                {"VORNAX_SS_LOAD", std::to_string(kLoadAt)}});
    const VornaxRun run = run_vornax(o);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("after the scripted VORNAX_SS_LOAD restore"));
    const std::map<int, Point> pos = positions(run.err);
    ASSERT_TRUE(pos.count(kSaveAt) && pos.count(kLoadAt - 1) && pos.count(kLoadAt) && pos.count(kFrames - 1)) << run.err;
    const Point saved = pos.at(kSaveAt), landed = pos.at(kLoadAt - 1), last = pos.at(kFrames - 1);
    EXPECT_GT(saved.y - landed.y, 50.0) << "saved in the air, well above the floor it landed on";
    // The restore puts it back in the air where it was saved.
    EXPECT_NEAR(pos.at(kLoadAt).y, saved.y, 10.0);
    EXPECT_GT(pos.at(kLoadAt).y - landed.y, 50.0);
    // It falls onto the same floor and stands where it stood.
    EXPECT_NEAR(last.x, landed.x, 0.05);
    EXPECT_NEAR(last.y, landed.y, 0.05);
    EXPECT_NEAR(last.z, landed.z, 0.05);
}

}  // namespace
