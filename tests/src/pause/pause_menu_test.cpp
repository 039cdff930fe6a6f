// The pause menu: opened as the level frame opens it and stepped once a game
// frame; the rows fire on a new touch or the confirm button only, a choice
// holds the page for eight game frames, the castle page's browser, the
// control-mode and sound pages, the back buttons, the saving pages, the ways
// out of the level, the music at both ends and the rows' palettes.
#include <gtest/gtest.h>

#include "hal/level/level_services.h"
#include "hal/sdat/snd_player.h"
#include "hal/sdat/sound.h"
#include "host/frame/selftest/probe_services.h"
#include "qvo/io/io.h"
#include "src/message/text_box.h"
#include "src/sound/sound_entries.h"
#include "tests/src/pause/level_frame.h"
#include "tests/src/pause/pause_fixture.h"
#include "tests/support/owner_language.h"
#include "src/stage/stage_words.h"

namespace {

using namespace pausetest;

// One frame of the level with the pause; this frame's new touch and confirm
// are gone afterwards.
void frame() {
    pause_level_frame();
    // Clearing after the step makes touch() and confirm() last one frame, so a test sets its input
    // before each frame() that should see it.
    untouch();
    set_pressed_keys(0);
}
void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
}

// The pause as the level frame opens it: the state, then the open and the
// first step in the same frame.
void open_pause(bool with_select = false) {
    // The tests read this word as 1 while the pause is open, 2 once a choice has resumed the game,
    // and 0 when the level frame has closed it.
    stage_pause_state() = 1;
    stage_pause_cooldown() = 15;
    stage_pause_with_select() = with_select ? 1 : 0;
    Pause_Open();
    Pause_Step();
}

// Open and let the page's set-up and the cooldown run out.
void open_and_settle(bool with_select = false) {
    open_pause(with_select);
    // The cooldown starts at 15, so 16 frames run it out with one to spare, which leaves the page
    // ready to take input from the next frame on.
    frames(16);
}

class PauseMenu : public PauseTest {};

// The versus words and the SELECT flag must be in place before the opening, because the page
// follows from them. SELECT wins over the place: level 1 and level 12 both give page 8. A versus
// game gives page 5 only while the match state is 0; with state 6 the same level falls back to the
// ordinary course page 3.
TEST_F(PauseMenu, TheFirstPageFollowsHowAndWhereThePauseOpened) {
    struct Case {
        const char* name;
        int level;
        bool select;
        u8 versus;
        u32 match_state;
        u8 page;
    } cases[] = {
        {"castle", 1, false, 0, 0, 1},
        {"course", 12, false, 0, 0, 3},
        {"SELECT in a course", 12, true, 0, 0, 8},
        {"SELECT in the castle", 1, true, 0, 0, 8},
        {"running versus match", 12, false, 1, 0, 5},
        {"versus with a match state", 12, false, 1, 6, 3},
    };
    for (const Case& c : cases) {
        reset_world(c.level);
        game_level_words().versus_mode = c.versus;
        stage_vs_match_state() = c.match_state;
        open_and_settle(c.select);
        EXPECT_EQ(pause_words().page, c.page) << c.name;
        EXPECT_EQ(stage_pause_state(), 1) << c.name;
    }
}

