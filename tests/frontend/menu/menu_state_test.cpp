// The menu's page machine: paths of keys through the pages, the value rows,
// text editing and the labels the player reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/menu/menu_canvas.h"
#include "frontend/menu/menu_draw.h"
#include "frontend/menu/menu_state.h"

namespace {

// Short names keep a key path readable in the table: {D, D, S} is down twice, then select.
constexpr int U = kMenuUp, D = kMenuDown, L = kMenuLeft, R = kMenuRight, S = kMenuSelect, B = kMenuBack;

// Drives the menu through menu_handle_key and reads the outcome from the one global MenuState,
// which is reset before each test. The returned number is an action for the caller to carry out,
// such as 4 for saving, and 0 when the menu dealt with the key by itself.
class MenuMachine : public ::testing::Test {
protected:
    void SetUp() override { menu_state_reset(menu_state()); }
    MenuState& st() { return menu_state(); }
    // Returns the actions in key order, one for each key, so a test can also look at the steps in
    // between.
    std::vector<int> press(std::initializer_list<int> keys) {
        std::vector<int> actions;
        for (int k : keys) actions.push_back(menu_handle_key(k));
        return actions;
    }
    // The label depends on the open page and its current values, so it must be asked for after the
    // state is set. The copy into a string outlives the local buffer.
    std::string label(int item) {
        char buf[80];
        menu_item_label(item, buf, sizeof buf);
        return buf;
    }
};

// One row of the path table: where to start, which keys to press, and the page, the item and the
// action expected after the last key. Actions of earlier keys are not compared.
struct PathCase {
    const char* name;
    int start_page;
    bool in_game;
    std::vector<int> keys;
    int page;
    int item;
    int last_action;
};

// Two kinds of result appear. A plain page change returns 0 and lands on item 0 of the new page. A
// key that needs outside work returns its action and leaves the page as it is: "options save and
// back" stays on item 6 of the options with action 4. Paths starting with U rely on the wrap from
// the first item to the last. The in-game rows show that leaving leads to the paused page instead
// of the main page.
TEST_F(MenuMachine, KeyPathsLeadToTheirPages) {
    const PathCase cases[] = {
        {"main HOST", kPageMain, false, {S}, kPageHost, 0, 0},
        {"main JOIN", kPageMain, false, {D, S}, kPageJoin, 0, 0},
        {"main MODS", kPageMain, false, {D, D, S}, kPageMods, 0, 0},
        {"main OPTIONS", kPageMain, false, {D, D, D, S}, kPageOptions, 0, 0},
        {"main QUIT page", kPageMain, false, {U, S}, kPageQuit, 0, 0},
        {"back on main asks to quit", kPageMain, false, {B}, kPageQuit, 0, 0},
        {"quit confirmed", kPageQuit, false, {D, S}, kPageQuit, 1, 9},
        {"keep playing", kPageQuit, false, {S}, kPageMain, 0, 0},
        {"keep playing in game", kPageQuit, true, {S}, kPagePaused, 0, 0},
        {"host single player", kPageHost, false, {U, U, S}, kPageSingle, 0, 0},
        {"single player back key", kPageSingle, false, {B}, kPageHost, 0, 0},
        {"single player start", kPageSingle, false, {D, S}, kPageSingle, 1, 1},
        {"single BACK item", kPageSingle, false, {U, S}, kPageHost, 0, 0},
        {"host BACK item", kPageHost, false, {U, S}, kPageMain, 0, 0},
        {"join back key", kPageJoin, false, {B}, kPageMain, 0, 0},
        {"options to controls", kPageOptions, false, {D, D, S}, kPageControls, 0, 0},
        {"options to misc", kPageOptions, false, {D, D, D, D, D, S}, kPageMisc, 0, 0},
        {"options save and back", kPageOptions, false, {U, S}, kPageOptions, 6, 4},
        {"camera back key saves", kPageCamera, false, {B}, kPageCamera, 0, 4},
        {"player to colours", kPagePlayer, false, {D, D, D, D, S}, kPageColors, 0, 0},
        {"player OPEN MODS by right", kPagePlayer, false, {D, R}, kPageMods, 0, 0},
        {"colours to presets", kPageColors, false, {U, U, S}, kPagePresets, 0, 0},
        {"presets back key", kPagePresets, false, {B}, kPageColors, 0, 0},
        {"mods texture tools", kPageMods, false, {U, U, S}, kPageTexturePacks, 0, 0},
        {"texture tools back key", kPageTexturePacks, false, {B}, kPageMods, 0, 0},
        {"packs list", kPageTexturePacks, false, {S}, kPagePacks, 0, 31},
        {"packs back item", kPagePacks, false, {U, S}, kPageTexturePacks, 0, 0},
        {"mods back in game", kPageMods, true, {B}, kPagePaused, 0, 0},
        {"paused resume", kPagePaused, true, {S}, kPagePaused, 0, 15},
        {"paused back key", kPagePaused, true, {B}, kPagePaused, 0, 15},
        {"paused quit", kPagePaused, true, {U, S}, kPageQuit, 0, 0},
        {"lobby leave by back", kPageLobby, false, {B}, kPageLobby, 0, 19},
        {"controls bind a row", kPageControls, false, {D, D, S}, kPageControls, 2, 20},
        {"controls reset", kPageControls, false, {U, U, S}, kPageControls, 14, 23},
        {"sound next song", kPageSound, false, {D, D, D, S}, kPageSound, 3, 5},
        {"display refresh files", kPageDisplay, false, {U, U, S}, kPageDisplay, 5, 8},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        menu_state_reset(st());
        // Set after the reset and before the page opens, so that the page is opened in the right
        // situation and no row inherits the flag from the one before.
        st().in_game = c.in_game;
        menu_open_page(c.start_page);
        int last = 0;
        for (int k : c.keys) last = menu_handle_key(k);
        EXPECT_EQ(st().page, c.page);
        EXPECT_EQ(st().item, c.item);
        EXPECT_EQ(last, c.last_action);
    }
}

// Action 4 does not change the page. The menu notes in return_page where to go once the save is
// done. Sound goes back to the options and colours to the player page, while the options choose
// between main and paused by in_game.
TEST_F(MenuMachine, SavingReturnsToTheRightPage) {
    menu_open_page(kPageSound);
    st().item = 6;
    EXPECT_EQ(menu_handle_key(S), 4);
    EXPECT_EQ(st().return_page, kPageOptions);
    menu_open_page(kPageOptions);
    st().item = 6;
    EXPECT_EQ(menu_handle_key(S), 4);
    EXPECT_EQ(st().return_page, kPageMain);
    st().in_game = 1;
    EXPECT_EQ(menu_handle_key(B), 4);
    EXPECT_EQ(st().return_page, kPagePaused);
    // in_game is still set here, and colours nevertheless return to the player page.
    menu_open_page(kPageColors);
    EXPECT_EQ(menu_handle_key(B), 4);
    EXPECT_EQ(st().return_page, kPagePlayer);
}

TEST_F(MenuMachine, UpAndDownWrap) {
    menu_open_page(kPageOptions);
    menu_handle_key(U);
    // The options have seven items, 0 to 6, so up from the first lands on 6.
    EXPECT_EQ(st().item, 6);
    menu_handle_key(D);
    EXPECT_EQ(st().item, 0);
    menu_open_page(kPageControls);
    // Up from row 0 passes item 15, then 14, the reset line, and reaches 13, the last binding row.
    // There binding_row follows the item, which is what a capture relies on.
    press({U, U, U});
    EXPECT_EQ(st().item, 13);
    EXPECT_EQ(st().binding_row, 13);
}

TEST_F(MenuMachine, ValueRows) {
    menu_open_page(kPageSound);
    st().volume = 95;
    menu_handle_key(R);
    EXPECT_EQ(st().volume, 100);
    st().volume = 5;
    menu_handle_key(L);
    EXPECT_EQ(st().volume, 0);

    // Without custom songs MUSIC runs OFF, RANDOM QV, the 33 songs, OFF again.
    st().item = 1;
    // -2 is OFF, -1 RANDOM QV and 0 to 32 are the songs, 35 values in all. The 36 presses go round
    // once and one step further: the 35th, seen[34], is OFF again and the next repeats the first.
    st().music = -2;
    std::vector<int> seen;
    for (int i = 0; i < 36; ++i) {
        menu_handle_key(R);
        seen.push_back(st().music);
    }
    EXPECT_EQ(seen.front(), -1);
    EXPECT_EQ(seen[1], 0);
    EXPECT_EQ(seen[33], 32);
    EXPECT_EQ(seen[34], -2);
    EXPECT_EQ(seen[35], -1);
    st().music = 200;  // out of the list: counts as RANDOM QV
    // 200 is treated as -1, so one step to the right gives song 0.
    menu_handle_key(R);
    EXPECT_EQ(st().music, 0);

    menu_open_page(kPageDisplay);
    st().frame_rate = 75;
    menu_handle_key(R);
    EXPECT_EQ(st().frame_rate, 90);
    // The value is set back so that both directions are tried from 75: right gives 90, left gives
    // 0.
    st().frame_rate = 75;
    menu_handle_key(L);
    EXPECT_EQ(st().frame_rate, 0);
    // 0 is the first rate and 240 the last, so left from 0 wraps to the far end.
    st().frame_rate = 0;
    menu_handle_key(L);
    EXPECT_EQ(st().frame_rate, 240);
    EXPECT_EQ(label(0), "FRAME RATE     < 240 >");

    menu_open_page(kPageCamera);
    st().camera_mode = 3;
    menu_handle_key(R);
    EXPECT_EQ(st().camera_mode, 0);
    EXPECT_EQ(label(0), "CAMERA         < ANALOG >");
}

TEST_F(MenuMachine, SaveSlotsAndDamagedSlots) {
    menu_open_page(kPageHost);
    // On the host page left and right move among the three file cards, and save_slot follows the
    // item. From card 1, two steps left go to 0 and then wrap to 2, without touching the rows
    // below the cards.
    menu_handle_key(R);
    EXPECT_EQ(st().item, 1);
    EXPECT_EQ(st().save_slot, 1);
    menu_handle_key(L);
    menu_handle_key(L);
    EXPECT_EQ(st().item, 2);
    EXPECT_EQ(st().save_slot, 2);
    // The slot chosen above is now damaged. Item 4 starts hosting, and it is refused with action 0
    // and a status text.
    st().slots[2].damaged = 1;
    st().item = 4;
    EXPECT_EQ(menu_handle_key(S), 0);
    EXPECT_STREQ(st().status, "Save damaged. Choose another slot.");
    // The start row looks at save_slot, not at the cursor, which has stayed on item 4. A usable
    // slot is enough to get action 16.
    st().save_slot = 0;
    EXPECT_EQ(menu_handle_key(S), 16);
    // While a lobby is being set up the same row returns 0, so a second press cannot start another
    // one.
    st().lobby_busy = 1;
    EXPECT_EQ(menu_handle_key(S), 0);
    EXPECT_EQ(label(4), "CONNECTING...");
    st().slots[0] = {1, 0, 12, 3};
    EXPECT_EQ(label(0), "FILE A   12 STARS");
    // Slot 2 has nothing but its damaged mark set, and that mark wins over NEW, the text of an
    // empty slot.
    EXPECT_EQ(label(2), "FILE C   DAMAGED");
    EXPECT_EQ(label(1), "FILE B   NEW");

    menu_open_page(kPageSingle);
    // The slots keep their contents across pages, so slot 2 is still damaged and single player
    // refuses it as well.
    st().save_slot = 2;
    st().item = 1;
    EXPECT_EQ(menu_handle_key(S), 0);
    EXPECT_STREQ(st().status, "Save damaged. Choose another slot.");
    st().item = 0;
    // Select on the file row steps to the next slot, here from 2 round to 0. A damaged slot can
    // therefore be left from the row itself.
    menu_handle_key(S);
    EXPECT_EQ(st().save_slot, 0);
    EXPECT_EQ(label(0), "SAVE FILE    < A >");
}

TEST_F(MenuMachine, RoomCodeEditing) {
    menu_open_page(kPageJoin);
    std::snprintf(st().room_code, sizeof st().room_code, "QQQQQQ");
    // Editing starts with an empty text, but the old code is kept aside: Back brings QQQQQQ back.
    menu_handle_key(S);
    EXPECT_TRUE(st().editing);
    EXPECT_STREQ(st().room_code, "");
    menu_handle_key(B);
    EXPECT_FALSE(st().editing);
    EXPECT_STREQ(st().room_code, "QQQQQQ");

    menu_handle_key(S);
    // Letters become capitals, the dash is dropped, and the sixth character fills the code, so the
    // final f is ignored: AB1CDE.
    for (char c : std::string("ab1-cdef")) menu_edit_char(c);
    EXPECT_STREQ(st().room_code, "AB1CDE");
    EXPECT_EQ(label(0), "ROOM CODE  AB1CDE_");
    // 8 is the backspace character and arrives through the same call as the letters.
    menu_edit_char(8);
    EXPECT_STREQ(st().room_code, "AB1CD");
    // Five characters are enough to finish editing. The length is checked when joining, where item
    // 2 refuses the short code.
    menu_handle_key(S);
    EXPECT_FALSE(st().editing);
    st().item = 2;
    EXPECT_EQ(menu_handle_key(S), 0);
    EXPECT_STREQ(st().status, "Enter the host's six-character room code.");
}

TEST_F(MenuMachine, UserNameAndHexRules) {
    menu_open_page(kPagePlayer);
    st().item = 3;
    menu_handle_key(S);
    // The comma and the bar are refused as they are typed. The leading space is let through, since
    // a name can be judged for its outer spaces only once it is finished.
    for (char c : std::string(" Bob,|")) menu_edit_char(c);
    EXPECT_STREQ(st().user_name, " Bob");
    // A refused name keeps the editor open with the text in it, so the player can correct it. Back
    // gives up and restores "Player".
    menu_handle_key(S);
    EXPECT_TRUE(st().editing);
    EXPECT_STREQ(st().status, "Use 1-16 characters, without leading/trailing spaces.");
    menu_handle_key(B);
    EXPECT_STREQ(st().user_name, "Player");

    menu_open_page(kPageColors);
    st().item = 2;
    menu_handle_key(S);
    // Hex digits are stored in lower case, whichever way they are typed.
    for (char c : std::string("FF66")) menu_edit_char(c);
    EXPECT_STREQ(st().hex_color, "ff66");
    menu_handle_key(S);
    EXPECT_TRUE(st().editing);
    EXPECT_STREQ(st().status, "Enter 6 hex digits, e.g. ff6600.");
    menu_edit_char('0');
    // 'g' is no hex digit and is ignored, so the two zeros complete ff66 to ff6600.
    menu_edit_char('g');
    menu_edit_char('0');
    menu_handle_key(S);
    EXPECT_FALSE(st().editing);
    EXPECT_STREQ(st().hex_color, "ff6600");

    // An empty text reads as white; RED +4 from 254 gives 255.
    st().hex_color[0] = '\0';
    EXPECT_EQ(label(2), "RGB HEX  DEFAULT");
    EXPECT_EQ(label(3), "RED < 255 >");
    st().item = 3;
    // The empty text counts as ffffff. Red drops by 4 from 255 to 251, which is fb, and the full
    // colour is written out in place of the empty text.
    menu_handle_key(L);
    EXPECT_STREQ(st().hex_color, "fbffff");
    std::snprintf(st().hex_color, sizeof st().hex_color, "feffff");
    // 254 + 4 would be 258. Red stops at 255 and does not spill over or wrap.
    menu_handle_key(R);
    EXPECT_STREQ(st().hex_color, "ffffff");
}

// Not every part exists for character 3. Left from character 0 wraps to 3, where part 6 cannot
// stay selected and the part becomes 1.
TEST_F(MenuMachine, TheFourthCharacterHasNoEmptyPart) {
    menu_open_page(kPageColors);
    st().color_part = 6;
    st().item = 0;
    menu_handle_key(L);  // character 3
    EXPECT_EQ(st().color_character, 3);
    EXPECT_EQ(st().color_part, 1);
    st().item = 1;
    // Eight steps right and eight back left: stepping must skip the parts without a name in both
    // directions.
    for (int i = 0; i < 16; ++i) {
        menu_handle_key(i < 8 ? R : L);
        EXPECT_STRNE(menu_color_part_name(3, st().color_part), "") << st().color_part;
    }
}

TEST_F(MenuMachine, APageLineKeepsItsSelection) {
    // Nine mods at four to a page make three pages of 4, 4 and 1. The PAGE line follows the mods,
    // so it is item 4 on a full page and item 1 on the last.
    st().mod_count = 9;
    for (int i = 0; i < 9; ++i) std::snprintf(st().mod_names[i], 64, "mod%d", i);
    menu_open_page(kPageMods);
    st().item = 4;  // PAGE
    EXPECT_EQ(label(4), "PAGE < 1 / 3 >");
    menu_handle_key(S);
    EXPECT_EQ(st().mod_page, 1);
    EXPECT_EQ(st().item, 4);
    menu_handle_key(S);
    EXPECT_EQ(st().mod_page, 2);
    EXPECT_EQ(menu_mods_on_page(), 1);
    EXPECT_EQ(st().item, 1) << "the selection stays on the PAGE line of the shorter page";
    EXPECT_EQ(label(1), "PAGE < 3 / 3 >");
    // Item 0 is now the single mod of the third page. Left on a mod row returns action 10 instead
    // of turning the page.
    st().item = 0;
    EXPECT_EQ(menu_handle_key(L), 10);
}

// Drawing and mouse must agree on where an item is. The middle of each rectangle finds its own
// item, and one pixel to the left of it finds none.
TEST_F(MenuMachine, TheHitTestFollowsTheItemRectangles) {
    std::vector<u32> pixels(1024 * 768);
    MenuCanvas c{};
    c.pixels = pixels.data();
    c.width = 1024;
    c.height = 768;
    c.stride = 1024;
    menu_open_page(kPageOptions);
    for (int i = 0; i < menu_item_count(); ++i) {
        MenuRect r = menu_item_rect(1024, 768, kPageOptions, i);
        EXPECT_EQ(menu_hit_test(c, r.x + r.w / 2, r.y + r.h / 2), i);
        EXPECT_EQ(menu_hit_test(c, r.x - 1, r.y), -1);
    }
    EXPECT_EQ(menu_hit_test(c, 2000, 10), -1);
    // Without pixels there is no picture to point at, so even a point inside the first item gives
    // -1.
    c.pixels = nullptr;
    MenuRect r = menu_item_rect(1024, 768, kPageOptions, 0);
    EXPECT_EQ(menu_hit_test(c, r.x + 1, r.y + 1), -1);
}

TEST(MenuSizes, ScaleAndRectangles) {
    EXPECT_EQ(menu_text_scale(1024, 768), 2);
    EXPECT_EQ(menu_text_scale(640, 480), 1);
    // Same height as the first case but a larger scale, so the width counts too.
    EXPECT_EQ(menu_text_scale(1368, 768), 3);
    MenuRect r = menu_item_rect(1024, 768, 0, 1);
    // Integer division comes first: 1024 / 30 is 34, so x is 68. The width is 471 - 68 = 403.
    EXPECT_EQ(r.x, 1024 / 30 * 2);
    EXPECT_EQ(r.w, 1024 * 46 / 100 - 1024 / 15);
    EXPECT_EQ(r.y, 53 + 307);
    EXPECT_EQ(r.h, 42);
    MenuRect card = menu_item_rect(1024, 768, kPageHost, 2);
    // The cards are sized in percent of the height, rounded down: 207 from the top and 122 high.
    EXPECT_EQ(card.y, 768 * 27 / 100);
    EXPECT_EQ(card.h, 768 * 16 / 100);
    MenuRect row = menu_item_rect(1024, 768, kPageControls, 3);
    // Binding rows are 30 apart and 28 high, which leaves two pixels between them that belong to
    // no row.
    EXPECT_EQ(row.y, 192 + 3 * 30);
    EXPECT_EQ(row.h, 28);
}

}  // namespace
