// The pause's tables as the game's data gives them: the rows of each page,
// the boxes (the sound label and the answers with their fixed widths), the BG
// controls of the castle and control-mode pages, the sprites by variant, the
// course names and the stop list; without the data, none of them.
#include <gtest/gtest.h>

#include "src/pause/pause_services.h"
#include "tests/src/pause/pause_fixture.h"
#include "tests/support/fresh_process.h"

namespace {

using namespace pausetest;

// A process of its own: the world binds its tables at its first reset.
TEST(PauseTables, WithoutTheGamesDataThereAreNone) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        PauseMapBox b{};
        u16 message = 0;
        c.expect(pause_row_offsets(kRowsCastle) == nullptr, "no rows");
        c.expect(!pause_map_box(kBoxOk, &b) && !pause_map_box(kBoxAnswerYes, &b), "no box");
        const PauseBgControls controls = pause_castle_page_controls();
        c.expect(controls.subBg1 < 0 && controls.mainBg1 < 0 && controls.mainBg2 < 0, "no castle controls");
        c.eq(pause_control_mode_screen(0), -1, "no mode screen");
        c.expect(pause_sprite(kSpriteStar, 0) == nullptr && pause_sprite(kSpriteModePicture, 9) == nullptr, "no sprite");
        c.expect(!course_name_message(0, &message), "no course name");
        c.expect(pause_stop_list() == nullptr, "no stop list");
    });
}

class PauseTablesBound : public PauseTest {};

TEST_F(PauseTablesBound, EachTableIsReadWithinItsBounds) {
    World& w = world();
    w.rows[kRowsSound] = {10, 20, 30, 40};
    ASSERT_NE(pause_row_offsets(kRowsSound), nullptr);
    EXPECT_EQ(pause_row_offsets(kRowsSound)[1], 20);
    EXPECT_EQ(pause_row_offsets(kRowsExit), nullptr) << "the exit dialog's rows are the pause's own";

    w.boxes[kBoxSoundLabel] = {200, 3};
    w.boxes[kBoxBacklightOn] = {334, 7};
    PauseMapBox b{};
    ASSERT_TRUE(pause_map_box(kBoxSoundLabel, &b));
    EXPECT_EQ(b.offset, 200);
    EXPECT_EQ(b.width, 15) << "the label is 15 entries wide whatever follows its offset";
    ASSERT_TRUE(pause_map_box(kBoxAnswerNo, &b));
    EXPECT_EQ(b.width, 10);
    ASSERT_TRUE(pause_map_box(kBoxBacklightOn, &b));
    EXPECT_EQ(b.offset, 334);
    EXPECT_EQ(b.width, 7);
    EXPECT_FALSE(pause_map_box(kBoxCount, &b));

    const PauseBgControls controls = pause_castle_page_controls();
    EXPECT_EQ(controls.subBg1, 0x0D00);
    EXPECT_EQ(controls.mainBg1, 0);
    EXPECT_EQ(pause_control_mode_screen(2), 0x1410);
    EXPECT_EQ(pause_control_mode_screen(3), -1);
    EXPECT_EQ(pause_control_mode_screen(-1), -1);

    u16 message = 0;
    ASSERT_TRUE(course_name_message(15, &message));
    EXPECT_EQ(message, 406 + 15);
    EXPECT_FALSE(course_name_message(16, &message));
    EXPECT_FALSE(course_name_message(-1, &message));

    EXPECT_EQ(pause_stop_list(), w.stop_list);
}

TEST_F(PauseTablesBound, ASpritesVariantIsAnEntryOfItsTableAndASingleHasOnlyVariantZero) {
    struct Case {
        PauseSprite sprite;
        int variant;
        bool drawn;
    } cases[] = {
        {kSpriteModePicture, 2 * 8 + 5, true}, {kSpriteModePicture, 24, false}, {kSpriteVersusBanner, 5, true},
        {kSpriteVersusBanner, 6, false},       {kSpriteVersusBanner, -1, false}, {kSpriteCoin, 0, true},
        {kSpriteCoin, 1, false},               {kSpriteWindowArrow, 1, true},   {kSpriteCount, 0, false},
    };
    for (const Case& c : cases) {
        const auto* d = static_cast<const u32*>(pause_sprite(c.sprite, c.variant));
        ASSERT_EQ(d != nullptr, c.drawn) << int(c.sprite) << "/" << c.variant;
        if (d) EXPECT_EQ(d[1] & 0x3FF, (static_cast<u32>(c.sprite) << 4 | (c.variant & 15)) & 0x3FF);
    }
}

}  // namespace