TEST_F(PauseMenu, OpeningDarkensBothEnginesAndHidesTheSubBG2) {
    // Bits 0 to 3 of a mask are BG0 to BG3 and bit 4 is OBJ: 0x11 is BG0 with OBJ, 0x17 is BG0,
    // BG1 and BG2 with OBJ.
    set_layer_mask(0, 0x11);
    set_layer_mask(1, 0x17);
    open_pause();
    EXPECT_EQ(layer_mask(1) & 0x04, 0);
    // Bits 8 to 12 of the display control carry the layer mask. 0x17 without BG2's bit 0x04 leaves
    // 0x13, so the hidden layer has reached the register and not only the cached mask.
    EXPECT_EQ((io_read(0x04001000, 4) >> 8) & 0x1F, 0x13u) << "the sub layers are published";
    // In the blend control 0xC0 selects darkening and 0x20 adds the backdrop to the targets. The
    // main mask 0x11 loses its OBJ bit 0x10, which leaves 0x01.
    EXPECT_EQ(io_read(0x04000050, 2), 0xC0u | 0x01 | 0x20) << "main: the layers but OBJ, and the backdrop";
    // The brightness factor counts in sixteenths, so 7 takes away seven sixteenths of each colour.
    EXPECT_EQ(io_read(0x04000054, 2), 7u);
    // The targets come from the mask after BG2 was hidden: 0x13 without OBJ is 0x03. Taking them
    // from the old 0x17 would give 0x07.
    EXPECT_EQ(io_read(0x04001050, 2), 0xC0u | 0x03 | 0x20);
    // Neither Pause_Open nor Pause_Step counts the cooldown down, so the whole 15 are still to run
    // after the opening frame.
    EXPECT_EQ(stage_pause_cooldown(), 15);
}

// A held stylus never fires a row on the main pages; a new touch does.
TEST_F(PauseMenu, AHeldStylusOnARowDoesNothingANewTouchFires) {
    struct Case {
        const char* name;
        int level;
        u8 versus;
        int row_y;
        u8 page;
        u8 next_page;
    } cases[] = {
        {"castle row 1", 1, 0, 80, 1, 7},
        {"castle row 2", 1, 0, 120, 1, 9},
        {"course row 1", 12, 0, 70, 3, 7},
        {"course row 3", 12, 0, 150, 3, 19},
        {"versus row 2", 12, 1, 130, 5, 6},
    };
    for (const Case& c : cases) {
        reset_world(c.level);
        game_level_words().versus_mode = c.versus;
        open_and_settle();
        ASSERT_EQ(pause_words().page, c.page) << c.name;
        for (int i = 0; i < 20; ++i) {
            hold(128, c.row_y);
            frame();
        }
        // While no change is waiting, nextPage equals page. A row that fired would show here at
        // once, whereas page itself follows only after the input wait.
        EXPECT_EQ(pause_words().nextPage, c.page) << c.name << ": held";
        EXPECT_TRUE(rec().sounds.empty()) << c.name;
        touch(128, c.row_y);
        frame();
        // Castle rows 1 and 2 name pages 7 and 9, which lead on to 8 and 10, the control-mode and
        // sound pages that later tests wait for.
        EXPECT_EQ(pause_words().nextPage, c.next_page) << c.name << ": touched";
        EXPECT_EQ(rec().sounds.size(), 1u) << c.name;
    }
}

TEST_F(PauseMenu, ConfirmOnRowZeroResumesAndThePageWaitsEightGameFrames) {
    open_and_settle();
    confirm();
    frame();
    EXPECT_EQ(stage_pause_state(), 2);
    EXPECT_EQ(rec().sounds, std::vector<u32>{3});
    EXPECT_EQ(stage_input_wait(), 16) << "8 game frames of the console's 2 each";
    // The page ignores the next frames' input while the wait runs; the level
    // frame closes the pause once it is out.
    for (int i = 0; i < 8; ++i) {
        touch(128, 80);
        // Pause_Step is called alone because frame() would also let the level frame close the
        // pause. Each call takes 2 off the wait, so eight calls bring 16 down to 0.
        Pause_Step();
        untouch();
    }
    EXPECT_EQ(stage_input_wait(), 0);
    EXPECT_EQ(rec().sounds.size(), 1u) << "nothing fired during the wait";
    // The touches at y 80 lie on row 1, which would have set nextPage to 7 had one of them been
    // taken.
    EXPECT_EQ(pause_words().nextPage, 1);
    frame();
    EXPECT_EQ(stage_pause_state(), 0) << "closed";
    // The cooldown had already run out in open_and_settle(), so this 15 was set anew by the
    // closing.
    EXPECT_EQ(stage_pause_cooldown(), 15);
}

