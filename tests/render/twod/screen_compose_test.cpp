// The per-frame composition: the sub screen is scanned out and placed in the
// inset panel with its frame, a fade darkens the panel too, and the frame
// loop's entry point runs the same pass; the sub screen's BG mode at level boot.
#include <unistd.h>
#include <filesystem>

#include "platform/env.h"
#include "platform/low_stack.h"
#include "render/twod/engb.h"
#include "render/twod/twod_internal.h"
#include "render/twod/screen_compose.h"
#include "host/frame/world/world_render_services.h"
#include "render/window/dual_screen_layout.h"
#include "render/window/window.h"
#include "render/window/layout_services.h"
#include "render/twod/stage_graphics_services.h"
#include "render/twod/twod_services.h"
#include "tests/render/twod/compose_fixture.h"
#include "tests/render/twod/game_files.h"
#include "tests/support/fresh_process.h"
#include "src/game_services.h"
#include "src/twod/twod_game.h"

#include <cstdio>
#include <regex>
#include <string>
#include "host/settings/settings.h"
#include "render/twod/minimap_panel.h"
#include "src/hud/minimap.h"
#include "test_wraps.h"

namespace {

std::string g_calls;

using namespace twodtest;

// The classic panel (the fixture switches the improved one off).
class ScreenCompose : public ComposeTest {
protected:
    void SetUp() override {
        TwodTest::SetUp();
        ASSERT_FALSE(improved_minimap_live());
    }
};

TEST_F(ScreenCompose, InsetPanelShowsTheSubScreen) {
    render_set_scale_and_aspect(0.0, 2);  // 512 x 384
    ASSERT_EQ(dual_screen_layout(), 0) << "the tests run in the inset layout";
    w16(0x05000400, bgr(0, 0, 31));  // engine B's backdrop
    w32(0x04001000, 0x10000);
    screen_compose_pass(picture.data(), 512, 384);
    ASSERT_TRUE(sub_picture_is_ready());
    // The classic panel: 128 x 96 at (512 - 8 - 128, 384 - 8 - 96), framed.
    const u32 blue = qv_color_to_host(bgr(0, 0, 31));
    EXPECT_EQ(at(376, 280), blue);
    EXPECT_EQ(at(503, 375), blue);
    EXPECT_EQ(at(375, 280), 0xFF000000u);
    EXPECT_EQ(at(504, 375), 0xFF000000u);
    EXPECT_EQ(at(374, 280), kSentinel);
    int x0, y0, x1, y1;
    ASSERT_TRUE(sub_panel_drawn(&x0, &y0, &x1, &y1));
    EXPECT_EQ(x0, 375);
    EXPECT_EQ(y0, 279);
    EXPECT_EQ(x1, 505);
    EXPECT_EQ(y1, 377);
}

TEST_F(ScreenCompose, FadeDarkensThePanelButNotTheRest) {
    render_set_scale_and_aspect(0.0, 2);
    w16(0x05000400, bgr(31, 31, 31));
    w32(0x04001000, 0x10000);
    // Engine A: BG1 on, a darken fade with BG1 as its only first target, so
    // a mask is built; nothing of BG1 is drawn.
    w32(0x04000000, 0x10000 | 0x200);
    w16(0x04000050, 0x02 | 3u << 6);
    w16(0x04000054, 16);
    std::fill(picture.begin(), picture.end(), 0xFFFFFFFFu);
    enga_compose_frame(picture.data());
    screen_compose_pass(picture.data(), 512, 384);
    EXPECT_EQ(at(10, 10), 0xFFFFFFFFu);
    EXPECT_EQ(at(400, 300), 0xFF000000u) << "the panel is darkened with the fade";
}

TEST_F(ScreenCompose, FrameLoopEntryComposesInTheInsetLayout) {
    render_set_scale_and_aspect(0.0, 2);
    w16(0x05000400, bgr(31, 0, 0));
    w32(0x04001000, 0x10000);
    EXPECT_EQ(subscreen_compose(picture.data()), nullptr) << "no stacked image in the inset layout";
    EXPECT_EQ(at(400, 300), qv_color_to_host(bgr(31, 0, 0)));
    EXPECT_EQ(sub_screen_last_picture()[0], qv_color_to_host(bgr(31, 0, 0)));
}

// The sub screen's BG mode at level boot: the game's defaults first, the
// screen base and mode bits, the sub layer mask, then the level's 2D graphics
// with the tested flag bit cleared for the call under VORNAX_GFX2D_PREINTRO.
TEST_F(ScreenCompose, LevelBootSetsTheSubScreenModeAndLoadsTheGraphics) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_SUB_BGMODE", "5");
        env_set("VORNAX_GFX2D_PREINTRO", "1");
        w32(0x04000000, 0x30000000u | 0x1234);
        w32(0x04001000, 0x00320017u);
        game_graphics_flag_byte() = 0x81;
        game_level_words().current_level = 6;  // the sub screen takes the level's graphics
        StdoutCapture out;
        // On the game thread's low stack, as the level boot runs it: the
        // graphics' file requests keep their locals' addresses in 32-bit fields.
        run_on_low_stack(
            64 * 1024,
            [](void*) {
                sub_screen_bg_setup();
                return 0;
            },
            nullptr);
        c.eq(g_calls, std::string("defaults;mask 1=18;load 0,6 flags 01;"), "the order and the flag bit during the call");
        // The Stage's own load set the level's screens: the main engine's text
        // and map layers, and the plain lower screen (no opening seen, no
        // cutscene, the single-player mode).
        c.eq_hex(io_read(0x0400000C, 2), 0x0D11u, "BG2CNT: the level's map layer");
        c.eq_hex(io_read(0x0400000E, 2), 0x1100u, "BG3CNT");
        c.eq_hex(io_read(0x04001008, 2), 0xD000u, "DB BG0CNT: the plain lower screen");
        c.eq_hex(io_read(0x0400100A, 2), 0xD400u, "DB BG1CNT");
        c.eq(int{level_2d_state_byte()}, 23, "the plain lower screen's state byte");
        c.eq_hex(game_graphics_flag_byte(), 0x81, "the flag byte afterwards");
        c.eq_hex(io_read(0x04000000, 4), 0x08001234u, "DISPCNT: screen base 64 KiB");
        c.eq_hex(io_read(0x04001000, 4), 0x40010005u, "DISPCNT_B: mode 5, display mode 1, extended palettes");
        c.eq(out.text(), std::string("[sub] Stage::LoadGraphics2D(0, 6) done, layer mask data_0209d454 = 18\n"),
             "the line");
    });
}

