// The minigame menu's render on a menu scene object: the sprites it puts on
// the touch screen's list, read back from the program's sprite lists after a
// frame of slot 9. Sprite n of the menu's table draws tile 100 + n at its
// place, so every entry names the sprite it came from; a scaled entry shows
// its scale in its affine set.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hosting/p32.h"
#include "qvo/backup/backup_services.h"
#include "qvo/io/io.h"
#include "src/minigames/framework/launch_row.h"
#include "src/minigames/menu/mg_menu_save.h"
#include "src/minigames/menu/mg_menu_scene.h"
#include "src/twod/twod_game.h"
#include "tests/support/game_data_fixture.h"
#include "tests/src/minigames/menu_render/menu_world.h"

namespace {

using menu_render::Drawn;
using menu_render::MenuWorld;
using menu_render::T;

// Joins the drawn sprites' names and places in list order, so a failed check prints something like
// "tab0*(24,24) tab1(24,72)" instead of raw tiles.
std::string show(const std::vector<Drawn>& v) {
    std::string s;
    for (const Drawn& d : v) s += menu_render::name(d) + " ";
    return s;
}

// The drawn entries of one sprite.
std::vector<Drawn> only(const std::vector<Drawn>& drawn, u32 tile) {
    // The result keeps the order of the sprite list. The checks compare whole vectors, so a sprite
    // drawn twice or in another order fails them.
    std::vector<Drawn> out;
    for (const Drawn& d : drawn)
        if (d.tile == tile) out.push_back(d);
    return out;
}
// The range is half open: end is the first tile left out. Callers pass the last sprite's tile plus
// one, and rely on the sprites between lying side by side in MgMenuSprite.
std::vector<Drawn> only_range(const std::vector<Drawn>& drawn, u32 first, u32 end) {
    std::vector<Drawn> out;
    for (const Drawn& d : drawn)
        if (d.tile >= first && d.tile < end) out.push_back(d);
    return out;
}

// googletest builds a new fixture for each test, so each starts from MenuWorld's state: a zeroed
// scene (group 0 hovered, timers and blink counters 0), page 0, nothing played and only rows 0 to
// 7 unlocked. Nothing is reset between the cases of a loop inside one test; a case has to set or
// clear what the one before it changed.
struct MenuRender : ::testing::Test {
    MenuWorld world;
};

// ---- The caption ----

TEST_F(MenuRender, TheCaptionSaysSavingWhileTheSaveIsPending) {
    struct Case {
        u8 pending;
        u32 caption;
    } const cases[] = {{0, T(kMgMenuCaption)}, {1, T(kMgMenuCaptionSaving)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.pending));
        mg_menu_save_pending() = c.pending;
        const std::vector<Drawn> drawn = world.render();
        // The next check indexes drawn[0], so an empty list has to end the test here.
        ASSERT_FALSE(drawn.empty());
        // The caption is expected as the first entry of the list, ahead of the tabs and all else,
        // whichever of its two sprites is used.
        EXPECT_EQ(drawn[0], (Drawn{c.caption, 128, 164, 4096})) << show(drawn);
        // The two counts add up to one, so the plain and the saving caption can't both be drawn.
        EXPECT_EQ(only(drawn, T(kMgMenuCaption)).size() + only(drawn, T(kMgMenuCaptionSaving)).size(), 1u);
    }
}

// ---- Tabs and their badges ----

TEST_F(MenuRender, TheHoveredGroupsTabIsTheSelectedOne) {
    struct Case {
        s32 hovered;  // a row base
        int selected;  // the tab drawn selected, -1 none
    } const cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {7, -1}};
    // The tables give tab k the row base k, so a hovered value of 7 matches no tab and all four
    // must be drawn plain.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hovered);
        world.scene->hoveredGroup = c.hovered;
        const std::vector<Drawn> drawn = world.render();
        for (int k = 0; k < 4; ++k) {
            const bool selected = k == c.selected;
            const u32 tile = T(static_cast<MgMenuSprite>((selected ? kMgMenuTabSelected0 : kMgMenuTabPlain0) + k));
            EXPECT_EQ(only(drawn, tile), (std::vector<Drawn>{{tile, 24, 24 + 48 * k, 4096}})) << "tab " << k;
            // The other form of the same tab must be missing. A tab drawn in both forms would pass
            // the check above.
            const u32 other = T(static_cast<MgMenuSprite>((selected ? kMgMenuTabPlain0 : kMgMenuTabSelected0) + k));
            EXPECT_TRUE(only(drawn, other).empty()) << "tab " << k;
        }
    }
}