TEST_F(PauseMenu, ConfirmFiresTheRowUnderTheCursorAndATouchTheRowTouched) {
    open_and_settle();
    touch(128, 40);  // row 0 touched while the cursor is on it: the press look, resume
    frame();
    EXPECT_EQ(stage_pause_state(), 2);
    EXPECT_EQ(pause_words().pressTimer, 8) << "4 game frames of the console's 2 each";
    // A step takes 2 off the timer just as it does off the input wait, so 8 becomes 6 after one
    // call.
    Pause_Step();
    EXPECT_EQ(pause_words().pressTimer, 6) << "one game frame gone";
}

TEST_F(PauseMenu, ThePagesIgnoreInputWhileTheCooldownRuns) {
    // open_pause() is used without the settling frames, since this test needs the cooldown still
    // running when the touch arrives.
    open_pause();
    frame();  // the castle page's set-up
    touch(128, 80);
    frame();
    EXPECT_EQ(pause_words().nextPage, 1) << "cooldown";
    frames(20);
    touch(128, 80);
    frame();
    EXPECT_EQ(pause_words().nextPage, 7);
}

struct BrowserCase {
    const char* name;
    std::vector<int> starred;  // courses with a star
    // This is a course number, not a level; -1 means that no course was left.
    int previous;              // the course left
    // right and shown run in parallel: entry i of shown is the course expected after press i, so
    // both need the same length.
    std::vector<bool> right;   // the presses
    std::vector<int> shown;    // the course shown after each
};

// Index 15 is the total page, and it closes the ring of courses 0 to 14. With stars in 2 and 5,
// going right from 2 skips 3 and 4 to reach 5, finds nothing up to 14 and stops at 15, then wraps
// round to 2. In the last case the first press right gives 15, so the browser did not open on the
// total page: from there it would have gone to 3.
TEST_F(PauseMenu, TheBrowserSkipsStarlessCoursesAndStopsAtTheTotalPage) {
    const BrowserCase cases[] = {
        {"right through", {2, 5}, 2, {true, true, true, true}, {5, 15, 2, 5}},
        {"left through", {2, 5}, 5, {false, false, false}, {2, 15, 5}},
        {"from the total page", {0, 14}, -1, {false, true, true}, {14, 15, 0}},
        {"the previous course without a star", {3}, 7, {true, true}, {15, 3}},
    };
    for (const BrowserCase& c : cases) {
        reset_world(1);
        for (int course : c.starred) set_stars(course, 0x02);
        // Course n is level 10 + n, so course 2 is passed as level 12. A previous course of -1 is
        // passed as level -1.
        set_levels(1, c.previous >= 0 ? 10 + c.previous : -1);
        open_and_settle();
        for (size_t i = 0; i < c.right.size(); ++i) {
            touch(c.right[i] ? 230 : 20, 10);
            // The presses come on consecutive frames and each one counts, so an arrow does not
            // start the eight-frame wait that a row does.
            frame();
            EXPECT_EQ(pause_words().courseIndex, c.shown[i]) << c.name << " press " << i;
            EXPECT_EQ(rec().sounds.back(), c.right[i] ? 82u : 81u) << c.name;
            EXPECT_EQ(pause_words().arrowSide, c.right[i] ? 2 : 1) << c.name;
        }
        // Browsing changes only courseIndex; the castle page stays and no page change is left
        // waiting.
        EXPECT_EQ(pause_words().nextPage, 1) << c.name;
    }
}

