// The star-save dialog on the top picture: its layout for a table of picture
// sizes, clicks on the plates, the self-test, the keys and the plates drawn
// into a picture.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "hal/sdat/sound_game_services.h"
#include "host/frame/frame_loop_services.h"
#include "render/input/input_services.h"
#include "render/twod/screen_compose.h"
#include "render/twod/star_save_dialog.h"
#include "render/twod/twod_services.h"
#include "src/pause/pause.h"
#include "src/stage/stage_words.h"
#include "tests/render/twod/compose_fixture.h"
#include "tests/support/fresh_process.h"
#include "test_wraps.h"

// The game's star-save dialog: its words as the dialog keeps them (the
// Stage's flag, step and input wait, the pause words' cursor and press timer),
// which the cases set and read; its highlighter is its own, noted on its way.
namespace {
struct DialogWords {
    u8& flag = stage_star_save_flag();
    u8& step = stage_star_save_step();
    u8& selected = pause_words().cursor;
    u8& busy0 = pause_words().pressTimer;
    u8& busy1 = stage_input_wait();
    void reset() { flag = step = selected = busy0 = busy1 = 0; }
};
DialogWords g_dialog;
std::vector<int> g_highlights;
std::vector<u32> g_sounds;
}  // namespace
extern "C" {
void REAL_clear_dialog_highlight(int selected);
void WRAP_clear_dialog_highlight(int selected) {
    g_highlights.push_back(selected);
    REAL_clear_dialog_highlight(selected);
}
}
// The interface sounds of the second bank reach the shared effect handle
// through the game's own Sound::PlayBank2; they are noted there on their way
// to the game's own handle (the linker routes them here first).
extern "C" {
void REAL_Sound_PlayOnSystemHandle(u32 kind, u32 id);
void WRAP_Sound_PlayOnSystemHandle(u32 kind, u32 id) {
    if (kind == 2) g_sounds.push_back(id);
    REAL_Sound_PlayOnSystemHandle(kind, id);
}
}
namespace {

using namespace twodtest;

struct GeomCase {
    int w, h;
    ClearComposeLayout want;
};

TEST(ClearComposeGeometry, BandsAndPlatesForATableOfPictureSizes) {
    const GeomCase cases[] = {
        {1364, 768, {280, 328, 804, 352, 22, 7, 136, 0, 328, 488, 680, 88}},
        {512, 384, {55, 164, 402, 176, 11, 7, 68, 0, 164, 244, 340, 44}},
        {256, 192, {27, 82, 201, 88, 11, 14, 34, 0, 82, 122, 170, 22}},
        {6, 6, {}},
        {300, 40, {134, 13, 32, 14, 1, 8, 27, 0, 13, 27, 27, 13}},  // bands of a third each
    };
    for (const GeomCase& c : cases) {
        ClearComposeLayout l;
        clear_compose_geometry_into(c.w, c.h, l);
        const std::string at = std::to_string(c.w) + "x" + std::to_string(c.h);
        EXPECT_EQ(l.plates_x, c.want.plates_x) << at;
        EXPECT_EQ(l.plates_y, c.want.plates_y) << at;
        EXPECT_EQ(l.plates_width, c.want.plates_width) << at;
        EXPECT_EQ(l.plates_height, c.want.plates_height) << at;
        EXPECT_EQ(l.num, c.want.num) << at;
        EXPECT_EQ(l.den, c.want.den) << at;
        EXPECT_EQ(l.text_from, c.want.text_from) << at;
        EXPECT_EQ(l.text_height, c.want.text_height) << at;
        EXPECT_EQ(l.coin_from, c.want.coin_from) << at;
        EXPECT_EQ(l.coin_to, c.want.coin_to) << at;
        EXPECT_EQ(l.coin_height, c.want.coin_height) << at;
    }
}

TEST(ClearComposeTouch, PlatePointsMapToTheSubScreenAndTheGapsToo) {
    clear_compose_reset_for_tests();
    clear_compose_geometry(1364, 768);
    struct P {
        int px, py, tx, ty, on;
    } points[] = {
        {280, 328, 0, 40, 1},        // top-left corner
        {1083, 679, 255, 151, 1},    // bottom-right corner
        {681, 438, 127, 75, 1},      // the gap between the first two plates
        {279, 328, 0, 40, 0},        // just left: clamped, not on the plates
        {2000, 100, 255, 40, 0},
    };
    for (const P& p : points) {
        int tx = -9, ty = -9, on = -9;
        clear_compose_point_to_touch(p.px, p.py, &tx, &ty, &on);
        EXPECT_EQ(tx, p.tx) << p.px << "," << p.py;
        EXPECT_EQ(ty, p.ty) << p.px << "," << p.py;
        EXPECT_EQ(on, p.on) << p.px << "," << p.py;
    }
    clear_compose_geometry(6, 6);
    int tx = 0, ty = 0, on = 1;
    clear_compose_point_to_touch(3, 3, &tx, &ty, &on);
    EXPECT_EQ(tx, -1);
    EXPECT_EQ(ty, -1);
    EXPECT_EQ(on, 0);
}

TEST(ClearComposeSelftest, TenPicturesPass) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_LAYOUT_SELFTEST", "1");
        clear_compose_geometry(512, 384);
        StderrCapture err;
        clear_compose_selftest();
        c.contains(err.text(),
                   "[composest] picture 1364x768: text 0,0 1364x328 from row 136  plates 280,328 804x352 (22/7)  coins "
                   "0,680 1364x88 from row 488  S1..S4 PASS\n",
                   "the 16:9 line");
        c.contains(err.text(), "COMPOSED LAYOUT SELFTEST: PASS 10/10\n", "summary");
        c.eq(clear_compose_layout().plates_width, 402, "layout restored");
    });
}

