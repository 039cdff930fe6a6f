// The level-data seat of ov065 on a small set of its own: the four ov065
// records that hold the eight words, two ov035 blocks (a CLPS block and an
// animation descriptor) named by their console addresses, and the raw words.
// The clock tower's level points the words at the blocks, every other level
// puts the raw words back, and a word or a block that is not what the seat
// expects ends the run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "hosting/overlays/overlay_services.h"
#include "hosting/p32.h"
#include "tests/support/game_data_fixture.h"

namespace {

using ::testing::HasSubstr;

constexpr u32 kClpsAt = 0x02120000, kAnimAt = 0x02120100;

struct Window {
    u8 cfd8[16], d16c[8], d19c[16], d364[16];
    u8 clps[24];
    u32 anim[2];
    u32 raw[8];
};
Window g;

void put(u8* p, u32 v) { std::memcpy(p, &v, 4); }
u32 get(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

// The records as the fill leaves them (the raw words), and sound blocks.
void arm(TestGameData& data) {
    g = {};
    for (int i = 0; i < 8; ++i) g.raw[i] = (i == 2 || i == 3) ? kAnimAt : kClpsAt;
    put(g.cfd8, kClpsAt), put(g.cfd8 + 12, kClpsAt);
    put(g.d16c, kAnimAt), put(g.d16c + 4, kAnimAt);
    put(g.d19c, kClpsAt), put(g.d19c + 12, kClpsAt);
    put(g.d364, kClpsAt), put(g.d364 + 12, kClpsAt);
    const u8 head[8] = {'C', 'L', 'P', 'S', 8, 0, 2, 0};
    std::memcpy(g.clps, head, 8);
    g.anim[0] = 30;
    data.object("data_ov065_0211cfd8", g.cfd8, sizeof g.cfd8)
        .object("data_ov065_0211d16c", g.d16c, sizeof g.d16c)
        .object("data_ov065_0211d19c", g.d19c, sizeof g.d19c)
        .object("data_ov065_0211d364", g.d364, sizeof g.d364)
        .object("data_ov035_02120000", g.clps, sizeof g.clps)
        .object("data_ov035_02120100", g.anim, sizeof g.anim)
        .bind("clk.level_window_raw_words", g.raw);
}

std::string bind_on(int level) {
    testing::internal::CaptureStderr();
    clk_seat_bind(level);
    return testing::internal::GetCapturedStderr();
}

TEST(ClkLevelWindowSeat, TheClockTowerPointsTheWordsAtTheBlocksAndOtherLevelsPutTheRawWordsBack) {
    TestGameData data;
    arm(data);
    const u32 clps = p32_narrow(g.clps), anim = p32_narrow(g.anim);
    EXPECT_EQ(bind_on(1), "  [clk-seat] level 1: 8 ov065 level-window reads RELEASED to raw (0 written, 8 already right)\n");
    EXPECT_EQ(get(g.cfd8), kClpsAt);

    EXPECT_EQ(bind_on(27),
              "  [clk-seat] level 27: 8 ov065 level-window reads SEATED onto ov035 (8 written, 0 already right), all "
              "readbacks verified\n");
    for (const u8* w : {g.cfd8, g.cfd8 + 12, g.d19c, g.d19c + 12, g.d364, g.d364 + 12}) EXPECT_EQ(get(w), clps);
    EXPECT_EQ(get(g.d16c), anim);
    EXPECT_EQ(get(g.d16c + 4), anim);
    EXPECT_EQ(get(g.cfd8 + 4), 0u) << "only the named words are written";

    EXPECT_THAT(bind_on(27), HasSubstr("(0 written, 8 already right)"));
    EXPECT_THAT(bind_on(5), HasSubstr("level 5: 8 ov065 level-window reads RELEASED to raw (8 written, 0 already right)\n"));
    EXPECT_EQ(get(g.d364 + 12), kClpsAt);
}

// The switch is read once: the trace runs in a child of its own.
TEST(ClkLevelWindowSeatDeathTest, EachWordIsTracedUnderTheSwitch) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::setenv("VORNAX_TRACE_CLKSEAT", "1", 1);
            TestGameData data;
            arm(data);
            clk_seat_bind(27);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "  \\[clk-seat\\] data_ov065_0211d16c\\+0x4  = [0-9a-f]{8} -> anim descriptor id 112  \\(frames=30, "
        "seated\\)\n");
}

TEST(ClkLevelWindowSeat, WithoutTheWordsNothingIsWrittenAndTheSummaryStillShows) {
    TestGameData data;
    EXPECT_EQ(bind_on(27),
              "  [clk-seat] level 27: 8 ov065 level-window reads SEATED onto ov035 (0 written, 0 already right), all "
              "readbacks verified\n");
}

TEST(ClkLevelWindowSeatDeathTest, AWordThatHoldsNeitherEndsTheRun) {
    EXPECT_DEATH(
        {
            TestGameData data;
            arm(data);
            put(g.d19c + 12, 0x02199999);
            clk_seat_bind(3);
        },
        "FATAL: Ttc level-data seat: data_ov065_0211d19c\\+0xc holds 02199999 on level 3; the ROM says 02120000 and "
        "this seat writes 02120000 or [0-9a-f]{8} -- WRONG BYTES");
}

TEST(ClkLevelWindowSeatDeathTest, ABlockThatIsNotWhatItsWordNamesEndsTheRun) {
    EXPECT_DEATH(
        {
            TestGameData data;
            arm(data);
            g.clps[6] = 3;
            clk_seat_bind(27);
        },
        "but that storage reads header entrySize=8 count=3, every ov035 block is 8/1..2");
    EXPECT_DEATH(
        {
            TestGameData data;
            arm(data);
            g.anim[0] = 0;
            clk_seat_bind(27);
        },
        "now names [0-9a-f]{8} for anim descriptor id 111, but that storage reads frame count 0 -- the divide-by-zero "
        "shape");
}

}  // namespace