TEST_F(PauseMenu, WithoutAnyStarTheBrowserShowsTheTotalPageAndDoesNotMove) {
    set_levels(1, 12);
    open_and_settle();
    EXPECT_EQ(pause_words().courseIndex, 15);
    EXPECT_EQ(pause_words().noCourses, 1);
    touch(230, 10);
    frame();
    EXPECT_EQ(pause_words().courseIndex, 15);
    // With no star the index would be 15 either way, so the missing sound is what shows that the
    // press was dropped and did not go round the ring.
    EXPECT_TRUE(rec().sounds.empty());
}

// The first new touch on another mode selects it with sound 91 and shows its screen; a second new
// touch on the mode already selected writes it to the record, plays 278 and resumes.
TEST_F(PauseMenu, TwoTouchesOnOneControlModeApplyItAndClose) {
    set_control_mode(0);
    open_and_settle(true);
    ASSERT_EQ(pause_words().page, 8);
    touch(128, 120);  // mode 2
    frame();
    EXPECT_EQ(pause_words().selectedMode, 2);
    EXPECT_EQ(rec().sounds.back(), 91u);
    EXPECT_EQ(control_mode(), 0) << "the first touch only selects";
    // This is the main engine's BG2 control. Bits 8 to 12 are the screen base, so adding 0x400
    // moves it four blocks on, from 16 to 20, while the other settings stay.
    EXPECT_EQ(io_read(0x0400000C, 2), 0x1010u + 0x400) << "the mode's screen is shown";
    // The stylus stays down: nothing more; it lifts; it touches the mode again.
    hold(128, 125);
    frame();
    EXPECT_EQ(rec().sounds.size(), 1u);
    // The stylus has to lift before the next touch can count as a second one; the held frame above
    // had no effect.
    release();
    frame();
    touch(128, 120);
    frame();
    EXPECT_EQ(control_mode(), 2) << "the mode is applied";
    EXPECT_EQ(rec().sounds.back(), 278u);
    EXPECT_EQ(stage_pause_state(), 2);
}

// Selecting works with a held stylus, applying does not. This differs from the rows of the main
// pages, which ignore a held stylus altogether.
TEST_F(PauseMenu, AHeldStylusMovedOntoAnotherModeSelectsIt) {
    open_and_settle(true);
    hold(128, 40);  // mode 0: the current mode, but not a new touch
    frame();
    // lastTouched holds the touched control plus one, so that 0 can mean none: mode 0 is stored as
    // 1.
    EXPECT_EQ(pause_words().lastTouched, 1);
    EXPECT_EQ(control_mode(), 0) << "nothing applied";
    hold(128, 80);  // onto mode 1
    frame();
    EXPECT_EQ(pause_words().selectedMode, 1);
    EXPECT_EQ(pause_words().cursor, 1);
    // One sound belongs to each mode the stylus came onto, the current mode 0 included.
    EXPECT_EQ(rec().sounds, std::vector<u32>({91, 91}));
    EXPECT_EQ(stage_pause_state(), 1);
}

// The button's width depends on the language. With language 5, x 66 misses and 68 hits; with
// language 1, 70 misses and 76 hits; with language 3 it reaches from 60 or less to at least 175.
TEST_F(PauseMenu, TheOkButtonAppliesTheSelectedModeByLanguage) {
    struct Case {
        u8 language;
        int x;
        bool hits;
    } cases[] = {{5, 68, true}, {5, 66, false}, {3, 60, true}, {3, 175, true}, {1, 76, true}, {1, 70, false}};
    for (const Case& c : cases) {
        reset_world(12);
        set_owner_language(c.language);
        open_and_settle(true);
        // The record holds another mode than the page's selected mode 0.
        set_control_mode(1);
        touch(c.x, 160);
        frame();
        EXPECT_EQ(stage_pause_state(), c.hits ? 2 : 1) << "language " << int(c.language) << " x " << c.x;
        // The record was set to 1 after the page had opened with mode 0 selected. A hit therefore
        // writes 0 and a miss leaves 1, so the two cannot be confused.
        EXPECT_EQ(control_mode(), c.hits ? 0 : 1) << "language " << int(c.language) << " x " << c.x;
    }
}