class ClearKeys : public ::testing::Test {
protected:
    void SetUp() override {
        clear_compose_reset_for_tests();
        g_dialog.reset();
        g_dialog.flag = 1;
        g_dialog.step = 3;
        g_highlights.clear();
        g_sounds.clear();
    }
    void TearDown() override { g_dialog.reset(); }
    static u16 press(u16 keys) {
        game_keys_pressed(0) = keys;
        game_keys_current(0) = keys;
        clear_buttons_keys();
        return game_keys_pressed(0);
    }
};

TEST_F(ClearKeys, DownThreeTimesHighlightsThenMovesToTheLastButton) {
    const int want[4] = {0, 1, 2, 2};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(press(0x80), 0);
        EXPECT_EQ(g_dialog.selected, want[i]) << "press " << i;
    }
    EXPECT_EQ(g_highlights, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(g_sounds, (std::vector<u32>{302, 302, 302}));
    EXPECT_EQ(press(0x40), 0);
    EXPECT_EQ(g_dialog.selected, 1);
}

TEST_F(ClearKeys, BBecomesStartAndTheDpadNeverReachesTheGame) {
    EXPECT_EQ(press(0x0002 | 0x0010 | 0x0001), 0x0008 | 0x0001);
    EXPECT_EQ(game_keys_current(0), 0x0008 | 0x0001);
    g_dialog.busy0 = 1;  // busy: the keys are left alone
    EXPECT_EQ(press(0x0002), 0x0002);
    g_dialog.busy0 = 0;
    g_dialog.step = 2;  // not taking input
    EXPECT_EQ(press(0x0082), 0x0082);
    EXPECT_TRUE(g_highlights.empty());
}

class ClearDraw : public ComposeTest {};