TEST_F(ScreenCompose, WithoutTheLevelGraphicsSwitchOnlyTheRegistersAndTheMaskAreSet) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_NO_GFX2D", "1");
        StdoutCapture out;
        sub_screen_bg_setup();
        c.eq(g_calls, std::string("defaults;mask 1=18;"), "no graphics load");
        c.eq_hex(io_read(0x04001000, 4) & 0x00030007u, 0x00010003u, "the default mode 3");
        c.eq(out.text(), std::string(), "no line");
    });
}

}  // namespace

// The game's side of the level set-up as these tests record it: the 2D
// defaults and the layer masks are the game's own, noted on their way there.
extern "C" {
void REAL_game_2d_engine_defaults();
void WRAP_game_2d_engine_defaults() {
    g_calls += "defaults;";
    REAL_game_2d_engine_defaults();
}
void REAL_game_display_layer_mask_set(int engine, u8 mask);
void WRAP_game_display_layer_mask_set(int engine, u8 mask) {
    char text[32];
    std::snprintf(text, sizeof text, "mask %d=%02x;", engine, mask);
    g_calls += text;
    REAL_game_display_layer_mask_set(engine, mask);
}
// The level's 2D graphics load is the Stage's own, noted with the flag byte it
// finds on its way there.
void REAL_Stage_LoadGraphics2D(int flag, int number);
void WRAP_Stage_LoadGraphics2D(int flag, int number) {
    char text[48];
    std::snprintf(text, sizeof text, "load %d,%d flags %02x;", flag, number, game_graphics_flag_byte());
    g_calls += text;
    REAL_Stage_LoadGraphics2D(flag, number);
}
}