TEST_F(MenuRender, ATabsBadgeBlinksAndShowsOnlyWithAnUnplayedUnlockedGame) {
    // Every row 0..7 is unlocked; mark every one played but row 2 (group 2,
    // position 0), and unlock row 8 + 5 = 13 (group 1, position 3) unplayed.
    world.unlock_bits(1u << 5);
    // A row is 4 * position + group, so playing rows 0 to 7 except 2 leaves groups 0 and 3 with
    // nothing new. Group 2 keeps row 2, and group 1 gets its badge from row 13 = 4 * 3 + 1, which
    // lies further down than its first two positions.
    for (int row = 0; row < 8; ++row)
        if (row != 2) world.play(row);
    struct Case {
        s32 blinkB;
        u32 frame;
    } const cases[] = {{0, T(kMgMenuBadge0)}, {31, T(kMgMenuBadge0)}, {32, T(kMgMenuBadge0) + 1}, {63, T(kMgMenuBadge0) + 1}};
    // The badge frame changes halfway through a count of 64: 0 to 31 show the first picture, 32 to
    // 63 the second. The cases stand on both sides of the change and at both ends.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blinkB);
        world.scene->blinkB = c.blinkB;
        world.scene->scrolling = 1;  // the page's own badges stay away
        const std::vector<Drawn> drawn = world.render();
        // Exactly two badges, in tab order: group 1 at y 40 + 48 = 88 and group 2 at y 40 + 96 =
        // 136. A badge on tab 0 or 3 would lengthen the vector and fail.
        EXPECT_EQ(only_range(drawn, T(kMgMenuBadge0), T(kMgMenuBadge0) + 2),
                  (std::vector<Drawn>{{c.frame, 24, 40 + 48 * 1, 4096}, {c.frame, 24, 40 + 48 * 2, 4096}}))
            << show(drawn);
    }
}

TEST_F(MenuRender, EachTabsBadgeComesBeforeItsTab) {
    world.scene->scrolling = 1;  // the page's own badges stay away
    const std::vector<Drawn> drawn = world.render();
    // Both tab forms and both badge frames are neighbours in the sprite table, so one range picks
    // them all out and keeps their order relative to each other.
    const std::vector<Drawn> tabs_and_badges = only_range(drawn, T(kMgMenuTabSelected0), T(kMgMenuBadge0) + 2);
    std::vector<Drawn> expected;
    // Nothing is played in a fresh world and each group has unlocked rows, so all four tabs carry
    // a badge. Tab 0 is the selected one because the zeroed scene hovers group 0.
    for (int k = 0; k < 4; ++k) {
        expected.push_back({T(kMgMenuBadge0), 24, 40 + 48 * k, 4096});
        expected.push_back({T(static_cast<MgMenuSprite>((k == 0 ? kMgMenuTabSelected0 : kMgMenuTabPlain0) + k)), 24,
                            24 + 48 * k, 4096});
    }
    EXPECT_EQ(tabs_and_badges, expected) << show(drawn);
}

// ---- Arrows ----

TEST_F(MenuRender, TheArrowsWobbleWithBlinkA) {
    world.unlock_bits(1u << (4 * 6 - 8));  // row 24: group 0, position 6
    struct Case {
        s32 blinkA, w;
    } const cases[] = {{0, 0}, {1, 0}, {2, 1}, {31, 15}, {32, 16}, {33, 15}, {62, 1}, {63, 0}};
    // The offset w rises by one every two counts up to 16 at blinkA 32, then falls the same way:
    // 31 gives 31 / 2 = 15, and 33 gives (64 - 33) / 2 = 15, both rounded down.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blinkA);
        world.scene->blinkA = c.blinkA;
        mg_menu_page() = 0;
        std::vector<Drawn> drawn = world.render();
        EXPECT_EQ(only(drawn, T(kMgMenuArrowRight)), (std::vector<Drawn>{{T(kMgMenuArrowRight), 224 + c.w, 96, 4096}}));
        EXPECT_TRUE(only(drawn, T(kMgMenuArrowLeft)).empty());
        // On the second page the left arrow takes over and moves the opposite way: at blinkA 32
        // the right arrow stands at 224 + 16 = 240 and the left one at 80 - 16 = 64.
        mg_menu_page() = 1;
        drawn = world.render();
        EXPECT_EQ(only(drawn, T(kMgMenuArrowLeft)), (std::vector<Drawn>{{T(kMgMenuArrowLeft), 80 - c.w, 96, 4096}}));
        EXPECT_TRUE(only(drawn, T(kMgMenuArrowRight)).empty());
    }
}