TEST_F(PauseMenu, TheBackButtonsGoToPageZeroInTheCastleAndTwoInACourse) {
    struct Case {
        const char* name;
        int level;
        int row_y;  // the row that leads to the page
        u8 page;
        u32 sound;
        u8 back_page;
    } cases[] = {
        {"control page, castle", 1, 80, 8, 92, 0},
        {"control page, course", 12, 70, 8, 92, 2},
        {"sound page, castle", 1, 120, 10, 93, 0},
        {"sound page, course", 12, 110, 10, 93, 2},
    };
    for (const Case& c : cases) {
        reset_world(c.level);
        set_stars(2, 1);
        open_and_settle();
        touch(128, c.row_y);
        frame();
        // Twelve frames cover the eight of the input wait, the change of page and the page's
        // set-up.
        frames(12);
        ASSERT_EQ(pause_words().page, c.page) << c.name;
        touch(230, 160);
        frame();
        EXPECT_EQ(rec().sounds.back(), c.sound) << c.name;
        EXPECT_EQ(pause_words().backPressed, 1) << c.name;
        // The back button comes after the page's other controls: on page 8 it follows modes 0 to 2
        // and is number 3, on page 10 it is number 2.
        EXPECT_EQ(pause_words().cursor, c.page == 8 ? 3 : 2) << c.name;
        // Eight frames are the input wait, and the ninth takes over the page that the button
        // named.
        frames(9);
        EXPECT_EQ(pause_words().page, c.back_page) << c.name;
        EXPECT_EQ(stage_pause_state(), 1) << c.name;
    }
}

TEST_F(PauseMenu, TheBackButtonIsNotThereWhenSelectOpenedThePause) {
    open_and_settle(true);
    // This is the spot where the back button answers with sound 92 when the same page was reached
    // from a row.
    touch(230, 160);
    frame();
    EXPECT_TRUE(rec().sounds.empty());
    EXPECT_EQ(pause_words().lastTouched, 0);
}

// The steps form a chain, each starting from the mode and backlight the one before left behind, so
// their order matters. The sound mode runs through 0, 1 and 2 and wraps at both ends.
TEST_F(PauseMenu, TheSoundPageStepsTheModeAndSwitchesTheBacklight) {
    open_and_settle();
    touch(128, 120);  // the sound page
    frame();
    frames(12);
    ASSERT_EQ(pause_words().page, 10);
    struct Step {
        int x, y;
        u8 mode;
        bool backlight_on;
        u32 sound;
    } steps[] = {
        {240, 56, 1, true, 100},  // the right arrow
        {100, 56, 0, true, 100},  // the left arrow
        {100, 56, 2, true, 100},  // 0 wraps to 2
        {20, 50, 0, true, 100},   // the row's label: up, 2 wraps to 0
        {200, 100, 0, false, 102},  // "off"
        {200, 100, 0, false, 103},  // "off" again: only the press look
        {40, 100, 0, true, 102},    // the label toggles
    };
    for (const Step& s : steps) {
        // A frame with the stylus up separates the steps. Without it, the second touch on the same
        // control, such as the left arrow twice in a row, would count as the stylus resting there.
        release();
        frame();
        touch(s.x, s.y);
        frame();
        EXPECT_EQ(pause_words().soundMode, s.mode) << s.x << "," << s.y;
        // The mode reaches the sound system in the frame of the touch; unlike the control mode it
        // needs no second touch or button to apply it.
        EXPECT_EQ(Sound::GetOutputMode(), s.mode);
        EXPECT_EQ(world().backlight_on, s.backlight_on) << s.x << "," << s.y;
        EXPECT_EQ(rec().sounds.back(), s.sound) << s.x << "," << s.y;
    }
    // A held stylus on the same control repeats nothing.
    const size_t n = rec().sounds.size();
    hold(40, 100);
    frame();
    EXPECT_EQ(rec().sounds.size(), n);
    release();
    frame();
    confirm();
    frame();
    EXPECT_EQ(rec().sounds.back(), 278u);
    EXPECT_EQ(stage_pause_state(), 2);
}

