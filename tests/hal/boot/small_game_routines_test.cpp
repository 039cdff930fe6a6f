// The small game routines: string compare at every alignment, the lookups with
// their default records, and the screen-motion step.
#include <gtest/gtest.h>

#include <cstring>

#include "hal/boot/small_game_routines.h"
#include "src/framework/fx_math.h"

namespace {

TEST(SmallRoutines, StringCompareAtEveryAlignment) {
    alignas(8) char a[32], b[32];
    const char* text = "the quick brown fox";
    for (int oa = 0; oa < 4; ++oa) {
        for (int ob = 0; ob < 4; ++ob) {
            std::memset(a, 'x', sizeof a);
            std::memset(b, 'y', sizeof b);
            std::strcpy(a + oa, text);
            std::strcpy(b + ob, text);
            EXPECT_EQ(string_compare(a + oa, b + ob), 0) << oa << " " << ob;
            b[ob + 11] = 'c';  // 'r' -> 'c' inside a word
            int got = string_compare(a + oa, b + ob);
            if (oa == ob) {
                EXPECT_EQ(got, 1) << "aligned: whole words compare " << oa;
            } else {
                EXPECT_EQ(got, 'r' - 'c') << oa << " " << ob;
            }
        }
    }
    EXPECT_EQ(string_compare("abc", "abd"), 'c' - 'd');
    EXPECT_EQ(string_compare("b", "a"), 1);
    EXPECT_EQ(string_compare("", ""), 0);
    EXPECT_EQ(text_length("hello"), 5u);
}

TEST(SmallRoutines, LookupsFallBackToTheirDefaultRecords) {
    // The stand-in tables are absent and the level byte is -1.
    EXPECT_EQ(table392_lookup(392), 0u);
    EXPECT_EQ(level_record(), 0u);
    EXPECT_TRUE(CheckCharAndModeBytes());
}

ScreenMotionRecord homing(u16 angle, s32 speed) {
    ScreenMotionRecord r{};
    r.x = 0x10000;
    r.y = 0x10000;
    r.target_x = 0x500000;
    r.target_y = 0x10000;
    r.angle = angle;
    r.speed = speed;
    r.active = 1;
    return r;
}

TEST(SmallRoutines, TheMotionStep) {
    ScreenMotionRecord set[4] = {};
    set[0].delay = 3;
    set[0].x = 5;
    motion_set_home_then_orbit(set, 0);
    EXPECT_EQ(set[0].delay, 2);
    EXPECT_EQ(set[0].x, 5);

    // The speed drops by 288 from 0x2000 up, and the position moves along the
    // angle first.
    set[0] = homing(0, 0x2000);
    motion_set_home_then_orbit(set, 0);
    EXPECT_EQ(set[0].speed, 0x1EE0);
    EXPECT_EQ(set[0].x, 0x10000 + s32((s64(cos_of(0)) * 0x2000 + 2048) >> 12));
    set[0] = homing(0, 0x1FFF);
    motion_set_home_then_orbit(set, 0);
    EXPECT_EQ(set[0].speed, 0x1FFF);

    // Two whole units off on both axes: orbiting starts.
    set[0] = homing(0, 0);
    set[0].target_x = set[0].x + 2 * 4096;
    set[0].target_y = set[0].y - 2 * 4096;
    motion_set_home_then_orbit(set, 0);
    EXPECT_EQ(set[0].phase, 1);
    EXPECT_EQ(set[0].angle, 0xC000);
    EXPECT_EQ(set[0].turned, 0u);
    set[0] = homing(0, 0);
    set[0].target_x = set[0].x + 3 * 4096;
    set[0].target_y = set[0].y;
    motion_set_home_then_orbit(set, 0);
    EXPECT_EQ(set[0].phase, 0);

    // The turn toward the wanted angle is at most 256 and wraps as 16 bits.
    set[0] = homing(0x1000, 0);
    u16 wanted = u16(cstd::atan2(0, (set[0].target_x - set[0].x) >> 12));
    EXPECT_EQ(wanted, 0);
    motion_set_home_then_orbit(set, 0);
    EXPECT_EQ(set[0].angle, 0x0F00);

    // Orbiting: placed about the centre with the angle before the call; with no
    // unlock bit the set never restarts.
    ScreenMotionRecord& o = set[0];
    o = ScreenMotionRecord{};
    o.phase = 1;
    o.radius = 0x10000;
    o.angle = 0;
    o.angular_speed = 0x4000;
    o.turned = 0xF000;
    motion_set_home_then_orbit(set, 0);
    EXPECT_EQ(o.x, 0x80000 + s32((s64(cos_of(0)) * 0x10000 + 2048) >> 12));
    EXPECT_EQ(o.y, 0x60000);
    EXPECT_EQ(o.angle, 0x4000);
    EXPECT_EQ(o.turned, 0x13000u);
    EXPECT_EQ(o.phase, 1);
}

}  // namespace
