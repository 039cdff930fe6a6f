// The HUD on the real program (vornax_synthetic on the demo cartridge, a child
// in a folder of its own): the course probe's coin scenario gives a yellow and
// a blue coin on level 1, and the counters the HUD drew, read back from the
// top screen's sprite memory, show the coins and the lives before and after.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/demo_road.h"
#include "tests/support/level_road.h"
#include "tests/support/run_vornax.h"

namespace {

using ::testing::HasSubstr;

struct Shown {
    int frame = -1, coins = -2, lives = -2, counted = -2;
};

// The "[hud] f%d the counters show ..." lines, in order.
std::vector<Shown> hud_lines(const std::string& err) {
    std::vector<Shown> out;
    const std::string tag = "[hud] f";
    for (std::size_t at = err.find(tag); at != std::string::npos; at = err.find(tag, at + 1)) {
        Shown s;
        if (std::sscanf(err.c_str() + at, "[hud] f%d the counters show coins %d lives %d (coins=%d)", &s.frame, &s.coins,
                        &s.lives, &s.counted) == 4)
            out.push_back(s);
    }
    return out;
}

TEST(HudRoad, TheCoinCounterShowsTheCoinsCollectedAndTheLivesStay) {
    const struct {
        int probe_frame;
    } cases[] = {{40}, {70}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.probe_frame);
        const VornaxRun run =
            run_demo_course(c.probe_frame + 20, {{"VORNAX_COURSE_PROBE", "coin," + std::to_string(c.probe_frame)}}, 240);
        ASSERT_TRUE(ended_at_level_road_end(run)) << run.exit_code << "\n" << run.err;
        EXPECT_THAT(run.err, HasSubstr("[coin] a yellow and a blue coin given: coins=6 "));
        const std::vector<Shown> lines = hud_lines(run.err);
        ASSERT_EQ(lines.size(), 2u) << run.err;
        // Before the coins: the HUD shows none and the run's four lives.
        EXPECT_EQ(lines[0].frame, c.probe_frame);
        EXPECT_EQ(lines[0].coins, 0);
        EXPECT_EQ(lines[0].counted, 0);
        EXPECT_EQ(lines[0].lives, 4);
        // Ten frames on: the yellow coin's one and the blue coin's five.
        EXPECT_EQ(lines[1].frame, c.probe_frame + 10);
        EXPECT_EQ(lines[1].coins, 6);
        EXPECT_EQ(lines[1].counted, 6);
        EXPECT_EQ(lines[1].lives, 4);
    }
}

}  // namespace