TEST_F(PauseMenu, SavingShows661WritesOnceShows662AndTakes120ConsoleFrames) {
    open_and_settle();
    touch(128, 160);  // row 3: the castle quit menu
    frame();
    frames(10);  // the wait, the set-up, the menu
    ASSERT_EQ(pause_words().page, 13);
    touch(128, 90);  // row 1: save (and quit)
    frame();
    EXPECT_EQ(rec().sounds.back(), 94u);
    frames(8);  // the input wait
    frame();    // page 14
    EXPECT_EQ(pause_words().page, 14);
    EXPECT_EQ(text_state().id, 661);
    EXPECT_EQ(rec().saves, 0);
    EXPECT_TRUE(saved_file_record(0).empty()) << "nothing written before the wait";
    int steps = 0;
    bool shown_662_at_half = false;
    // The limit of 200 ends the loop if the pause never closes; the count of 61 below then fails
    // instead of the test hanging.
    while (stage_pause_state() != 0 && steps < 200) {
        frame();
        ++steps;
        if (steps == 1) {
            EXPECT_EQ(rec().saves, 1) << "the save is written on the first step of the wait";
            const std::vector<u8> saved = saved_file_record(0);
            ASSERT_EQ(saved.size(), 68u) << "file 1's record is in its slot";
            EXPECT_EQ(saved[4] & 1, 1) << "marked as written";
        }
        if (text_state().id == 662 && !shown_662_at_half) {
            shown_662_at_half = true;
            // Half of 120 console frames is 60, and at 2 for each game frame that is step 30.
            EXPECT_EQ(steps, 30) << "662 half-way";
        }
    }
    EXPECT_EQ(rec().saves, 1) << "written once";
    EXPECT_TRUE(shown_662_at_half);
    // Step 1 writes the save and 60 more steps follow, hence 61 and not 60.
    EXPECT_EQ(steps, 61) << "the last step comes 60 game frames, 120 console frames, after the first";
    EXPECT_EQ(scene_pending_id(), 1) << "save and quit leaves for the title";
    EXPECT_NE(stage_event_flags() & kEventLeaving, 0u);
    EXPECT_EQ(rec().music_stops.back(), 10);
}

TEST_F(PauseMenu, TheNoSaveQuestionQuitsOrResumes) {
    struct Case {
        int x;
        bool quits;
        u32 sound;
    } cases[] = {{60, true, 96}, {150, false, 3}};
    // Both answers lie at y 160 and differ only in x. Each closes the pause, so the pending scene
    // is what tells quitting from resuming.
    for (const Case& c : cases) {
        reset_world(1);
        open_and_settle();
        touch(128, 160);
        frame();
        frames(10);
        touch(128, 130);  // row 2: the no-save question
        frame();
        frames(10);
        ASSERT_EQ(pause_words().page, 17);
        EXPECT_EQ(pause_words().cursor, 1);
        touch(c.x, 160);
        frame();
        EXPECT_EQ(rec().sounds.back(), c.sound);
        frames(10);
        EXPECT_EQ(scene_pending_id(), c.quits ? 1 : kNoScene) << c.x;
        EXPECT_EQ(stage_pause_state(), 0) << c.x;
    }
}

