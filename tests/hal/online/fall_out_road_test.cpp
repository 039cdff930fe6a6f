// The frame loop's fall-out net on the real program (vornax_synthetic on the
// demo cartridge, a child in a folder of its own): the self-test's walk takes
// the Player off the course's floor, it falls, and the pass after it is seen
// below -19,200 units it stands at its entrance's place again with its speeds
// reset, lands on the floor there and walks on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/build_paths.h"
#include "tests/support/demo_road.h"
#include "tests/support/run_vornax.h"

namespace fall_out_road {

constexpr int kFrames = 420;
constexpr double kFallOut = -19200.0;

struct Pass {
    double x = 0, y = 0, z = 0;
    int speed = 0;
};

// The self-test's per-pass lines "[f%03d] pos=(x,y,z) spd=%d ...", in frame order.
std::vector<Pass> passes(const std::string& err) {
    std::vector<Pass> out;
    for (std::size_t at = err.find("[f"); at != std::string::npos; at = err.find("[f", at + 1)) {
        int frame = 0;
        Pass p;
        if (std::sscanf(err.c_str() + at, "[f%d] pos=(%lf,%lf,%lf) spd=%d", &frame, &p.x, &p.y, &p.z, &p.speed) == 5 &&
            frame == static_cast<int>(out.size()))
            out.push_back(p);
    }
    return out;
}

TEST(FallOutRoad, APlayerBelowTheWorldIsBackAtItsEntranceWithItsSpeedsReset) {
    TempDir dir;
    place_demo_cartridge(dir);
    VornaxRunOptions o = demo_run_options(dir, {{"VORNAX_LEVEL", "1"},
                                                {"VORNAX_WINDOW_SELFTEST", std::to_string(kFrames)},
                                                {"VORNAX_SCENE_FRAMES", std::to_string(kFrames + 50)}});
    o.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
    o.timeout_seconds = 240;
    const VornaxRun run = run_vornax(o);
    ASSERT_FALSE(run.timed_out) << run.err;
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // The entrance put the Player at the course's origin.
    ASSERT_NE(run.out.find("player at (0, 0, 0)"), std::string::npos) << run.out;
    const std::vector<Pass> p = passes(run.err);
    ASSERT_EQ(p.size(), std::size_t(kFrames)) << run.err;

    int out = -1;
    for (int f = 0; f < kFrames && out < 0; ++f)
        if (p[f].y < kFallOut) out = f;
    ASSERT_GT(out, 0) << "the walk never took the Player below the world";
    ASSERT_LT(out, kFrames - 20);
    EXPECT_GT(p[out - 1].y - p[out].y, 10.0) << "it was falling";
    EXPECT_GT(p[out].speed, 0);
    // One tick after the net: at the entrance's place, the speeds started again
    // from 0 (one tick's worth of the walk), on the floor.
    const Pass& back = p[out + 1];
    EXPECT_NEAR(back.x, 0.0, 5.0);
    EXPECT_NEAR(back.y, 0.0, 1.0);
    EXPECT_NEAR(back.z, 0.0, 5.0);
    EXPECT_LT(back.speed, p[out].speed / 4);
    // It stays on the floor there and walks on.
    for (int f = out + 1; f < kFrames; ++f) EXPECT_GE(p[f].y, -1.0) << f;
    EXPECT_GT(std::hypot(p.back().x - back.x, p.back().z - back.z), 100.0);
    int x = 0, y = 0, z = 0;
    const std::size_t end = run.out.find("selftest: ");
    ASSERT_NE(end, std::string::npos) << run.out;
    ASSERT_EQ(std::sscanf(run.out.c_str() + end, "selftest: 420 frames, pos=(%d, %d, %d)", &x, &y, &z), 3) << run.out;
    EXPECT_EQ(y, 0);
}

}  // namespace fall_out_road