TEST_F(MenuRender, TheRightArrowNeedsSomethingUnlockedOnTheGroupsSecondPage) {
    struct Case {
        u32 unlock;  // unlock bits (row 8 + k)
        s32 rowBase;
        size_t arrows;
    } const cases[] = {
        {0, 0, 0},                      // nothing past position 5 anywhere
        {1u << (24 - 8), 0, 1},         // row 24: group 0's position 6
        {1u << (35 - 8), 3, 1},         // row 35: group 3's position 8
        {1u << (35 - 8), 0, 0},         // another group's second page
        {1u << (20 - 8), 0, 0},         // row 20: group 0's position 5 (first page)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unlock);
        // unlock_bits only adds bits, so without this the rows unlocked by earlier cases would
        // still count.
        world.clear_save();
        world.unlock_bits(c.unlock);
        // The arrow follows the row base, not the hovered tab: hoveredGroup stays 0 throughout,
        // yet the case with row base 3 expects an arrow for row 35 = 4 * 8 + 3.
        mg_menu_row_base() = c.rowBase;
        mg_menu_page() = 0;
        EXPECT_EQ(only(world.render(), T(kMgMenuArrowRight)).size(), c.arrows);
    }
}

// An arrow swells over its press (18 frames) and the back button over its
// press (28): 1.0, up by a quarter over four frames, back to 1.0.
TEST_F(MenuRender, TheArrowsAndTheBackButtonSwellWithTheirPressTimers) {
    world.unlock_bits(1u << (24 - 8));
    struct Case {
        s32 t, scale;
    } const arrows[] = {{0, 4096}, {9, 4096}, {10, 4096}, {11, 4352}, {13, 4864}, {14, 5120}, {16, 4608}, {18, 4096}};
    // The swell fills timer values 10 to 18 with its peak at 14, changing by 256 a step: 11 gives
    // 4096 + 256 = 4352, 14 gives 4096 + 1024 = 5120, 16 gives 4096 + 512 = 4608. Below 10 the
    // arrow keeps its plain size.
    for (const Case& c : arrows) {
        SCOPED_TRACE(c.t);
        mg_menu_page() = 0;
        world.scene->rightPress = c.t;
        std::vector<Drawn> drawn = only(world.render(), T(kMgMenuArrowRight));
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].scale, c.scale) << "right";
        // The timer is cleared before the page turns, so the left arrow is measured with only its
        // own press running.
        world.scene->rightPress = 0;
        mg_menu_page() = 1;
        world.scene->leftPress = c.t;
        drawn = only(world.render(), T(kMgMenuArrowLeft));
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].scale, c.scale) << "left";
        world.scene->leftPress = 0;
    }
    // The same curve as the arrows', ten counts later: it starts from 20, peaks at 24 and is back
    // to plain size at 28.
    const Case back[] = {{0, 4096}, {19, 4096}, {20, 4096}, {21, 4352}, {23, 4864}, {24, 5120}, {26, 4608}, {28, 4096}};
    for (const Case& c : back) {
        SCOPED_TRACE(c.t);
        world.scene->backPress = c.t;
        const std::vector<Drawn> drawn = only(world.render(), T(kMgMenuBack));
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].scale, c.scale);
        // The place is compared only for an unscaled entry; the swollen cases check the scale
        // alone.
        if (c.scale == 4096) EXPECT_EQ(drawn[0], (Drawn{T(kMgMenuBack), 232, 160, 4096}));
    }
}

// ---- Records ----