TEST_F(PauseMenu, LeavingACourseLoadsTheCastleOrEndsTheVersusMatch) {
    open_and_settle();
    ASSERT_EQ(pause_words().page, 1);
    reset_world(12);
    open_and_settle();
    touch(128, 150);  // row 3
    frame();
    EXPECT_EQ(rec().sounds.back(), 86u);
    // The level is requested only once the eight-frame wait has run out, so the touch alone does
    // not leave the course.
    frames(9);
    EXPECT_EQ(game_level_words().pending_level, 2);
    EXPECT_EQ(game_level_words().pending_entrance, 0);
    EXPECT_NE(stage_event_flags() & kEventLeaving, 0u);
    frame();
    EXPECT_EQ(stage_pause_state(), 0);
    EXPECT_EQ(rec().music_stops.back(), 60) << "leaving stops the music";

    reset_world(12);
    game_level_words().versus_mode = 1;
    open_and_settle();
    touch(128, 90);  // row 1 of the versus page
    frame();
    // The flag is up in the frame of the touch, while the scene request comes only after the wait.
    // A versus match leaves by a scene, not by a pending level as a course does.
    EXPECT_EQ(hud_leave_flag(), 1);
    frames(9);
    EXPECT_EQ(scene_pending_id(), 6);
    EXPECT_EQ(stage_pause_state(), 0);
}

// Zero health is what keeps the player from pausing here: the same level 12 with a healthy player
// opens page 3. Page 11 answers to the confirm button and ignores the stylus, even at y 40, where
// other pages have row 0.
TEST_F(PauseMenu, APlayerThatCannotPauseGetsTheReducedPage) {
    *game_player_health(GetLocalPlayerIndex()) = 0;
    set_levels(12, -1);
    open_and_settle();
    EXPECT_EQ(pause_words().page, 11);
    touch(128, 40);
    frame();
    EXPECT_EQ(stage_pause_state(), 1) << "only the confirm button";
    confirm();
    frame();
    EXPECT_EQ(stage_pause_state(), 2);
    // A single sound in the list shows that the ignored touch was silent too.
    EXPECT_EQ(rec().sounds, std::vector<u32>{3});
}

TEST_F(PauseMenu, CastleIndoorLevelsKeepTheMusicAtVolume64OtherLevelsPauseIt) {
    // The sound is up before any pause, as in the program: its start-up seats
    // the players, which the sequences below then hold.
    sound_init_hosted();
    SndPlayerRecords& players = snd_players();
    players.objects[0].state = kSndPlayerPlaying;
    players.objects[0].group = &players.groups[0];
    players.objects[0].player_number = 5;
    players.objects[1].state = kSndPlayerPlaying;
    players.objects[1].group = &players.groups[1];
    players.objects[1].player_number = 6;
    players.objects[2].state = kSndPlayerPlaying;
    // This sequence sits in group 3, not 2. Its number 7 is missing from the expected pauses
    // below, so it plays on while groups 0 and 1 are held.
    players.objects[2].group = &players.groups[3];
    players.objects[2].player_number = 7;
    struct Case {
        int level;
        bool dims;
    } cases[] = {{2, true}, {4, true}, {50, true}, {1, false}, {12, false}};
    for (const Case& c : cases) {
        rec() = Record{};
        set_levels(c.level, -1);
        MusicState& m = sound_entry_state().music_;
        // The volume has 12 fraction bits, while the target on the next line is a plain number:
        // 127 << 12 is volume 127.
        m.musicVolume = 127 << 12;
        m.musicVolumeTarget = 100;
        // 255 stands for no volume being saved; the restore is expected to put it back.
        m.spare = 255;
        pause_words() = PauseWords{};
        Pause_MusicDim();
        if (c.dims) {
            EXPECT_EQ(m.musicVolume, 64 << 12) << c.level;
            // Volume and target both go to 64, so no fade is left running that would pull the
            // music back up towards 100.
            EXPECT_EQ(m.musicVolumeTarget, 64) << c.level;
            EXPECT_TRUE(rec().paused_seqs.empty()) << c.level;
        } else {
            // Each word is the player number shifted up by 8, with bit 0 set for a pause and clear
            // for a resume: number 5 gives 0x501, and later 0x500.
            EXPECT_EQ(rec().paused_seqs, std::vector<u32>({5u << 8 | 1, 6u << 8 | 1})) << c.level;
        }
        std::vector<u32> stops(world().stop_list, world().stop_list + kStopListGroups);
        // The groups of the stop list are stopped in their order, and group 13 comes after them at
        // every level, dimmed or paused.
        stops.push_back(13);
        EXPECT_EQ(rec().group_stops, stops) << c.level;
        // A second dim keeps the first saved volume; a pause of a paused
        // sequence sends nothing again.
        Pause_MusicDim();
        Pause_MusicRestore();
        if (c.dims) {
            EXPECT_EQ(m.musicVolume, 127 << 12) << c.level;
            EXPECT_EQ(m.musicVolumeTarget, 100) << c.level;
            EXPECT_EQ(m.spare, 255) << c.level;
        } else {
            // Two pauses and two resumes in all: the second dim has added no third and fourth
            // pause.
            EXPECT_EQ(rec().paused_seqs, std::vector<u32>({5u << 8 | 1, 6u << 8 | 1, 5u << 8, 6u << 8})) << c.level;
        }
    }
}

