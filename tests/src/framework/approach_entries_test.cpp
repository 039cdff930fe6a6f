// The approach helpers: a value steps toward its goal by the step's
// magnitude, lands on the goal instead of passing it, and reports arrival.
#include <gtest/gtest.h>

#include "src/framework/fx_math.h"

namespace {

TEST(ApproachEntries, LinearStepsLandsAndReports) {
    const struct {
        s32 value, goal, step, after;
        u32 arrived;
    } cases[] = {
        {0, 10, 3, 3, 0},     {9, 10, 3, 10, 1},  {12, 10, 3, 10, 1}, {20, 10, 3, 17, 0},
        {20, 10, -3, 17, 0},  {0, 10, -3, 3, 0},  {10, 10, 0, 10, 1}, {5, 10, 0, 5, 0},
        {-5, -10, 2, -7, 0},  {10, 10, 4, 10, 1},
    };
    for (const auto& c : cases) {
        s32 v = c.value;
        EXPECT_EQ(ApproachLinear(&v, c.goal, c.step), c.arrived) << c.value << " -> " << c.goal << " by " << c.step;
        EXPECT_EQ(v, c.after) << c.value << " -> " << c.goal << " by " << c.step;
        s16 h = static_cast<s16>(c.value);
        EXPECT_EQ(ApproachLinearShort(&h, static_cast<s16>(c.goal), static_cast<s16>(c.step)), c.arrived);
        EXPECT_EQ(h, c.after);
    }
}

TEST(ApproachEntries, AngleStepsTheShortWayRoundAndLands) {
    // 0x100 toward 0xFF00 goes down through 0, not up the long way.
    const struct {
        u16 after;
        u32 arrived;
    } steps[] = {{0x80, 0}, {0x0, 0}, {0xFF80, 0}, {0xFF00, 1}, {0xFF00, 1}};
    u16 a = 0x100;
    for (const auto& s : steps) {
        EXPECT_EQ(StepAngleToward(&a, 0xFF00, 0x80), s.arrived);
        EXPECT_EQ(a, s.after);
    }
}

}  // namespace