// The records of position 0 (row 0) by its score type, at its record place.
TEST_F(MenuRender, ARecordIsLaidOutByItsScoreType) {
    const MgMenuPlace& place = world.places[0];
    const s32 x = place.recordX, y = place.recordY;
    // The ten digit sprites follow each other in the table, so digit d is found by adding d to the
    // first.
    auto digit = [](int d) { return T(static_cast<MgMenuSprite>(kMgMenuDigit0 + d)); };
    // Numbers are aligned on the left and drawn from the last digit back. Beside an icon the
    // leftmost digit stands at x - 4, so 47 puts its 7 at x + 4; type 3 starts at x - 20, so six
    // digits end at x + 20. Type 5 turns frames into seconds and hundredths at 60 a second: 59
    // frames are 0 seconds and 59 * 100 / 60 = 98. The hundredths always take two digits, the
    // seconds only as many as they need.
    struct Case {
        u32 type;
        s32 record;
        std::vector<Drawn> drawn;  // right to left
    } const cases[] = {
        {1, 47, {{T(kMgMenuRecordIcon0), x - 16, y, 4096}, {digit(7), x + 4, y, 4096}, {digit(4), x - 4, y, 4096}}},
        {2, 0, {{T(kMgMenuRecordIcon0) + 1, x - 16, y, 4096}, {digit(0), x - 4, y, 4096}}},
        {4, 5, {{T(kMgMenuRecordIcon0) + 2, x - 16, y, 4096}, {digit(5), x - 4, y, 4096}}},
        {3, 1234, {{digit(4), x + 4, y, 4096}, {digit(3), x - 4, y, 4096}, {digit(2), x - 12, y, 4096},
                   {digit(1), x - 20, y, 4096}}},
        {3, 999999, {{digit(9), x + 20, y, 4096}, {digit(9), x + 12, y, 4096}, {digit(9), x + 4, y, 4096},
                     {digit(9), x - 4, y, 4096}, {digit(9), x - 12, y, 4096}, {digit(9), x - 20, y, 4096}}},
        // 1234 frames: 20 seconds and 34 frames, 56 hundredths.
        {5, 1234, {{digit(0), x - 8, y, 4096}, {digit(2), x - 16, y, 4096}, {T(kMgMenuColon), x, y - 8, 4096},
                   {digit(5), x + 8, y, 4096}, {digit(6), x + 16, y, 4096}}},
        {5, 59, {{digit(0), x - 16, y, 4096}, {T(kMgMenuColon), x, y - 8, 4096}, {digit(9), x + 8, y, 4096},
                 {digit(8), x + 16, y, 4096}}},
        {5, 600, {{digit(0), x - 8, y, 4096}, {digit(1), x - 16, y, 4096}, {T(kMgMenuColon), x, y - 8, 4096},
                  {digit(0), x + 8, y, 4096}, {digit(0), x + 16, y, 4096}}},
        {0, 1234, {}},
        {6, 1234, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + ", record " + std::to_string(c.record));
        world.set_row(0, c.type);
        world.set_record(0, c.record);
        const std::vector<Drawn> drawn = world.render();
        EXPECT_EQ(world.record_sprites(drawn), c.drawn) << show(drawn);
    }
}

// A negative value drops the digits but not the icon of types 1, 2 and 4. Type 5 loses its colon
// as well, so nothing of it is left.
TEST_F(MenuRender, ANegativeRecordDrawsNoNumber) {
    struct Case {
        u32 type;
        std::vector<u32> drawn;  // the record's sprites
    } const cases[] = {
        {1, {T(kMgMenuRecordIcon0)}}, {2, {T(kMgMenuRecordIcon0) + 1}}, {4, {T(kMgMenuRecordIcon0) + 2}}, {3, {}}, {5, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        world.set_row(0, c.type);
        world.set_record(0, -1);
        std::vector<u32> tiles;
        // Only the tiles are kept; the icons' places are already checked by the layout test.
        for (const Drawn& d : world.record_sprites(world.render())) tiles.push_back(d.tile);
        EXPECT_EQ(tiles, c.drawn);
    }
}

// Only the shown page's unlocked positions show a record: 0..5 on the first
// page, 6..8 on the second; a locked one shows none.
TEST_F(MenuRender, RecordsAndBadgesFollowThePageAndTheLocks) {
    world.unlock_bits(1u << (24 - 8) | 1u << (32 - 8));  // group 0's positions 6 and 8
    // All rows get a score type, and all nine positions of group 0 a record, locked ones too. A
    // locked position that was drawn by mistake would therefore show up as an extra digit.
    for (int row = 0; row < 36; ++row) world.set_row(row, 3);
    for (int p = 0; p < 9; ++p) world.set_record(4 * p, p);  // position p shows the digit p
    struct Case {
        u8 page;
        std::vector<int> positions;
    } const cases[] = {{0, {0, 1}}, {1, {6, 8}}};
    // On page 0, positions 2 to 5 (rows 8 to 20) are locked, which leaves 0 and 1. On page 1,
    // position 7 (row 28) is locked between the unlocked 6 and 8, so a gap must not end the walk.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.page));
        mg_menu_page() = c.page;
        const std::vector<Drawn> drawn = world.render();
        std::vector<Drawn> records, badges;
        for (int p : c.positions) {
            records.push_back({T(static_cast<MgMenuSprite>(kMgMenuDigit0 + p)), world.places[p].recordX - 20,
                               world.places[p].recordY, 4096});
            // The render adds 48 to the table's badge y: position 0 holds -20 and its badge
            // appears at 28.
            badges.push_back({T(kMgMenuBadge0), world.places[p].badgeX, world.places[p].badgeY + 48, 4096});
        }
        EXPECT_EQ(world.record_sprites(drawn), records) << show(drawn);
        EXPECT_EQ(world.page_badges(drawn), badges) << show(drawn);
    }
}