TEST_F(PauseMenu, TheRowsLightUpByTheirPaletteBits) {
    open_and_settle();
    for (u32 r = 0; r < 4; ++r)
        for (u32 e = 0; e < 4 * 32; ++e)
            ASSERT_EQ(palette_at(world().rows[kRowsCastle][r] + e % 32 + (e / 32) * 32), 1u)
                << "opened pressed: all plain";
    pause_words().cursor = 2;
    Pause_HighlightRows(false);
    // One entry stands for the row: the map is 32 entries wide, so 64 + 5 is the row's third line,
    // column 5.
    const auto row_palette = [](u32 r) { return palette_at(world().rows[kRowsCastle][r] + 64 + 5); };
    EXPECT_EQ(row_palette(0), 1u);
    // Palette 2 marks the cursor's row and 1 the others. On page 8 the pair becomes 5 and 6, and a
    // running press timer shows the cursor's row plain.
    EXPECT_EQ(row_palette(2), 2u);
    pause_words().pressTimer = 4;
    Pause_HighlightRows(false);
    EXPECT_EQ(row_palette(2), 1u) << "the press look";
    pause_words().pressTimer = 0;
    pause_words().page = 8;
    Pause_HighlightRows(false);
    EXPECT_EQ(row_palette(2), 5u) << "the control-mode page's palettes";
    EXPECT_EQ(row_palette(1), 6u);
    // The tile bits stay.
    world().screens[1][2 * 130] = 0x34;
    Pause_HighlightRows(false);
    // The palette number fills the top four bits of a 16-bit map entry. Repainting must therefore
    // leave the low byte, which holds the tile number, as it was.
    EXPECT_EQ(world().screens[1][2 * 130], 0x34);
}

TEST_F(PauseMenu, ARowTableReachingPastTheMapPaintsOnlyInsideIt) {
    world().rows[kRowsCastle] = {1000, 2000, 60000, 65535};
    world().screens[1].assign(2048, 0);
    open_and_settle();
    pause_words().cursor = 0;
    Pause_HighlightRows(false);
    // A row is 128 entries, and 2048 bytes hold 1024 of them. Row 0 starts at 1000 and would run
    // to 1127, so it is cut at 1023, the last entry painted; the other three rows start too far
    // out to touch the map.
    EXPECT_EQ(palette_at(1023), 2u);
}

TEST_F(PauseMenu, TheStateViewShowsThePauseAndItsPage) {
    // Both variables start with values the view must not return, so the checks fail if it leaves
    // them unwritten.
    bool paused = true;
    int state = -1;
    ASSERT_TRUE(pause_state_view(&paused, &state));
    EXPECT_FALSE(paused);
    open_and_settle();
    ASSERT_TRUE(pause_state_view(&paused, &state));
    EXPECT_TRUE(paused);
    EXPECT_EQ(state, 1);
}

}  // namespace
