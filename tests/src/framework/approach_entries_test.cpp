// The approach helpers' C entries: a value steps toward its goal by the step's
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
        EXPECT_EQ(cshim_ApproachLinear(&v, c.goal, c.step), c.arrived) << c.value << " -> " << c.goal << " by " << c.step;
        EXPECT_EQ(v, c.after) << c.value << " -> " << c.goal << " by " << c.step;
        s16 h = static_cast<s16>(c.value);
        EXPECT_EQ(cshim_ApproachLinearShort(&h, static_cast<s16>(c.goal), static_cast<s16>(c.step)), c.arrived);
        EXPECT_EQ(h, c.after);
    }
}

TEST(ApproachEntries, AngleEntryIsTheAngleStep) {
    u16 a = 0x100, b = 0x100;
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(cshim_ApproachAngle(&a, 0xFF00, 0x80), StepAngleToward(&b, 0xFF00, 0x80));
        EXPECT_EQ(a, b);
    }
    EXPECT_EQ(cshim_ReturnArgument(0xDEADBEEFu), 0xDEADBEEFu);
}

}  // namespace