TEST_F(MenuRender, APlayedPositionLosesItsBadge) {
    // Positions 0 and 1 are the only unlocked ones on this page, so once row 4 is played a single
    // badge remains.
    world.play(4);  // position 1 of group 0
    const std::vector<Drawn> drawn = world.render();
    EXPECT_EQ(world.page_badges(drawn),
              (std::vector<Drawn>{{T(kMgMenuBadge0), world.places[0].badgeX, world.places[0].badgeY + 48, 4096}}));
}

// ---- Scrolling ----

TEST_F(MenuRender, WhileThePageScrollsNoArrowsRecordsOrPageBadges) {
    world.unlock_bits(1u << (24 - 8));
    world.set_row(0, 3);
    world.set_record(0, 7);
    // The case at rest is the control: it proves that the arrow, the record and the two badges
    // would be there, so their absence while scrolling means something.
    for (u8 scrolling : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(scrolling));
        world.scene->scrolling = scrolling;
        const std::vector<Drawn> drawn = world.render();
        const size_t shown = scrolling ? 0 : 1;
        EXPECT_EQ(only(drawn, T(kMgMenuArrowRight)).size(), shown);
        // One sprite at rest, since the record 7 is a single digit and the other rows keep score
        // type 0, which draws nothing.
        EXPECT_EQ(world.record_sprites(drawn).size(), shown);
        EXPECT_EQ(world.page_badges(drawn).size(), scrolling ? 0u : 2u);
        // The caption, the back button and the four tabs are drawn in both cases; scrolling only
        // takes away what belongs to the page.
        EXPECT_EQ(only(drawn, T(kMgMenuCaption)).size(), 1u);
        EXPECT_EQ(only(drawn, T(kMgMenuBack)).size(), 1u);
        EXPECT_EQ(only_range(drawn, T(kMgMenuTabSelected0), T(kMgMenuTabPlain0) + 4).size(), 4u);
    }
}

// ---- Damaged data ----

TEST_F(MenuRender, ADefinitionThatRunsPastItsDataIsRefusedWithOneLine) {
    world.break_sprite(kMgMenuBack);
    // The capture spans both renders, since the point is that the second one adds no further
    // message.
    testing::internal::CaptureStderr();
    const std::vector<Drawn> first = world.render();
    world.render();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(only(first, T(kMgMenuBack)).empty());
    EXPECT_EQ(only(first, T(kMgMenuCaption)).size(), 1u) << "the rest still draws";
    // 26 is the back button's index in the sprite table, counted from 0.
    EXPECT_NE(said.find("[mgm] menu sprite 26 at 0x"), std::string::npos) << said;
    EXPECT_NE(said.find("runs past the end of its data; not drawn"), std::string::npos) << said;
    // The first and the last "[mgm]" are the same place only if there is a single one. The check
    // above has already shown that there is at least one.
    EXPECT_EQ(said.find("[mgm]"), said.rfind("[mgm]")) << "once: " << said;
}

TEST_F(MenuRender, ASpriteTableShorterThanItsRowsIsNotBound) {
    // Capturing starts before the table is bound, so the message is caught whether it comes from
    // the binding or from the first render.
    testing::internal::CaptureStderr();
    world.bind_short_sprite_table();
    const std::vector<Drawn> drawn = world.render();
    const std::string said = testing::internal::GetCapturedStderr();
    // Without a bound sprite table the whole frame stays empty, the caption included, unlike the
    // single bad definition above, which costs only its own sprite.
    EXPECT_TRUE(drawn.empty()) << show(drawn);
    EXPECT_NE(said.find("[data] key minigame.menu.sprites"), std::string::npos) << said;
    // The table has 29 sprites of 4 bytes each, 116 in all; the short one lacks the last and holds
    // 28 * 4 = 112.
    EXPECT_NE(said.find("holds 112 bytes, under the 116 its readers need; not bound"), std::string::npos) << said;
}

}  // namespace