TEST_F(ClearDraw, PlatesAreScaledIntoThePictureAndTheBackdropStaysOut) {
    // Engine B: BG0 a text background of one tile in palette entry 1 over
    // rows 40..73, the backdrop elsewhere.
    clear_compose_reset_for_tests();
    w32(0x04001000, 0x10000 | 0x0100);  // display on, BG0 on
    w16(0x04001008, 1u << 2 | 1u << 8);  // BG0: chars at +0x4000, map at +0x800
    w16(0x05000400, bgr(0, 0, 10));
    w16(0x05000402, bgr(31, 31, 0));
    tile4(0x06204000, 1, [](int, int) { return 1; });
    for (int row = 0; row < 24; ++row)
        for (int col = 0; col < 32; ++col)
            w16(0x06200800 + static_cast<u32>(row * 32 + col) * 2, row >= 5 && row < 9 ? 1 : 0);  // rows 40..71
    clear_compose_geometry(512, 384);
    clear_compose_draw(picture.data(), 512, 384);
    EXPECT_TRUE(clear_compose_drawn());
    // Plates 402 x 176 at (55, 164), 11/7: console row 40 is picture row 164.
    EXPECT_EQ(at(55, 164), 0xFFFFFF00u);
    EXPECT_EQ(at(456, 164), 0xFFFFFF00u);
    EXPECT_EQ(at(54, 164), kSentinel);
    EXPECT_EQ(at(457, 164), kSentinel);
    // Console row 72 (sy 32) is backdrop: left alone.
    EXPECT_EQ(at(100, 164 + 32 * 11 / 7 + 1), kSentinel);
}

// The "[compose]" lines of a run.
std::string compose_lines(const std::string& text) {
    std::istringstream in(text);
    std::string line, out;
    while (std::getline(in, line))
        if (line.rfind("[compose] f", 0) == 0) out += line + "\n";
    return out;
}

// The composition's trace prints the dialog's state and the composed layout
// on the first composition and then only when the flag, the step, the selected
// button or whether the dialog is composed changes.
TEST_F(ClearDraw, SwapTracePrintsOnDialogStateChangesOnly) {
    EXPECT_IN_FRESH_PROCESS([this](Checks& c) {
        env_set("VORNAX_SWAP_TRACE", "1");
        env_set("VORNAX_SAVE_MENU_ON_TOP", "1");
        clear_compose_reset_for_tests();
        render_set_scale_and_aspect(0.0, 2);  // 512 x 384
        w32(0x04001000, 0x10000);
        g_dialog.reset();
        StderrCapture err;
        const auto frame = [&] { screen_compose_pass(picture.data(), 512, 384); };
        frame();
        frame();  // nothing changed: no line
        g_dialog.flag = 1;
        g_dialog.step = 1;
        frame();
        g_dialog.step = 3;
        frame();
        frame();
        g_dialog.selected = 2;
        frame();
        g_dialog.step = 4;  // past the composed steps
        frame();
        const std::string layout =
            " picture 512x384 text 0,0 512x164 from row 68  plates 55,164 402x176 (11/7)  coins 0,340 512x44 from row "
            "244\n";
        c.eq(compose_lines(err.text()),
             "[compose] f1 f20c=0 f2d4=0 f2e0=0 composed=0" + layout +
                 "[compose] f3 f20c=1 f2d4=1 f2e0=0 composed=1" + layout +
                 "[compose] f4 f20c=1 f2d4=3 f2e0=0 composed=1" + layout +
                 "[compose] f6 f20c=1 f2d4=3 f2e0=2 composed=1" + layout +
                 "[compose] f7 f20c=1 f2d4=4 f2e0=2 composed=0" + layout,
             "the lines");
        g_dialog.reset();
    });
}

TEST_F(ClearDraw, NoSwapTraceWithoutTheSwitch) {
    EXPECT_IN_FRESH_PROCESS([this](Checks& c) {
        env_unset("VORNAX_SWAP_TRACE");
        render_set_scale_and_aspect(0.0, 2);
        w32(0x04001000, 0x10000);
        StderrCapture err;
        screen_compose_pass(picture.data(), 512, 384);
        c.eq(compose_lines(err.text()), std::string(), "no line");
    });
}

}  // namespace

