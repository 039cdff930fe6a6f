// What the player sees of the open debug menu: drawn over a scene picture and
// shown in the game window on a private X server. The screen shows exactly the
// picture the menu drew; above and below one centred panel the scene is
// untouched; inside it the scene is darkened to a quarter under the text, the
// header in its own colour, the rows in the row colour and the selected row
// (with its marker) in the highlight on a line of its own, moving when the
// selection moves.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/debug_menu/debug_menu.h"
#include "platform/env.h"
#include "render/picture/picture_geometry.h"
#include "render/present/present.h"
#include "render/window/window.h"
#include "tests/support/fresh_process.h"
#include "tests/support/x_server.h"

namespace {

constexpr int kW = 512, kH = 384;
constexpr u32 kHeader = 0x80C0FF, kSelected = 0xFFE060, kRow = 0xB0B0B0;

// The scene: a colour that changes along both axes, never one of the menu's.
u32 scene_pixel(int x, int y) { return 0xFF000000u | u32(x & 0xFF) << 16 | u32(y & 0xFF) << 8 | 0x40u; }
// Darkened twice, each time to half of every channel.
u32 darkened(u32 p) { return ((p & 0xFFFFFF) >> 2) & 0x3F3F3Fu; }

void settle() {
    for (int i = 0; i < 5; ++i) {
        SDL_PumpEvents();
        SDL_Delay(10);
    }
}

std::vector<u32> show(void* window, const std::vector<u32>& picture) {
    for (int i = 0; i < 2; ++i) {
        present_software(window, picture.data(), kW, kW, kH, 0, 0, kW, kH, false);
        settle();
    }
    return x_window_capture(window, kW, kH);
}

struct Seen {
    int left = kW, right = -1, top = kH, bottom = -1;  // the changed pixels' box
    int darkened = 0;                                   // changed pixels that are the darkened scene
    std::vector<int> header_rows, selected_rows, row_rows;  // y of rows holding each colour
};

Seen look(const std::vector<u32>& screen) {
    Seen s;
    for (int y = 0; y < kH; ++y) {
        bool header = false, selected = false, row = false;
        for (int x = 0; x < kW; ++x) {
            const u32 p = screen[std::size_t(y) * kW + x] & 0xFFFFFF, scene = scene_pixel(x, y) & 0xFFFFFF;
            if (p == scene) continue;
            s.left = std::min(s.left, x), s.right = std::max(s.right, x);
            s.top = std::min(s.top, y), s.bottom = std::max(s.bottom, y);
            if (p == darkened(scene)) {
                ++s.darkened;
                continue;
            }
            // The glyphs' edges blend into the panel; their inside is the colour itself.
            if (p == kHeader) header = true;
            else if (p == kSelected) selected = true;
            else if (p == kRow) row = true;
        }
        if (header) s.header_rows.push_back(y);
        if (selected) s.selected_rows.push_back(y);
        if (row) s.row_rows.push_back(y);
    }
    return s;
}

// Bands of consecutive rows: how many separate text lines a colour makes.
int bands(const std::vector<int>& rows) {
    int n = 0;
    for (size_t i = 0; i < rows.size(); ++i)
        if (i == 0 || rows[i] != rows[i - 1] + 1) ++n;
    return n;
}

TEST(DebugMenuWindow, TheOpenMenuOverAScenePictureInTheWindow) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        XServer x(800, 600);
        c.expect(x.ok(), x.error());
        render_set_scale_and_aspect(0.0, 2);  // a 512 x 384 host picture
        c.eq(picture_width, kW, "the picture's width");
        c.eq(picture_height, kH, "the picture's height");
        env_unset("VORNAX_DUAL_SCREEN");
        env_set("VORNAX_PRESENT_BACKEND", "0");
        void* window = window_create(0, nullptr, "debug menu", nullptr);
        c.expect(window != nullptr, "the window opens");
        if (!window) return;
        SDL_SetWindowSize(static_cast<SDL_Window*>(window), kW, kH);
        settle();
        debug_menu_reset_for_test();
        debug_menu_set_open(true);
        c.expect(debug_menu_is_open(), "the menu is open");

        int first_selected_top = -1;
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<u32> picture(std::size_t(kW) * kH);
            for (int y = 0; y < kH; ++y)
                for (int x2 = 0; x2 < kW; ++x2) picture[std::size_t(y) * kW + x2] = scene_pixel(x2, y);
            debug_menu_draw_sized(picture.data(), kW, kW, kH);
            const std::vector<u32> screen = show(window, picture);
            c.expect(screen.size() == picture.size(), "the screen is read back");
            if (screen.size() != picture.size()) return;
            int differ = 0;
            for (std::size_t i = 0; i < screen.size(); ++i) differ += (screen[i] & 0xFFFFFF) != (picture[i] & 0xFFFFFF);
            c.eq(differ, 0, "pixels where the window differs from the menu's picture");

            const Seen s = look(screen);
            const std::string at = " (pass " + std::to_string(pass) + ")";
            const int box = (s.right - s.left + 1) * (s.bottom - s.top + 1);
            c.expect(s.darkened > box / 2, "most of the panel is the darkened scene" + at);
            // The panel is as wide as the picture at its narrowest; above and below it the scene stays.
            c.expect(s.top > 0 && s.bottom < kH - 1, "the panel leaves the scene above and below it" + at);
            c.expect(std::abs((s.left + s.right) - (kW - 1)) <= 2, "the panel is centred across" + at);
            c.expect(std::abs((s.top + s.bottom) - (kH - 1)) <= 2, "and down" + at);
            c.eq(bands(s.header_rows), 1, "one header line" + at);
            c.eq(bands(s.selected_rows), 1, "one selected row" + at);
            // The other rows' lines (close rows with descenders may run together).
            c.expect(bands(s.row_rows) >= 8, "the other rows" + at);
            for (int y : s.selected_rows)
                c.expect(std::find(s.row_rows.begin(), s.row_rows.end(), y) == s.row_rows.end(),
                         "the highlighted row is a line of its own, at y " + std::to_string(y) + at);
            if (!s.header_rows.empty() && !s.row_rows.empty())
                c.expect(s.header_rows.back() < s.row_rows.front(), "the header above the rows" + at);
            if (!s.selected_rows.empty()) {
                if (pass == 0) {
                    c.expect(s.header_rows.empty() || s.selected_rows.front() > s.header_rows.back(),
                             "row 0 right under the header");
                    c.expect(s.row_rows.empty() || s.selected_rows.back() < s.row_rows.front(),
                             "row 0 selected first");
                    first_selected_top = s.selected_rows.front();
                } else {
                    c.expect(s.selected_rows.front() > first_selected_top, "the highlight moved down a row");
                }
            }
            if (!c.failures().empty()) write_ppm("debug_menu_window.ppm", screen, kW, kH);
            debug_menu_state().row = 1;
        }
    });
}

}  // namespace
