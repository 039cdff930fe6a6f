// The demo course's line of five coins as a player meets it: the coins are
// placed ones, which wait where they stand, so a walk that starts late takes
// all five as surely as one that starts at once. The program (level 1 of the
// demo cartridge, headless, a child in a folder of its own) walks right from
// a given frame, jumps the three steps on the way, and its HUD shows the count.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/demo_road.h"

namespace {

// The right key (D) held from `start` for the walk past the coins, the jump
// key (space) tapped at the three steps.
std::string walk_from(int start) {
    auto at = [&](int offset) { return std::to_string(start + offset); };
    return "20@" + at(110) + "-" + at(113) + ",20@" + at(130) + "-" + at(133) + ",20@" + at(150) + "-" + at(153) +
           ",44@" + at(0) + "-" + at(232);
}

TEST(CoinLineRoad, AWalkStartedLateCollectsTheFiveCoinsAsOneStartedAtOnce) {
    // At frame 900 a dropped coin would long have expired (210 frames).
    for (const int start : {20, 300, 900}) {
        SCOPED_TRACE("walking from frame " + std::to_string(start));
        const VornaxRun run = run_demo_course(start + 260, {{"VORNAX_HOST_KEY", walk_from(start)}, {"VORNAX_HUD_WATCH", "1"}},
                                              240);
        ASSERT_FALSE(run.timed_out) << run.err;
        ASSERT_EQ(run.signal, 0) << run.err;
        const std::vector<int> coins = hud_coin_counts(run.err);
        ASSERT_FALSE(coins.empty()) << run.err;
        EXPECT_EQ(*std::max_element(coins.begin(), coins.end()), 5) << run.err;
        for (int n = 1; n <= 5; ++n) EXPECT_NE(std::find(coins.begin(), coins.end(), n), coins.end()) << n << " coin(s)";
    }
}

}  // namespace
