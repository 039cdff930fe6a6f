// The controls page's capture of keys and pad buttons, clearing and resetting,
// the profile save of the menu; the waiting screen, the notice and the small
// text helpers.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "frontend/menu/menu_settings.h"
#include "frontend/menu/menu_state.h"
#include "frontend/menu/rozu_menu.h"
#include "frontend/menu/waiting_screen.h"
#include "frontend/profile/player_profile.h"
#include "host/frame/input/host_input.h"
#include "host/frame/world/world_render_services.h"
#include "host/settings/settings.h"
#include "platform/env.h"
#include "render/input/bindings.h"
#include "render/input/pad.h"
#include "render/picture/picture_geometry.h"
#include "tests/support/run_vornax.h"

namespace {

// Fixture for the controls page. The profile, the settings, the menu state and the capture are
// global, so SetUp resets each of them and points XDG_DATA_HOME at a temporary directory, where
// the profile is then saved as vornax/player.json. Tests choose a cell with select, start a
// capture through menu_binding_action, feed it pad states or key messages, and read the result
// back from the profile with cell.
class Bindings : public ::testing::Test {
protected:
    void SetUp() override {
        env_set("XDG_DATA_HOME", dir_.path().c_str());
        settings_reset_for_test(dir_.path().c_str());
        bindings_reset_for_test();
        player_profile_reset_for_test();
        menu_state_reset(menu_state());
        menu_settings_reset_for_test();
        menu_open_page(kPageControls);
        frontend_vars().menu_active = true;
    }
    // Undoes what outlives the fixture object: the menu flag, the settings directory and the
    // environment. VORNAX_LOCAL_PALETTES is cleared too because menu_save_profile sets it.
    void TearDown() override {
        frontend_vars().menu_active = false;
        settings_reset_for_test(nullptr);
        env_unset("XDG_DATA_HOME");
        env_unset("VORNAX_LOCAL_PALETTES");
    }
    // Places the selection by writing the state directly, without key handling. On this page the
    // item and the binding row are the same number for a grid row, so both must be set together.
    void select(int row, int slot) {
        menu_state().item = row;
        menu_state().binding_row = row;
        menu_state().binding_slot = slot;
    }
    // The trigger is an analogue value beside the button bits, so a pad can press it with no
    // button bit set.
    static PadState pad(u16 buttons, u8 right_trigger = 0) {
        PadState p{};
        p.buttons = buttons;
        p.right_trigger = right_trigger;
        return p;
    }
    // Reads the stored code, not the text on the page. A positive code is a key ('K', 0x20 for
    // space), a negative one a pad input (-0x1000 is pad A), and 0 means unbound.
    s32 cell(int row, int slot) { return player_profile_get().bindings[row][slot]; }
    TempDir dir_;
};

// A capture first has to see the pad released. Otherwise the A press that chose the row would be
// bound at once. Here A stays down for two steps and is ignored, one empty step arms the capture,
// and the next press is taken.
TEST_F(Bindings, APadButtonHeldAtTheStartIsNotCapturedUntilPressedAgain) {
    select(4, 1);
    ASSERT_TRUE(menu_binding_action(20));
    // Mode 3 accepts a key or a pad button, as the status text says.
    EXPECT_EQ(binding_capture_mode(), 3);
    EXPECT_STREQ(menu_state().status, "Press a key or controller button - ESC cancels");
    PadState a = pad(kPadButtonA), none = pad(0), ab = pad(kPadButtonA | kPadButtonB);
    EXPECT_TRUE(menu_input_capture_step(&a));
    EXPECT_TRUE(menu_input_capture_step(&a));
    EXPECT_TRUE(menu_input_capture_step(&none));
    EXPECT_EQ(cell(4, 1), 0);
    // A and B go down in the same frame, but a cell holds one code, so the lower bit wins and B is
    // dropped.
    EXPECT_TRUE(menu_input_capture_step(&ab)) << "the frame that captures still holds the menu";
    EXPECT_EQ(cell(4, 1), -0x1000) << "the lowest bit, pad A";
    EXPECT_EQ(binding_capture_mode(), 0);
    EXPECT_STREQ(menu_state().status, "");
    EXPECT_TRUE(player_profile_get().custom_bindings);
    // No save call stands between the capture and this read, so the capture itself writes the
    // file. Each row is a triple of two key slots and a pad slot: 87 is 'W', 38 (0x26) the up
    // arrow and -1 a pad code.
    EXPECT_NE(dir_.read("vornax/player.json").find("\"bindings\":[[87,38,-1],[83,40,-2]"), std::string::npos);

    select(6, 1);
    menu_binding_action(20);
    PadState rt = pad(0, 200);
    // The empty step is the release that a new capture waits for. Without it the trigger would
    // count as held from the start.
    menu_input_capture_step(&none);
    menu_input_capture_step(&rt);
    EXPECT_EQ(cell(6, 1), -0x20000) << "the right trigger past 100";
}

TEST_F(Bindings, EscapeCancelsAndOtherKeysAreAssigned) {
    select(13, 1);
    menu_binding_action(20);
    EXPECT_TRUE(menu_key_message(kMsgChar, 'k', 0)) << "characters are swallowed";
    // A key that is still held from opening the capture sends repeats. Taking them would bind that
    // key before the player chose one.
    EXPECT_TRUE(menu_key_message(kMsgKeyDown, 'K', kMsgRepeatFlag)) << "auto-repeats are swallowed";
    EXPECT_TRUE(menu_key_message(kMsgKeyDown, 0x1B, 0));
    EXPECT_EQ(binding_capture_mode(), 0);
    EXPECT_EQ(cell(13, 1), 0) << "Esc leaves the cell as it was";
    EXPECT_STREQ(menu_state().status, "");

    // The selection has not moved, so this starts a second capture on the same cell.
    menu_binding_action(20);
    EXPECT_TRUE(menu_key_message(kMsgKeyDown, 'K', 0));
    EXPECT_EQ(cell(13, 1), 'K');
    EXPECT_EQ(binding_capture_mode(), 0);
    // False hands the message back to the caller, which is how the arrows stay usable on the page
    // once the capture is over.
    EXPECT_FALSE(menu_key_message(kMsgKeyDown, 0x26, 0)) << "without a capture the arrows navigate";

    // A keyboard-only capture swallows nothing but keys; a pad-only one assigns no key.
    menu_open_page(kPagePlayer);
    // Action 21 starts a pad-only capture. 'Q' does not end it: the mode is still 2 afterwards,
    // waiting for a button.
    menu_binding_action(21);
    EXPECT_EQ(binding_capture_mode(), 2);
    EXPECT_STREQ(menu_state().status, "Release, then press a controller button - ESC cancels");
    menu_key_message(kMsgKeyDown, 'Q', 0);
    EXPECT_EQ(binding_capture_mode(), 2);
}

TEST_F(Bindings, DeleteClearsOnlyTheSelectedSlotAndResetRestoresTheDefaults) {
    select(13, 0);
    ASSERT_EQ(cell(13, 0), 'T');
    // 0x2E is the Delete key. With no capture running it acts on the selected cell at once and
    // writes 0, the unbound code.
    EXPECT_TRUE(menu_key_message(kMsgKeyDown, 0x2E, 0));
    EXPECT_EQ(cell(13, 0), 0);
    select(4, 0);
    menu_binding_action(20);
    menu_key_message(kMsgKeyDown, 'J', 0);
    ASSERT_EQ(cell(4, 0), 'J');
    // The selection is still on row 4, yet row 13, cleared above, gets its 'T' back as well: the
    // reset covers the whole grid and not just the selected row.
    ASSERT_TRUE(menu_binding_action(23));
    EXPECT_EQ(cell(4, 0), 0x20);
    EXPECT_EQ(cell(4, 1), 0);
    EXPECT_EQ(cell(4, 2), -0x1000);
    EXPECT_EQ(cell(13, 0), 'T');
    // The false result lets a caller pass action numbers through here and handle the rest
    // elsewhere.
    EXPECT_FALSE(menu_binding_action(5)) << "not a binding action";
}

TEST_F(Bindings, TheGridShowsTheProfilesCodes) {
    select(2, 0);
    // A null pad is accepted, and the step still refreshes the texts. As select wrote nothing but
    // numbers, the name of row 2 has to come from this call.
    menu_input_capture_step(nullptr);
    EXPECT_STREQ(menu_state().binding_row_name, "MOVE LEFT");
    EXPECT_STREQ(menu_state().binding_texts[4][0], "KEY SPACE");
    EXPECT_STREQ(menu_state().binding_texts[4][1], "UNBOUND");
    EXPECT_STREQ(menu_state().binding_texts[4][2], "PAD A");
    // The row cells repeat the selected row, here row 2, while binding_texts covers the grid by
    // row and slot.
    EXPECT_STREQ(menu_state().binding_row_cells[0], "KEY A");
}

TEST_F(Bindings, PadBindingsOfARow) {
    // The two trigger values sit on either side of the limit: 101 counts as pressed, 100 does not.
    PadState lb = pad(kPadButtonLeftShoulder), rt = pad(0, 101), low = pad(0, 100);
    EXPECT_TRUE(bindings_pad_action_down(lb, 11));
    EXPECT_FALSE(bindings_pad_action_down(lb, 12));
    EXPECT_TRUE(bindings_pad_action_down(rt, 6));
    EXPECT_FALSE(bindings_pad_action_down(low, 6));
    // The button pressed to bind an action must not also trigger the action it is bound to now.
    menu_binding_action(20);
    EXPECT_FALSE(bindings_pad_action_down(lb, 11)) << "nothing is held while a capture runs";
}

TEST_F(Bindings, TheMenuSavesOnlyAValidName) {
    std::snprintf(menu_state().user_name, sizeof menu_state().user_name, "a,b");
    // A refused name does not fail the save. The call still returns true and the profile keeps its
    // earlier name, "Player".
    ASSERT_TRUE(menu_save_profile());
    EXPECT_EQ(player_profile_get().user_name, "Player");
    std::snprintf(menu_state().user_name, sizeof menu_state().user_name, "Zed");
    ASSERT_TRUE(menu_save_profile());
    EXPECT_EQ(player_profile_get().user_name, "Zed");
    const char* palettes = env_get("VORNAX_LOCAL_PALETTES");
    ASSERT_NE(palettes, nullptr);
    // Four characters separated by commas, each with eight colour fields separated by seven
    // colons. An unset colour is an empty field, so the positions stay fixed.
    EXPECT_STREQ(palettes, ":::::::,:::::::,:::::::,:::::::");
    // Character 2, part 7: the text lands in the third group, after its last colon.
    player_profile_get().palettes[2][7] = "123abc";
    ASSERT_TRUE(menu_save_profile());
    EXPECT_STREQ(env_get("VORNAX_LOCAL_PALETTES"), ":::::::,:::::::,:::::::123abc,:::::::");
}

// ---- The waiting screen, the notice and the helpers ----

TEST(Notice, LastsItsFramesAndIsDrawnAtTheFootOfThePicture) {
    render_set_scale_and_aspect(0, 4);  // 1024 x 768: k = 2, the strip at row 742
    std::vector<u32> picture(1368 * 768, 0xFF808080u);
    // Each draw uses up one frame, so 120 draws bring the counter from 120 to 0.
    notice_post("HELLO", 120);
    for (int i = 0; i < 120; ++i) notice_draw(picture.data(), 1368);
    // Starting from -1 shows that notice_text really wrote the 0.
    int left = -1;
    notice_text(&left);
    EXPECT_EQ(left, 0);
    EXPECT_NE(picture[static_cast<std::size_t>(743) * 1368 + 3], 0xFF808080u) << "the darkened strip";
    std::vector<u32> after = picture;
    notice_draw(after.data(), 1368);
    EXPECT_EQ(after, picture) << "a notice past its frames draws nothing";
    // Scale and aspect are global, so they are put back for the tests that follow.
    render_set_scale_and_aspect(0, 0);
}

// The status toast and the message line go onto whichever picture is
// presented: the host picture (rows of 1368) or the top screen's place in the
// stacked image (rows of that image's width), pixel for pixel the same.
TEST(StatusToast, IsDrawnIntoThePresentedPictureWhateverItsRowLength) {
    struct Case {
        const char* what;
        int scale;
        bool notice;  // the message line shows too: the toast stands above it
    };
    const Case cases[] = {{"default size", 0, false}, {"twice the size", 4, false}, {"with the message line", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        render_set_scale_and_aspect(0, c.scale);
        const int w = picture_width, h = picture_height;
        // Draws one frame into a buffer with the given row length and returns just the visible w x
        // h pixels, leaving out the padding at the row ends. Toast and notice are posted anew on
        // each call, so two calls start from equal frame counters and can be compared.
        auto draw = [&](int stride) {
            std::vector<u32> rows(static_cast<std::size_t>(stride) * h, 0xFF808080u);
            status_toast_set("run is now Q");
            // An empty text with 0 frames removes a notice left over from an earlier draw.
            notice_post(c.notice ? "pad layout learned and saved" : "", c.notice ? 120 : 0);
            status_toast_draw(rows.data(), stride);
            std::vector<u32> seen;  // the picture's own w x h pixels
            for (int y = 0; y < h; ++y)
                seen.insert(seen.end(), rows.begin() + static_cast<std::ptrdiff_t>(y) * stride,
                            rows.begin() + static_cast<std::ptrdiff_t>(y) * stride + w);
            return seen;
        };
        const std::vector<u32> host = draw(1368);
        // If the drawing used the picture's width or a fixed 1368 as its row step, the rows would
        // slide sideways here and the pixels would differ.
        EXPECT_EQ(draw(w + 40), host) << "the stacked image's rows";
        EXPECT_EQ(status_toast_frames(), kToastFrames - 1);
        // Where the toast's box is: the foot of the picture, or the line above
        // the message line.
        const int k = std::clamp((h + 192) / 384, 1, 4);
        // For a height of 768, k is 960 / 384 = 2 and the foot line starts at 768 - 6 - 20 = 742.
        // The message line moves the toast up by 16 * k rows.
        const int foot_top = h - 6 - 10 * k;
        const int toast_top = c.notice ? foot_top - 16 * k : foot_top;
        // The box halves each colour channel of the grey ground, 0x80 to 0x40, and keeps alpha.
        // The row directly above must still be untouched.
        EXPECT_EQ(host[static_cast<std::size_t>(toast_top) * w + 3], 0xFF404040u) << "the toast's box";
        EXPECT_EQ(host[static_cast<std::size_t>(toast_top - 1) * w + 3], 0xFF808080u) << "above the toast's box";
        EXPECT_EQ(host[static_cast<std::size_t>(foot_top) * w + 3], 0xFF404040u) << "the foot line's box";
        int lighter = 0;
        for (int y = toast_top; y < toast_top + 14 * k; ++y)
            for (int x = 4; x < 80 * k; ++x) lighter += (host[static_cast<std::size_t>(y) * w + x] & 0xFFu) > 0x40u;
        EXPECT_GT(lighter, 10) << "the toast's text";
    }
    // Past its frames the toast draws nothing.
    status_toast_set("run is now Q");
    std::vector<u32> picture(static_cast<std::size_t>(1368) * picture_height, 0xFF808080u);
    for (int i = 0; i < kToastFrames; ++i) status_toast_draw(picture.data(), 1368);
    std::vector<u32> after = picture;
    status_toast_draw(after.data(), 1368);
    EXPECT_EQ(after, picture);
    render_set_scale_and_aspect(0, 0);
}

// The pump is called about once a millisecond, far more often than it may redraw, so the limit has
// to come from the pump itself. In 300 ms at one draw per 33 ms that is 300 / 33 = 9, plus one for
// the draw at the start.
TEST(WaitingScreen, RedrawsAboutThirtyTimesASecondAtMost) {
    unsigned before = waiting_screen_draws();
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < end) {
        wait_for_player_pump(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Counted before the closing pump(1), so nothing that call draws can enter the total.
    unsigned draws = waiting_screen_draws() - before;
    wait_for_player_pump(1);
    EXPECT_GE(draws, 1u);
    EXPECT_LE(draws, 300u / 33u + 1u);
}

TEST(WaitingScreenDeathTest, EscapeEndsTheProcessWithCode0) {
    // The threadsafe style runs the test binary again for the child process instead of continuing
    // in a plain fork, which matters once other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The dummy driver lets SDL video start without a display. The Escape event is queued before
    // the pump, which must find it and exit with 0. Should the pump return instead, exit code 5
    // makes the test fail.
    EXPECT_EXIT(
        {
            env_set("SDL_VIDEODRIVER", "dummy");
            SDL_InitSubSystem(SDL_INIT_VIDEO);
            SDL_Event e{};
            e.type = SDL_KEYDOWN;
            e.key.keysym.sym = SDLK_ESCAPE;
            SDL_PushEvent(&e);
            wait_for_player_pump(0);
            std::exit(5);
        },
        ::testing::ExitedWithCode(0), "\\[coop-menu\\] multiplayer startup cancelled");
}

TEST(FrontEndHelpers, Texts) {
    EXPECT_EQ(string_trim(" \t \r\n"), "");
    EXPECT_EQ(string_trim("\t a b \n"), "a b");
    EXPECT_EQ(int_to_string(-42), "-42");
    EXPECT_EQ(int_to_string(0), "0");
    // One character for each UTF-8 length from one to four bytes. The last lies above U+FFFF and
    // is a surrogate pair in UTF-16, so both halves must be joined before encoding.
    EXPECT_EQ(wide_to_utf8(u"A\u00e9\u20ac\U0001F600"), "A\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
    EXPECT_EQ(wide_to_utf8(u""), "");
}

}  // namespace
