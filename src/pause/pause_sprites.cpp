// The pause menu's sprites, drawn by the Stage's render while the pause is
// open: the versus banner, the castle page's browser arrows, star line and
// coin record, the course page's counts, the reduced page's sprite, the
// cursor hand and the mode pictures of the option pages and the sound arrows.

#include "render/twod/twod_services.h"
#include "src/game_services.h"
#include "src/pause/pause.h"
#include "src/pause/pause_services.h"
#include "src/stage/stage_frame_steps.h"
#include "src/save/save_data.h"
#include "src/twod/twod_game.h"
#include "src/twod/twod_game_services.h"

namespace {

// A sprite that the game's data does not provide is skipped, so callers need not check for it.
void top(PauseSprite s, int variant, s32 x, s32 y) {
    if (const void* def = pause_sprite(s, variant)) OAM::DrawSprite(0, def, x, y, -1, -1, 4096, 4096, 0, -1);
}
void bottom(PauseSprite s, int variant, s32 x, s32 y) {
    if (const void* def = pause_sprite(s, variant)) OAM::DrawSpriteAt(def, x, y);
}

s32 button_x(bool back) {
    // Only the OK button moves with the language; back stays in one place.
    if (back) return 206;
    const u8 language = GetLanguage();
    return language == 5 ? 70 : language == 3 ? 78 : 86;
}

// The castle page's view of a course: its stars from star 1 on, the next-star
// marker, and the coin record line.
void course_stars(int course) {
    const bool first = SaveData::IsStarCollected(course, 0) != 0;
    // Star 0 has its own sprite at the end of the coin line, so it is taken out of the count for
    // the row.
    const int n = CountStarsCollectedInLevelToDisplay(static_cast<u32>(course)) - (first ? 1 : 0);
    s32 x = 80;
    if (n <= 0) {
        top(kSpriteNextStar, 0, 80, 96);
    } else {
        int drawn = 0;
        bool empty = false;
        // The row ends at the last collected star, with gaps drawn empty. If stars 1 and 3 are
        // collected, n is 2: full at 80, empty at 96, full at 112, then it stops. A row with a gap
        // gets no next-star marker after it.
        for (int star = 1; star < 8 && drawn < n; ++star, x += 16) {
            const bool collected = SaveData::IsStarCollected(course, star) != 0;
            top(kSpriteCourseStar, collected ? 0 : 1, x, 96);
            if (collected)
                ++drawn;
            else
                empty = true;
        }
        if (!empty && n + (first ? 0 : 1) != 8) top(kSpriteNextStar, 0, x, 96);
    }
    top(kSpriteCoin, 0, 112, 112);
    top(kSpriteTimes, 0, 128, 120);
    DrawNumber(SaveData::GetCoinRecord(course), 136, 112, false, 0);
    if (first) top(kSpriteStar, 0, 176, 120);
}

void castle_sprites(const PauseWords& p) {
    if (!p.noCourses && p.page == 1) {
        // The arrow just used is drawn two pixels further out, on both screens.
        const s32 left = p.arrowSide == 1 ? 18 : 20, right = p.arrowSide == 2 ? 238 : 236;
        top(kSpriteBrowserArrow, 0, left, 96);
        top(kSpriteBrowserArrow, 1, right, 96);
        bottom(kSpriteBrowserArrow, 0, left, 16);
        bottom(kSpriteBrowserArrow, 1, right, 16);
    }
    if (p.courseIndex >= kTotalPage) {
        top(kSpriteStar, 0, 112, 96);
        top(kSpriteTimes, 0, 128, 96);
        DrawNumber(CountStarsCollectedInLevelToDisplay(kCastleCourse), 136, 88, false, 0);
    } else {
        course_stars(p.courseIndex);
    }
}

void course_counts(int course) {
    top(kSpriteStar, 0, 88, 140);
    top(kSpriteTimes, 0, 104, 140);
    DrawNumber(CountStarsCollectedInLevelToDisplay(static_cast<u32>(course)), 112, 132, false, 0);
    top(kSpriteCoin, 0, 136, 132);
    top(kSpriteTimes, 0, 152, 140);
    DrawNumber(SaveData::GetCoinRecord(course), 160, 132, false, 0);
}

}  // namespace

void Pause_DrawSprites() {
    const PauseWords& p = pause_words();
    const u8 page = p.page;
    // These pages do not get the usual bottom screen update.
    const bool own_screen = page == 7 || page == 8 || page == 11 || page == 14 || page == 15;
    if (pause_player_may_stay() && !own_screen) UpdateBottomScreenMode();
    const int course = pause_current_course();
    if (pause_versus_running()) {
        top(kSpriteVersusBanner, GetLanguage(), 128, 96);
    } else {
        // Page 1 is the castle page. In the castle its sprites also stay up on the other pages,
        // except the control-mode ones, which put their mode picture there.
        if (page == 1 || (course == kCastleCourse && page != 7 && page != 8)) castle_sprites(p);
        // course_setup turns this layer bit on and the control-mode set-up turns it off, so the
        // counts come and go with the layer.
        if ((game_display_layer_mask(0) & 0x08) && course >= 0 && course < kTotalPage) course_counts(course);
        if (page == 11) bottom(kSpriteReducedPage, 0, 128, 96);
    }
    if (page == 7 || page == 8) {
        // Cursor values from 3 up mean the button row, whose height follows the same 40-pixel
        // step: 48 + 40 * 3 = 168.
        const bool buttons = p.cursor >= 3;
        bottom(kSpriteCursorHand, 0, buttons ? button_x(p.backPressed) : 38, 48 + 40 * (buttons ? 3 : p.cursor));
        // Each mode has eight slots, one per language: mode 1 in language 3 is picture 11. It
        // shows the selected mode, even while the hand is on the buttons.
        top(kSpriteModePicture, p.selectedMode * 8 + GetLanguage(), 128, 96);
    } else if (page == 10) {
        const bool buttons = p.cursor >= 2;
        // The two option rows put the hand at 56 and 104; the buttons are at 168, as on the
        // control-mode page.
        bottom(kSpriteCursorHand, 0, buttons ? button_x(p.backPressed) : 14, buttons ? 168 : 56 + 48 * p.cursor);
        bottom(kSpriteSoundArrow, 0, p.arrowSide == 1 ? 98 : 100, 56);
        bottom(kSpriteSoundArrow, 1, p.arrowSide == 2 ? 246 : 244, 56);
    }
}