namespace {

// The lettering lifted out of a frame whose draw never came is told once:
// the next lift finds the last one still pending.
TEST_F(ClearDraw, ALiftWithoutItsDrawIsToldOnce) {
    EXPECT_IN_FRESH_PROCESS([this](Checks& c) {
        env_set("VORNAX_SAVE_MENU_ON_TOP", "1");
        clear_compose_reset_for_tests();
        render_set_scale_and_aspect(0.0, 2);
        w32(0x04001000, 0x10000);
        g_dialog.reset();
        g_dialog.flag = 1;
        g_dialog.step = 1;
        screen_compose_pass(picture.data(), 512, 384);
        const std::string line =
            "[compose] LIFT WITHOUT DRAW: the level-clear lettering was lifted out of a frame swap_present never "
            "reached; swap_now is missing a term the draw depends on\n";
        int a, b, d, e;
        StderrCapture err;
        c.expect(clear_lettering_lift(&a, &b, &d, &e), "the dialog is composed: the lettering is lifted");
        c.eq(err.text().find("LIFT WITHOUT DRAW"), std::string::npos, "a first lift is no fault");
        clear_compose_draw(picture.data(), 512, 384);
        c.expect(clear_lettering_lift(&a, &b, &d, &e), "lifted again after a draw");
        c.eq(err.text().find("LIFT WITHOUT DRAW"), std::string::npos, "the draw took the last lift");
        clear_lettering_lift(&a, &b, &d, &e);
        clear_lettering_lift(&a, &b, &d, &e);
        const std::string text = err.text();
        c.contains(text, line, "two lifts without a draw between them");
        c.eq(text.find("LIFT WITHOUT DRAW"), text.rfind("LIFT WITHOUT DRAW"), "told once");
        g_dialog.reset();
    });
}

// The lettering is lifted out of engine A's picture only when the composed
// dialog will put it back: with the panel switched off at bring-up the sub
// screen is not scanned out, so the lettering stays where the game drew it.
TEST_F(ClearDraw, ThePanelSwitchDecidesWhetherTheLetteringIsLifted) {
    struct Case {
        const char* panel;  // VORNAX_SUB_PANEL, null: unset
        bool lifted;
    };
    const Case cases[] = {{nullptr, true}, {"1", true}, {"0", false}, {"0x", false}};
    for (const Case& k : cases) {
        EXPECT_IN_FRESH_PROCESS([this, k](Checks& c) {
            const std::string what = std::string("VORNAX_SUB_PANEL=") + (k.panel ? k.panel : "(unset)");
            env_set("VORNAX_SAVE_MENU_ON_TOP", "1");
            if (k.panel)
                env_set("VORNAX_SUB_PANEL", k.panel);
            else
                env_unset("VORNAX_SUB_PANEL");
            clear_compose_reset_for_tests();
            render_set_scale_and_aspect(0.0, 2);
            w32(0x04001000, 0x10000);
            {
                StdoutCapture out;
                sub_screen_bring_up(nullptr, 2);
                c.contains(out.text(), std::string("[sub] panel ") + (k.lifted ? "on" : "off") + " (TAB toggles",
                           what + ": the bring-up line");
            }
            c.eq(sub_panel_on(), k.lifted, what + ": the switch");
            g_dialog.reset();
            g_dialog.flag = 1;
            g_dialog.step = 2;
            clear_compose_geometry(512, 384);
            int a = 0, b = 0, d = 0, e = 0;
            c.eq(clear_lettering_lift(&a, &b, &d, &e), k.lifted, what + ": the lettering lifted");
            screen_compose_pass(picture.data(), 512, 384);
            c.eq(clear_compose_drawn(), k.lifted, what + ": the dialog composed");
            StderrCapture err;
            clear_lettering_lift(&a, &b, &d, &e);
            c.eq(err.text().find("LIFT WITHOUT DRAW"), std::string::npos, what + ": no lift is left undrawn");
            g_dialog.reset();
        });
    }
}

}  // namespace
