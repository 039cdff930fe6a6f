// The star-save dialog (the coin count, the lives, the coin record, the three
// choices and the saving, the star sprite's palette), the exit dialog and the
// pause menu's sprites.
#include <gtest/gtest.h>

#include <cstring>

#include "hal/level/level_services.h"
#include "src/actors/common/power_star.h"
#include "src/game_services.h"
#include "render/twod/twod_services.h"
#include "src/message/text_box.h"
#include "src/twod/twod_game.h"
#include "tests/src/pause/pause_fixture.h"
#include "tests/support/owner_language.h"
#include "src/stage/stage_words.h"

namespace {

using namespace pausetest;

// Puts the dialog at its start: course n is played as level 10 + n, and step 0 with the flag up
// makes the next StarSaveDialog_Step the first. It runs no step itself.
void star_save_open(int course, u16 coins) {
    set_levels(1, 10 + course);
    stage_star_save_flag() = 1;
    stage_star_save_step() = 0;
    *player_coin_count(GetLocalPlayerIndex()) = coins;
}

// Steps the dialog until it reaches `step` (or gives up); the calls it took.
int star_save_until(u8 step, int limit = 2000) {
    // A touch or key set by the caller lasts for one step, since both are cleared after it. If the
    // dialog is already at the wanted step nothing runs and 0 comes back; a result equal to the
    // limit can mean that it never got there.
    int calls = 0;
    while (stage_star_save_step() != step && calls < limit) {
        StarSaveDialog_Step();
        ++calls;
        untouch();
        set_pressed_keys(0);
    }
    return calls;
}

class StarSaveDialog : public PauseTest {};

// The first two calls move through steps 0 and 1, and the second sets the wait of 60. Thirty calls
// take 2 off each, and the one after them finds the wait at 0 and moves on.
TEST_F(StarSaveDialog, ZeroCoinsReachTheChoiceAfter60ConsoleFrames) {
    star_save_open(3, 0);
    StarSaveDialog_Step();
    EXPECT_EQ(stage_star_save_step(), 1);
    EXPECT_EQ(stage_input_wait(), 0) << "nothing to count: no wait";
    StarSaveDialog_Step();
    EXPECT_EQ(stage_star_save_step(), 2);
    EXPECT_EQ(stage_input_wait(), 60);
    for (int i = 0; i < 30; ++i) StarSaveDialog_Step();
    EXPECT_EQ(stage_input_wait(), 0);
    EXPECT_EQ(stage_star_save_step(), 2) << "30 game frames of 2 console frames";
    StarSaveDialog_Step();
    EXPECT_EQ(stage_star_save_step(), 3) << "the choice";
    EXPECT_TRUE(rec().sounds.empty());
    EXPECT_EQ(lives(), 0);
}

// Lives are the counted coins divided by 50, and the coin sound plays once less than the coins
// counted: 120 gives 2 and 119. The row of 300 expects what 255 coins would give, 5 lives and 254
// sounds, not 6 and 299.
TEST_F(StarSaveDialog, CoinsCountOneAFrameWithALifeForEvery50) {
    struct Case {
        u16 coins;
        int lives, coin_sounds;
    } cases[] = {{120, 2, 119}, {1, 0, 0}, {50, 1, 49}, {49, 0, 48}, {100, 2, 99}, {300, 5, 254}};
    for (const Case& c : cases) {
        // Lives and recorded sounds add up over a run, so every case starts from a fresh world.
        reset_world(1);
        star_save_open(4, c.coins);
        star_save_until(2);
        EXPECT_EQ(lives(), c.lives) << c.coins;
        EXPECT_EQ(count(rec().ensure_inits, 110), c.lives) << c.coins << ": the 1-up sound";
        EXPECT_EQ(count(rec().sounds, 21), c.coin_sounds) << c.coins;
        EXPECT_EQ(*player_coin_count(GetLocalPlayerIndex()), 0) << c.coins;
    }
}

// The record changes for a strictly greater count: 30 against 30 is no new record, 30 against 29
// is. The sound and the newCoinRecord word go with the change.
TEST_F(StarSaveDialog, TheCoinRecordOnlyGrows) {
    struct Case {
        u8 record;
        u16 coins;
        u8 after;
        bool new_record;
    } cases[] = {{30, 30, 30, false}, {29, 30, 30, true}, {80, 30, 80, false}, {0, 1, 1, true}};
    for (const Case& c : cases) {
        reset_world(1);
        coin_record(6) = c.record;
        star_save_open(6, c.coins);
        star_save_until(2);
        EXPECT_EQ(coin_record(6), c.after) << int(c.record) << " " << c.coins;
        EXPECT_EQ(stage_words().newCoinRecord, c.new_record ? 1 : 0) << int(c.record) << " " << c.coins;
        EXPECT_EQ(count(rec().sounds, 34), c.new_record ? 1 : 0) << int(c.record) << " " << c.coins;
    }
}

TEST_F(StarSaveDialog, ANewStarPlaysTheJingleAndTheEndStopsIt) {
    // Set before the dialog runs, because its steps read the word to start the jingle and clear it
    // by the end.
    star_collect_words().newStar = 1;  // the star collected last was new
    star_save_open(2, 3);
    star_save_until(3);
    ASSERT_GE(rec().fades.size(), 1u);
    EXPECT_EQ(rec().fades[0], (std::vector<s32>{35, 20, 127}));
    EXPECT_EQ(pause_words().jinglePlaying, 1);
    touch(128, 130);  // row 2: continue without saving
    StarSaveDialog_Step();
    // Step 0 is also where the dialog starts, so this wait works because the choice has already
    // moved it past there.
    star_save_until(0);
    EXPECT_EQ(rec().fades.back(), (std::vector<s32>{35, 127, 0}));
    EXPECT_EQ(pause_words().jinglePlaying, 0);
    EXPECT_EQ(star_collect_words().newStar, 0) << "the star's news is told once";
}

// The touch's y picks the row: 50, 90 and 130 are rows 0, 1 and 2. Rows 0 and 1 save, row 1 also
// leaves for scene 1, and row 2 goes on without a save.
TEST_F(StarSaveDialog, TheThreeChoices) {
    struct Case {
        int y;
        u32 sound;
        int saves;
        u8 hud;
        u16 scene;
    } cases[] = {{50, 87, 1, 5, kNoScene}, {90, 88, 1, 0, 1}, {130, 89, 0, 5, kNoScene}};
    for (const Case& c : cases) {
        reset_world(1);
        star_save_open(2, 0);
        star_save_until(3);
        // A stylus that is down without having just been pressed; the five steps give it time to
        // choose wrongly.
        hold(128, c.y);
        for (int i = 0; i < 5; ++i) StarSaveDialog_Step();
        EXPECT_EQ(stage_star_save_step(), 3) << "a held stylus does not choose";
        touch(128, c.y);
        StarSaveDialog_Step();
        EXPECT_EQ(rec().sounds.back(), c.sound) << c.y;
        release();
        const int calls = star_save_until(0);
        EXPECT_LT(calls, 2000);
        EXPECT_EQ(rec().saves, c.saves) << c.y;
        EXPECT_EQ(hud_state_byte(), c.hud) << c.y;
        EXPECT_EQ(scene_pending_id(), c.scene) << c.y;
        EXPECT_EQ(stage_star_save_flag(), 0) << c.y;
        EXPECT_EQ(stage_event_flags() & kEventLeaving, c.scene == 1 ? kEventLeaving : 0u) << c.y;
    }
}

TEST_F(StarSaveDialog, TheSavingShows661ThenWritesAnd662HalfWay) {
    star_save_open(2, 0);
    star_save_until(3);
    confirm();  // row 0, the cursor's
    StarSaveDialog_Step();
    star_save_until(5);
    EXPECT_EQ(text_state().id, 661);
    EXPECT_EQ(rec().saves, 0);
    // Changed after the saving has begun but before the write, so finding 0x05 in the file shows
    // that the record is gathered at the write.
    set_stars(2, 0x05);
    EXPECT_TRUE(saved_file_record(0).empty()) << "nothing written before the wait";
    StarSaveDialog_Step();
    EXPECT_EQ(rec().saves, 1);
    const std::vector<u8> saved = saved_file_record(0);
    ASSERT_EQ(saved.size(), 68u) << "file 1's record is in its slot";
    EXPECT_EQ(saved[4] & 1, 1) << "marked as written";
    // The stars lie one byte a course from offset 20 in the record, so course 2 is byte 22.
    EXPECT_EQ(saved[20 + 2], 0x05) << "with the course's stars";
    // Starts at 1 because the step that wrote the file already counts towards the wait: 30 steps
    // of 2 console frames bring message 662, and 60 end the saving.
    int calls = 1;
    while (text_state().id != 662 && calls < 200) {
        StarSaveDialog_Step();
        ++calls;
    }
    EXPECT_EQ(calls, 30);
    calls += star_save_until(6);
    EXPECT_EQ(calls, 60) << "120 console frames";
    EXPECT_EQ(rec().saves, 1);
}

TEST_F(StarSaveDialog, TheStarSpriteCyclesItsPaletteFromFile602) {
    std::vector<u8> palette(96);
    // Each byte holds its own offset, so a copied byte tells where in the file it came from.
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<u8>(i);
    mount_cartridge_file(602, palette);
    // Engine A's sprite palettes begin at 0x05000200; at 32 bytes for 16 colours, 448 is the start
    // of palette 14.
    u8* obj = reinterpret_cast<u8*>(std::uintptr_t{0x05000200 + 448});
    // 0xEE is above the file's largest byte, 95, so bytes left alone can be told from copied ones.
    std::memset(obj, 0xEE, 16);
    StarSaveDialog_DrawStar();
    EXPECT_EQ(obj[0], 0xEE) << "no dialog: the palette is left";
    star_save_open(2, 0);
    pause_words().starCounter = 0;
    // The offset is counter / 4 * 32: 6 gives 32, 8 gives 64.
    const u8 want_first[] = {0, 32, 32, 64, 64, 0};  // counter 2, 4, .. 10, then 12 wraps to 0
    for (u8 first : want_first) {
        StarSaveDialog_DrawStar();
        EXPECT_EQ(obj[0], first) << "counter " << int(pause_words().starCounter);
        // The last of the 16 bytes checks that the whole run was copied.
        EXPECT_EQ(obj[15], first + 15);
    }
    // A file too short for the colours of the cycle's step: nothing copied.
    mount_cartridge_file(602, std::vector<u8>(40, 0x55));
    pause_words().starCounter = 6;  // the next step is 8: colours at 64
    std::memset(obj, 0xEE, 16);
    // The colours would need bytes 64 to 79 of a file of 40, so the old palette stays.
    StarSaveDialog_DrawStar();
    EXPECT_EQ(obj[0], 0xEE);
}

TEST_F(StarSaveDialog, TheBannerAndTheRecordSprite) {
    struct Case {
        int course;
        bool record;
        std::vector<SpriteAt> top;
    } cases[] = {
        {16, true, {{128, 56, kSpriteStarBanner, 1}, {128, 112, kSpriteRecord, 1}}},
        {3, true, {{128, 128, kSpriteRecord, 1}}},
        {3, false, {}},
    };
    for (const Case& c : cases) {
        reset_world(1);
        star_save_open(c.course, 0);
        // Set by hand after the opening, with no step run, so the drawing is tested apart from the
        // coin count.
        stage_words().newCoinRecord = c.record ? 1 : 0;
        StarSaveDialog_DrawStar();
        // Compares whole lists: an extra sprite or another order fails too. With the banner the
        // record sprite is at y 112, without it at 128.
        EXPECT_EQ(oam_entries(0), c.top) << c.course;
    }
}

TEST_F(StarSaveDialog, TheTopPictureSeesTheDialogAndItsHighlighter) {
    star_save_open(2, 0);
    star_save_until(3);
    ClearDialogState d;
    ASSERT_TRUE(clear_dialog_state(&d));
    EXPECT_EQ(d.flag, 1);
    EXPECT_EQ(d.step, 3);
    EXPECT_EQ(d.buttons, 3);
    // Moving the highlight sets the cursor and repaints the rows: the chosen one takes palette 2
    // and row 0 goes back to 1.
    clear_dialog_highlight(2);
    EXPECT_EQ(pause_words().cursor, 2);
    EXPECT_EQ(palette_at(world().rows[kRowsStarSave][2] + 3), 2u);
    EXPECT_EQ(palette_at(world().rows[kRowsStarSave][0] + 3), 1u);
    // The dialog reports 3 buttons, so 7 is out of range and must leave the cursor at 2.
    clear_dialog_highlight(7);
    EXPECT_EQ(pause_words().cursor, 2) << "a button the dialog does not have";
}

class ExitDialog : public PauseTest {};

TEST_F(ExitDialog, TheConfirmButtonChoosesRowZero) {
    ExitDialog_Open();
    EXPECT_EQ(stage_exit_dialog_flag(), 1);
    EXPECT_NE(stage_event_flags() & kEventLeaving, 0u);
    EXPECT_EQ(palette_at(352), 1u) << "opened pressed";
    // The cursor is put on row 1 by the top picture's keys; confirm still
    // takes row 0.
    pause_words().cursor = 1;
    confirm();
    ExitDialog_Step();
    EXPECT_EQ(pause_words().cursor, 0);
    EXPECT_EQ(rec().sounds, std::vector<u32>{154});
    EXPECT_EQ(hud_leave_flag(), 1);
    // Without this the confirm key would still read as pressed in the steps that wait for the
    // scene change.
    set_pressed_keys(0);
    for (int i = 0; i < 9; ++i) ExitDialog_Step();
    EXPECT_EQ(scene_pending_id(), 6) << "the versus entry scene";
    EXPECT_EQ(stage_exit_dialog_step(), 2);
}

TEST_F(ExitDialog, RowOneLeavesForTheTitle) {
    ExitDialog_Open();
    touch(128, 110);
    ExitDialog_Step();
    EXPECT_EQ(rec().sounds, std::vector<u32>{155});
    release();
    for (int i = 0; i < 9; ++i) ExitDialog_Step();
    EXPECT_EQ(scene_pending_id(), 1);
    // The scene is already chosen, so a touch on the other row must add no sound.
    touch(128, 60);
    ExitDialog_Step();
    EXPECT_EQ(rec().sounds.size(), 1u) << "step 2 does nothing";
}

class PauseSprites : public PauseTest {};

// Star 0 has no place in this row; star n stands at x = 80 + 16 (n - 1), up to the highest one
// collected. The marker takes the next place: stars 1 and 2 put it at 112. A gap or a full row
// shows none.
TEST_F(PauseSprites, TheCastlePageShowsACoursesStarsAndTheNextStarMarker) {
    struct Case {
        const char* name;
        u8 stars;
        std::vector<int> xs;  // the course-star sprites' x
        int marker_x;         // -1: none
    } cases[] = {
        {"none", 0x00, {}, 80},
        {"star 0 only", 0x01, {}, 80},
        {"stars 1 and 2", 0x06, {80, 96}, 112},
        {"a gap", 0x0A, {80, 96, 112}, -1},  // 1 collected, 2 empty, 3 collected
        {"all seven from star 1", 0xFE, {80, 96, 112, 128, 144, 160, 176}, -1},
        {"six and star 0", 0x7F, {80, 96, 112, 128, 144, 160}, 176},
    };
    for (const Case& c : cases) {
        reset_world(1);
        set_stars(4, c.stars);
        pause_words().page = 1;
        pause_words().courseIndex = 4;
        Pause_DrawSprites();
        std::vector<int> xs;
        int marker = -1;
        for (const SpriteAt& s : oam_entries(0)) {
            // The y keeps course-star sprites drawn elsewhere on the page out of the row.
            if (s.sprite == kSpriteCourseStar && s.y == 96) xs.push_back(s.x);
            if (s.sprite == kSpriteNextStar) marker = s.x;
        }
        EXPECT_EQ(xs, c.xs) << c.name;
        EXPECT_EQ(marker, c.marker_x) << c.name;
    }
}

TEST_F(PauseSprites, TheOptionPagesCursorHand) {
    struct Case {
        u8 page, cursor, language, back;
        SpriteAt hand;
    } cases[] = {
        {8, 1, 1, 0, {38, 88, kSpriteCursorHand, 0}},
        {8, 3, 5, 0, {70, 168, kSpriteCursorHand, 0}},
        {8, 3, 1, 1, {206, 168, kSpriteCursorHand, 0}},
        {10, 1, 3, 0, {14, 104, kSpriteCursorHand, 0}},
        {10, 2, 3, 0, {78, 168, kSpriteCursorHand, 0}},
    };
    for (const Case& c : cases) {
        reset_world(12);
        // Set after reset_world so that the reset cannot undo it; the hand's place is checked
        // under several languages.
        set_owner_language(c.language);
        pause_words().page = c.page;
        pause_words().cursor = c.cursor;
        pause_words().backPressed = c.back;
        Pause_DrawSprites();
        const std::vector<SpriteAt> sub = oam_entries(1);
        ASSERT_FALSE(sub.empty());
        // The hand must be the first entry of the second screen's list, ahead of whatever else the
        // page draws.
        EXPECT_EQ(sub[0], c.hand) << int(c.page) << " " << int(c.cursor);
    }
}

}  // namespace