namespace {

TEST_F(ComposeTest, TheImprovedPanelIsComposedAroundTheSubScreen) {
    EXPECT_IN_FRESH_PROCESS([this](Checks& c) {
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vornax_compose_improved-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        env_set("VORNAX_IMPROVED_MINIMAP", "1");
        env_set("VORNAX_MINIMAP_DIR", dir.string().c_str());
        env_unset("VORNAX_MINIMAP_SCALE");
        settings_reset_for_test(dir.string().c_str());
        minimap_reset_for_tests();
        mount_game_files({});  // a cartridge without the file-select graphics
        render_set_scale_and_aspect(16.0 / 9.0, 2);  // 682 x 384
        c.eq(dual_screen_layout(), 0, "inset");
        c.expect(improved_minimap_live(), "improved panel");
        w16(0x05000400, bgr(0, 0, 31));
        w32(0x04001000, 0x10000);
        screen_compose_pass(picture.data(), 682, 384);
        const u32 blue = qv_color_to_host(bgr(0, 0, 31));
        // The map 128 x 96 at (539, 273) inside the plate (533, 267) 141 x 109.
        c.eq_hex(at(539 + 5, 273 + 5), blue, "the sub screen inside the frame");
        c.eq_hex(at(666, 368), blue, "the map's last pixel");
        c.eq_hex(at(538, 300), 0xFF201408u, "the frame bar");
        c.eq_hex(at(560, 268), 0xFF4A3B18u, "the plate");
        c.eq_hex(at(533, 267), 0xFF201408u, "the handle's outline");
        c.eq_hex(at(600, 266), 0xFFE0C060u, "the plaque rising above the plate");
        c.eq_hex(at(532, 300), kSentinel, "left of the panel");
        int x0, y0, x1, y1;
        c.expect(sub_panel_drawn(&x0, &y0, &x1, &y1), "panel drawn");
        c.eq(x0, 533, "x0");
        c.eq(y0, 262, "y0");
        c.eq(x1, 674, "x1");
        c.eq(y1, 376, "y1");
    });
}

// The bring-up's lines and the sub screen's state report; a second bring-up
// says it re-armed.
TEST_F(ScreenCompose, TheBringUpAndTheReportTellTheSubScreensState) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_unset("VORNAX_SUB_PANEL");
        w32(0x04001000, 0x40011300u);  // mode 0, display 1, BG0 and BG1, OBJ, extended palettes
        w16(0x04001008, 0x0184);       // BG0: priority 0, chars at +0x4000, 8bpp, map at +0x800
        w16(0x05000400, bgr(1, 2, 3));
        w16(0x07000400, 0xC0);  // engine B's first entry parked at y=192
        StdoutCapture out;
        subscreen_setup(nullptr, 2);
        const std::string first = out.text();
        for (const char* line :
             {"[sub] panel on (TAB toggles, VORNAX_SUB_PANEL=0 to start off)\n",
              "[sub] DISPCNT_B 40011300: mode 0, dispmode 1, BG 01-- OBJ y, extpal y, win --\n",
              "[sub] BG0CNT 0184: prio 0, char 06204000, screen 06200800, 8bpp, size 0\n",
              "[sub] BG3CNT 0000: prio 0, char 06200000, screen 06200000, 4bpp, size 0\n",
              "[sub] backdrop = sub BG pltt[0] = 0c41 (r1 g2 b3)\n"})
            c.contains(first, line, "the first bring-up");
        c.contains(first, "[sub] dual OAM armed (data_0209e660 = ", "the overlay flag");
        // Each engine's 128 entries, counted once (after the bring-up reset them).
        for (const char* engine : {"A 07000000", "B 07000400"}) {
            std::smatch m;
            const std::string pattern = std::string(R"(\[sub\] OAM )") + engine + R"(: (\d+) all-zero, (\d+) parked \(y=192\), (\d+) placed\n)";
            const bool found = std::regex_search(first, m, std::regex(pattern));
            c.expect(found, std::string("the OAM line of ") + engine);
            c.eq(found ? std::stoi(m[1]) + std::stoi(m[2]) + std::stoi(m[3]) : 0, 128, std::string("entries of ") + engine);
        }
        c.eq(first.find("already armed"), std::string::npos, "a first bring-up");
        subscreen_setup(nullptr, 2);
        c.contains(out.text(), "[sub] hw bring-up was already armed; re-armed idempotently\n", "the second bring-up");
    });
}

// VORNAX_SUB_DUMP writes the sub screen of the composition it names.
TEST_F(ScreenCompose, TheDumpSwitchWritesTheNamedCompositionsSubScreen) {
    EXPECT_IN_FRESH_PROCESS([this](Checks& c) {
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("vornax_sub_dump-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        c.expect(chdir(dir.c_str()) == 0, "into the test's folder");
        env_set("VORNAX_SUB_DUMP", "2");
        render_set_scale_and_aspect(0.0, 2);
        w32(0x04001000, 0x10000);
        w16(0x0400100E, 0x0203);
        StderrCapture err;
        for (int i = 0; i < 3; ++i) screen_compose_pass(picture.data(), 512, 384);
        const std::string text = err.text();
        c.contains(text, "[sub] wrote sub_screen.bmp at frame 2 (DISPCNT_B 00010000, mask ", "the line");
        c.contains(text, ", BG3CNT 0203)\n", "the line's BG3CNT");
        c.eq(text.find("[sub] wrote"), text.rfind("[sub] wrote"), "one composition only");
        c.eq(std::filesystem::file_size(dir / "sub_screen.bmp"), std::uintmax_t{54 + 256 * 192 * 3}, "the 24-bit bitmap");
        std::filesystem::remove_all(dir);
    });
}

// The frame's register flush is the vertical blank's: it writes the minimap's
// affine set once for each publish, and nothing while the display slot says no.
TEST_F(ScreenCompose, TheRegisterFlushWritesTheMinimapsPublishedAffineSetOnce) {
    render_set_scale_and_aspect(0.0, 2);
    w32(0x04001000, 0x10000);
    const fx32 matrix[4] = {0x1000, 0x200, -0x200, 0x1000};
    struct Case {
        const char* name;
        int answer;
        bool publish;
        bool written;
    } cases[] = {
        {"a publish and a yes", 1, true, true},
        {"no publish since the last flush", 1, false, false},
        {"a publish and a no", 0, true, false},
        {"the held publish on the next yes", 1, false, true},
    };
    for (const Case& c : cases) {
        for (u32 a = 0x04001030; a < 0x04001040; a += 4) w32(a, 0);
        if (c.publish) Minimap::PublishBgAffine(matrix, 64, 64, -64, -32);
        display_block_install(c.answer);
        enga_compose_frame(picture.data());
        screen_compose_pass(picture.data(), 512, 384);
        EXPECT_EQ(r16(0x04001030), c.written ? 0x100 : 0) << c.name;
        EXPECT_EQ(r16(0x04001032), c.written ? 0x20 : 0) << c.name;
    }

}

}  // namespace
